// SPDX-License-Identifier: MIT
// X11Application.cpp: the window (of its own, or given), the picture, the wait and the dispatch.
#include "X11Application.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string_view>

#include "QuitSignals.h"
#include "X11Events.h"
#include "X11GivenWindow.h"
#include "X11Scale.h"

namespace velmira {

namespace {

// Rounded toward minus infinity, so that a point left of or above the window stays outside.
int FloorDivided(int value, int by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

}  // namespace

TX11Application::TX11Application(TX11WindowSource source) : source_(source) {}

// The connection closes last, taking with it everything the server holds for us (the window,
// the graphics contexts, the shared pixmap): nothing is sent to a server that may have stopped.
TX11Application::~TX11Application() = default;

TOutcome TX11Application::Connect() {
  std::string error;
  {
    const TLetSignalsIn signals;
    connection_ = TX11Connection::Open(std::getenv("DISPLAY"), error);
  }
  return connection_ ? TOutcome::Ok() : TOutcome::Failed(error);
}

TOutcome TX11Application::Show(TMainForm& form, TLiveLoop& loop) {
  form_ = &form;
  loop_ = &loop;
  // Each request may wait for a server that stopped, and each reply does.
  const TLetSignalsIn signals;
  TOutcome shown =
      source_.Kind == TX11WindowSource::TKind::OwnWindow ? ShowInOwnWindow() : ShowInGivenWindow();
  xcb_flush(connection_->Get());
  return shown;
}

TOutcome TX11Application::ShowInOwnWindow() {
  const TScaleSetting asked = ReadScaleSetting(std::getenv("VELMIRA_SCALE"));
  if (!asked.Refusal.empty()) return TOutcome::Failed(asked.Refusal);
  scale_ =
      asked.Scale ? *asked.Scale : ScaleOfScreen(connection_->Get(), connection_->Screen().root);
  xcb_connection_t* c = connection_->Get();
  const xcb_screen_t& screen = connection_->Screen();
  std::string error;
  const auto packing = PackingOf(xcb_get_setup(c), screen.root_visual, screen.root_depth, error);
  if (!packing) return TOutcome::Failed(error);
  window_ = TX11Window::Create(*connection_, *form_, scale_, packing->Pack(form_->Color), error);
  if (!window_) return TOutcome::Failed(error);
  target_ = TX11Target{window_->Id(), form_->ClientWidth * scale_, form_->ClientHeight * scale_,
                       screen.root_depth, *packing};
  caption_.reserve(128);  // a title of ours is shorter: setting one allocates nothing
  if (TOutcome made = MakePicture(); !made.IsOk()) return made;
  window_->Map();
  return TOutcome::Ok();
}

TOutcome TX11Application::ShowInGivenWindow() {
  std::string error;
  std::optional<xcb_window_t> id = source_.Window;
  if (source_.Kind == TX11WindowSource::TKind::ScreenSaver) {
    id = ScreenSaverWindow(std::getenv("XSCREENSAVER_WINDOW"), connection_->Screen().root, error);
    if (!id) return TOutcome::Failed(error);
  }
  const std::optional<TX11GivenWindow> given = AdoptWindow(*connection_, *id, error);
  if (!given) return TOutcome::Failed(error);
  target_ = given->Target;
  screen_x_ = given->ScreenX;
  screen_y_ = given->ScreenY;
  return MakePicture();
}

TOutcome TX11Application::MakePicture() {
  picture_.reset();
  if (presenter_) presenter_->FreeOnServer();
  presenter_.reset();
  try {
    presenter_ = MakePresenter(connection_->Get(), target_);
    const auto images = form_->Images();
    const auto field = static_cast<std::size_t>(
        std::find(images.begin(), images.end(), &form_->RenderAreaImage) - images.begin());
    const TPictureLayout layout =
        window_ ? TPictureLayout::Window({scale_, 1}) : TPictureLayout::Field(field);
    picture_.emplace(*form_, layout, target_.Width, target_.Height, target_.Packing, form_->Color);
  } catch (const std::bad_alloc&) {
    presenter_.reset();
    return TOutcome::Failed("not enough memory for a picture of " + std::to_string(target_.Width) +
                            " x " + std::to_string(target_.Height) + " pixels");
  }
  return TOutcome::Ok();
}

std::uint64_t TX11Application::SeedSalt() const {
  if (window_) return 0;
  // Window ids have 29 bits; the place takes the bits above them.
  const auto place = static_cast<std::uint64_t>(static_cast<std::uint16_t>(screen_x_)) << 16U |
                     static_cast<std::uint16_t>(screen_y_);
  return place << 32U | target_.Drawable;
}

void TX11Application::WaitAndDispatch(std::optional<TClockTime> until) {
  if (caption_unsent_) SendCaption();
  if (connection_->WaitAndDispatch(until, *this) == TFdWake::Signal) {
    loop_->Quit(0);
    return;
  }
  if (connection_->Lost()) loop_->Fail(connection_->LostWhy());
}

bool TX11Application::Quitting() const {
  return loop_->Quitting();
}

TPixelPos TX11Application::ClientPointOf(int x, int y) const {
  if (const auto inside = picture_->ClientPoint(x, y)) return *inside;
  return {static_cast<std::int16_t>(FloorDivided(x, scale_)),
          static_cast<std::int16_t>(FloorDivided(y, scale_))};
}

void TX11Application::Dispatch(const xcb_generic_event_t& event) {
  const TX11Event e = Translate(event, target_.Drawable, connection_->Atoms());
  using TKind = TX11Event::TKind;
  switch (e.Kind) {
    case TKind::ButtonDown:
      pointer_ = ClientPointOf(e.X, e.Y);
      form_->MouseDown(e.Button, pointer_.X, pointer_.Y);
      break;
    case TKind::ButtonUp:
      pointer_ = ClientPointOf(e.X, e.Y);
      form_->MouseUp(e.Button, pointer_.X, pointer_.Y);
      break;
    case TKind::Unmapped:
      // A window that is not viewable loses the grab a held button gave it: no release comes.
      if (window_) form_->MouseCaptureLost(pointer_.X, pointer_.Y);
      break;
    case TKind::Expose:
      // The server lost what it showed: the loop shows it all again once the events are in.
      loop_->Repaint();
      break;
    case TKind::Close:
      if (window_) loop_->Quit(0);
      break;
    case TKind::Ping:
      if (window_) AnswerPing(event);
      break;
    case TKind::Resized:
      if (!window_ && (e.Width != target_.Width || e.Height != target_.Height)) {
        Resize(e.Width, e.Height);
      }
      break;
    case TKind::Destroyed:
      // Another client destroyed it: the end, as after a close.
      loop_->Quit(0);
      break;
    case TKind::Error: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
      const std::string line = connection_->ErrorLine(error);
      if (!line.empty()) Report(line);
      // Pixels that were not drawn: the next frame draws them all.
      if (error.major_code == XCB_PUT_IMAGE || error.major_code == XCB_POLY_FILL_RECTANGLE) {
        loop_->Repaint();
      }
      break;
    }
    case TKind::Other:
      break;
  }
}

void TX11Application::Resize(int width, int height) {
  target_.Width = width;
  target_.Height = height;
  TOutcome made = TOutcome::Ok();
  {
    const TLetSignalsIn signals;
    made = MakePicture();
    xcb_flush(connection_->Get());
  }
  if (!made.IsOk()) {
    loop_->Fail(made.Why());
    return;
  }
  loop_->Repaint();
}

void TX11Application::AnswerPing(const xcb_generic_event_t& event) {
  // The same message back to the root window, which tells the window manager we are alive.
  xcb_client_message_event_t pong = reinterpret_cast<const xcb_client_message_event_t&>(event);
  pong.response_type = XCB_CLIENT_MESSAGE;
  pong.window = connection_->Screen().root;
  {
    const TLetSignalsIn signals;
    xcb_send_event(connection_->Get(), 0, pong.window,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pong));
    xcb_flush(connection_->Get());
  }
}

TOutcome TX11Application::ShowCaption(const std::string& caption) {
  if (!window_) return TOutcome::Ok();  // a given window's title is its owner's
  caption_.assign(caption);
  caption_unsent_ = true;
  return TOutcome::Ok();
}

void TX11Application::SendCaption() {
  {
    const TLetSignalsIn signals;
    window_->SetTitle(caption_);
    xcb_flush(connection_->Get());
  }
  caption_unsent_ = false;
}

TOutcome TX11Application::Present(const TForm& /*form*/, const TFrameDamage& damage) {
  if (!picture_) return TOutcome::Ok();  // none could be had: the loop is ending
  const std::span<const TRect> boxes =
      picture_->Update(damage, presenter_->Pixels(), target_.Width);
  {
    const TLetSignalsIn signals;
    if (caption_unsent_) window_->SetTitle(caption_);
    presenter_->Show(boxes);
    xcb_flush(connection_->Get());
  }
  caption_unsent_ = false;
  return TOutcome::Ok();
}

void TX11Application::Report(std::string_view line) {
  const TLetSignalsIn signals;
  TLiveView::Report(line);
}

}  // namespace velmira
