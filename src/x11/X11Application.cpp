// SPDX-License-Identifier: MIT
// X11Application.cpp: the connection, the picture, the wait and the dispatch, for any window
// source.
#include "X11Application.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string_view>

#include "X11Events.h"

namespace velmira {

TX11Application::TX11Application(std::unique_ptr<TX11WindowSource> source)
    : source_(std::move(source)) {}

// The connection closes before the signals are let out, taking with it everything the server
// holds for us (the window, the graphics contexts, the shared pixmap): nothing is sent to a
// server that may have stopped.
TX11Application::~TX11Application() = default;

TOutcome TX11Application::Connect() {
  if (!signals_) signals_.emplace();
  TResult<std::unique_ptr<TX11Connection>> opened = TX11Connection::Open(std::getenv("DISPLAY"));
  if (!opened.IsOk()) return opened.Outcome();
  connection_ = std::move(opened).Value();
  return TOutcome::Ok();
}

TOutcome TX11Application::Show(TMainForm& form, TLiveLoop& loop) {
  form_ = &form;
  loop_ = &loop;
  TResult<TX11Target> target = source_->Open(*connection_, form);
  if (!target.IsOk()) return target.Outcome();
  target_ = std::move(target).Value();
  caption_.reserve(128);  // a title of ours is shorter: setting one allocates nothing
  TOutcome made = MakePicture();
  if (made.IsOk()) source_->Shown();
  xcb_flush(connection_->Get());
  return made;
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
    // Straight into the server's pixels where they are ours, else our colours as they are.
    const TPixelPacking packing =
        target_.Format->Direct().value_or(TPixelPacking{0xFF, 0xFF00, 0xFF0000});
    picture_.emplace(*form_, source_->Layout(field), target_.Width, target_.Height, packing,
                     form_->Color);
  } catch (const std::bad_alloc&) {
    presenter_.reset();
    return TOutcome::Failed("not enough memory for a picture of " + std::to_string(target_.Width) +
                            " x " + std::to_string(target_.Height) + " pixels");
  }
  return TOutcome::Ok();
}

std::uint64_t TX11Application::SeedSalt() const {
  return source_->SeedSalt();
}

void TX11Application::WaitAndDispatch(std::optional<TClockTime> until) {
  if (caption_unsent_) SendCaption();
  // A signal ends the process in the wait as anywhere else; one that came before the back end
  // let them in is seen here.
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
  return source_->Outside(x, y);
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
    case TKind::Expose:
      // The server lost what it showed: the loop shows it all again once the events are in.
      loop_->Repaint();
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
    case TKind::Unmapped:
    case TKind::Close:
    case TKind::Ping:
    case TKind::Resized:
      source_->Take(e, event, *this);
      break;
    case TKind::Other:
      break;
  }
}

void TX11Application::Quit() {
  loop_->Quit(0);
}

void TX11Application::LoseCapture() {
  form_->MouseCaptureLost(pointer_.X, pointer_.Y);
}

void TX11Application::Resize(int width, int height) {
  if (width == target_.Width && height == target_.Height) return;
  target_.Width = width;
  target_.Height = height;
  const TOutcome made = MakePicture();
  xcb_flush(connection_->Get());
  if (!made.IsOk()) {
    loop_->Fail(made.Why());
    return;
  }
  loop_->Repaint();
}

TOutcome TX11Application::ShowCaption(const std::string& caption) {
  if (!source_->ShowsCaption()) return TOutcome::Ok();  // a given window's title is its owner's
  caption_.assign(caption);
  caption_unsent_ = true;
  return TOutcome::Ok();
}

void TX11Application::SendCaption() {
  source_->SetTitle(caption_);
  xcb_flush(connection_->Get());
  caption_unsent_ = false;
}

TOutcome TX11Application::Present(const TForm& /*form*/, const TFrameDamage& damage) {
  if (!picture_) return TOutcome::Ok();  // none could be had: the loop is ending
  const std::span<const TRect> boxes =
      picture_->Update(damage, presenter_->Pixels(), target_.Width);
  if (caption_unsent_) source_->SetTitle(caption_);
  presenter_->Show(boxes);
  xcb_flush(connection_->Get());
  caption_unsent_ = false;
  return TOutcome::Ok();
}

void TX11Application::Report(std::string_view line) {
  TLiveView::Report(line);
}

}  // namespace velmira
