// SPDX-License-Identifier: MIT
// X11Application.cpp: the window, the choice of presenter, the wait and the dispatch.
#include "X11Application.h"

#include <cstdlib>
#include <string_view>

#include "UserLocale.h"
#include "X11Events.h"
#include "X11PutImagePresenter.h"
#include "X11ShmPresenter.h"
#include "X11Target.h"

namespace velmira {

TX11Application::TX11Application() : run_time_{clock_, TRandom{}, UserNumberFormat()} {}

TX11Application::~TX11Application() {
  loop_.reset();
  presenter_.reset();
  window_.reset();
  form_.reset();
  if (connection_) xcb_flush(connection_->Get());
  connection_.reset();
}

bool TX11Application::Open(std::string& error) {
  connection_ = TX11Connection::Open(std::getenv("DISPLAY"), error);
  return connection_ != nullptr;
}

bool TX11Application::CreateMainForm(std::string& error) {
  xcb_connection_t* c = connection_->Get();
  const xcb_screen_t& screen = connection_->Screen();
  const auto packing = PackingOf(xcb_get_setup(c), screen.root_visual, screen.root_depth, error);
  if (!packing) return false;
  form_ = std::make_unique<TMainForm>(run_time_);
  window_ = TX11Window::Create(*connection_, *form_, packing->Pack(form_->Color), error);
  if (!window_) return false;

  const TX11Target target{window_->Id(), form_->ClientWidth, form_->ClientHeight, screen.root_depth,
                          *packing};
  const char* asked = std::getenv("VELMIRA_PRESENT");
  std::string no_shm;
  if (asked == nullptr || std::string_view{asked} != "put-image") {
    presenter_ = TX11ShmPresenter::Create(c, target, no_shm);
  }
  if (!presenter_) presenter_ = std::make_unique<TX11PutImagePresenter>(c, target);
  loop_ = std::make_unique<TLiveLoop>(*form_, *this);
  window_->Map();
  xcb_flush(c);
  return true;
}

int TX11Application::Run(std::optional<std::chrono::milliseconds> limit) {
  const int code = loop_->Run(limit);
  // What the last pass queued, for a caller that goes on (a test looking at the window).
  xcb_flush(connection_->Get());
  return code;
}

void TX11Application::WaitAndDispatch(std::optional<TClockTime> until) {
  if (connection_->WaitAndDispatch(until, *this) == TFdWake::Signal) {
    loop_->Quit(0);
    return;
  }
  if (connection_->Lost()) {
    Report(connection_->LostLine());
    loop_->Quit(1);
  }
}

bool TX11Application::Quitting() const {
  return loop_->Quitting();
}

void TX11Application::Dispatch(const xcb_generic_event_t& event) {
  const TX11Event e = Translate(event, window_->Id(), connection_->Atoms());
  using TKind = TX11Event::TKind;
  switch (e.Kind) {
    case TKind::ButtonDown:
      pointer_x_ = e.X;
      pointer_y_ = e.Y;
      form_->MouseDown(e.Button, e.X, e.Y);
      break;
    case TKind::ButtonUp:
      pointer_x_ = e.X;
      pointer_y_ = e.Y;
      form_->MouseUp(e.Button, e.X, e.Y);
      break;
    case TKind::Unmapped:
      // A window that is not viewable loses the grab a held button gave it: no release comes.
      form_->MouseCaptureLost(pointer_x_, pointer_y_);
      break;
    case TKind::Expose:
      presenter_->Repaint(e.Area);
      break;
    case TKind::Close:
      loop_->Quit(0);
      break;
    case TKind::Ping:
      AnswerPing(event);
      break;
    case TKind::Destroyed:
      // Another client destroyed it: the end, as after a close.
      window_->Forget();
      loop_->Quit(0);
      break;
    case TKind::Error: {
      const std::string line =
          connection_->ErrorLine(reinterpret_cast<const xcb_generic_error_t&>(event));
      if (!line.empty()) Report(line);
      break;
    }
    case TKind::Other:
      break;
  }
}

void TX11Application::AnswerPing(const xcb_generic_event_t& event) {
  // The same message back to the root window, which tells the window manager we are alive.
  xcb_client_message_event_t pong = reinterpret_cast<const xcb_client_message_event_t&>(event);
  pong.response_type = XCB_CLIENT_MESSAGE;
  pong.window = connection_->Screen().root;
  xcb_send_event(connection_->Get(), 0, pong.window,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&pong));
}

bool TX11Application::ShowCaption(const std::string& caption) {
  window_->SetTitle(caption);
  return true;
}

bool TX11Application::Present(const TForm& form, const TFrameDamage& damage) {
  // Requests fail later, as error events: they are reported as they come.
  presenter_->Present(form, damage);
  return true;
}

}  // namespace velmira
