// SPDX-License-Identifier: MIT
// X11SaverApplication.cpp: the adopted window, the wait and the dispatch of its events.
#include "X11SaverApplication.h"

#include <cstdlib>

#include "UserLocale.h"
#include "X11SaverWindow.h"

namespace velmira {

// Runs the main form on a window that another program made. Open connects, CreateMainForm adopts
// the window and builds form, presenter and loop, and Run hands control to the loop; they must be
// called in that order, as each uses pointers the one before has set. The loop calls back into
// WaitAndDispatch, which passes X events to Dispatch, and into Present for drawing. target_ holds
// the window's id and last known size, which Dispatch compares events against.
TX11SaverApplication::TX11SaverApplication() : run_time_{clock_, TRandom{}, UserNumberFormat()} {}

TX11SaverApplication::~TX11SaverApplication() {
  // The loop refers to the form and to this object, and the presenter was made from the form and
  // the connection, so users go before what they use.
  loop_.reset();
  presenter_.reset();
  form_.reset();
  if (connection_) xcb_flush(connection_->Get());
  connection_.reset();
}

bool TX11SaverApplication::Open(std::string& error) {
  connection_ = TX11Connection::Open(std::getenv("DISPLAY"), error);
  return connection_ != nullptr;
}

xcb_window_t TX11SaverApplication::Root() const {
  return connection_->Screen().root;
}

bool TX11SaverApplication::CreateMainForm(xcb_window_t window, std::string& error) {
  const std::optional<TX11Target> target = AdoptWindow(*connection_, window, error);
  if (!target) return false;
  target_ = *target;
  form_ = std::make_unique<TMainForm>(run_time_);
  presenter_ = std::make_unique<TX11FieldPresenter>(connection_->Get(), target_, *form_,
                                                    form_->RenderAreaImage);
  loop_ = std::make_unique<TLiveLoop>(*form_, *this);
  return true;
}

int TX11SaverApplication::Run(std::optional<std::chrono::milliseconds> limit) {
  const int code = loop_->Run(limit);
  xcb_flush(connection_->Get());
  return code;
}

void TX11SaverApplication::WaitAndDispatch(std::optional<TClockTime> until) {
  // A signal is handled before the connection is looked at, so it ends the run with code 0 even if
  // the connection is lost too.
  if (connection_->WaitAndDispatch(until, *this) == TFdWake::Signal) {
    loop_->Quit(0);
    return;
  }
  if (connection_->Lost()) {
    Report(connection_->LostLine());
    loop_->Quit(1);
  }
}

bool TX11SaverApplication::Quitting() const {
  return loop_->Quitting();
}

void TX11SaverApplication::Dispatch(const xcb_generic_event_t& event) {
  const xcb_window_t window = target_.Drawable;
  // The top bit only marks an event sent by another client with SendEvent; masked off, both sorts
  // take the same case.
  switch (event.response_type & 0x7FU) {
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
      // The window went before we heard of it: the end, as when we hear.
      if ((error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE) &&
          error.resource_id == window) {
        loop_->Quit(0);
        break;
      }
      const std::string line = connection_->ErrorLine(error);
      if (!line.empty()) Report(line);
      break;
    }
    case XCB_EXPOSE: {
      const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
      // Width and height become far edges: x 10 with width 5 gives Left 10, Right 15.
      if (e.window == window) presenter_->Repaint({e.x, e.y, e.x + e.width, e.y + e.height});
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      // This event also comes for moves and restacking, which leave the size alone and need no new
      // picture.
      if (e.window == window && (e.width != target_.Width || e.height != target_.Height)) {
        Resize(e.width, e.height);
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (e.window == window) loop_->Quit(0);
      break;
    }
    default:
      break;
  }
}

void TX11SaverApplication::Resize(int width, int height) {
  // The old picture goes first: at a screen's size it is large.
  presenter_.reset();
  // The new size must be in target_ before the presenter is made from it.
  target_.Width = width;
  target_.Height = height;
  presenter_ = std::make_unique<TX11FieldPresenter>(connection_->Get(), target_, *form_,
                                                    form_->RenderAreaImage);
  loop_->Repaint();
}

bool TX11SaverApplication::ShowCaption(const std::string& /*caption*/) {
  return true;
}

bool TX11SaverApplication::Present(const TForm& form, const TFrameDamage& damage) {
  // Requests fail later, as error events: they are dispatched as they come.
  presenter_->Present(form, damage);
  return true;
}

}  // namespace velmira
