// SPDX-License-Identifier: MIT
// X11Events.cpp: the core protocol's events and errors, and the client messages of
// WM_PROTOCOLS.
#include "X11Events.h"

namespace velmira {

// Reduces a raw X event to the few fields the application needs, keeping no state between calls.
// Translate picks a case by the event's type, reads it through that type's struct and checks that
// it concerns the given window, with ButtonOf deciding which pointer buttons count. An event for
// another window, or with a button not listed here, stays Other, which the application ignores; an
// error about anything else stays an Error.
std::optional<TMouseButton> ButtonOf(xcb_button_t button) {
  switch (button) {
    case 1:
      return TMouseButton::mbLeft;
    case 2:
      return TMouseButton::mbMiddle;
    case 3:
      return TMouseButton::mbRight;
    case 8:
      return TMouseButton::mbExtra1;
    case 9:
      return TMouseButton::mbExtra2;
    default:
      return std::nullopt;
  }
}

TX11Event Translate(const xcb_generic_event_t& event, xcb_window_t window, const TX11Atoms& atoms) {
  TX11Event result;
  using TKind = TX11Event::TKind;
  // The top bit tells an event another client sent: a close request is one.
  const bool sent = (event.response_type & 0x80U) != 0;
  // The mask drops the sent bit, so a client message arriving as 0xA1 is matched as 0x21, which is
  // 33. Type 0 is no event but an error, with its own struct.
  switch (event.response_type & 0x7FU) {
    case 0: {
      const auto& e = reinterpret_cast<const xcb_generic_error_t&>(event);
      // Requests that take a window fail with BadWindow, those that take any drawable, such as
      // PutImage, with BadDrawable. The id must match too, or a stale pixmap would end the
      // program.
      const bool gone =
          (e.error_code == XCB_WINDOW || e.error_code == XCB_DRAWABLE) && e.resource_id == window;
      result.Kind = gone ? TKind::Destroyed : TKind::Error;
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      // A release has the same layout as a press, so one cast serves both.
      const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
      const auto button = ButtonOf(e.detail);
      // While a button is held the server sends its release here, wherever the pointer went.
      if (e.event != window || !button) break;
      result.Kind =
          (event.response_type & 0x7FU) == XCB_BUTTON_PRESS ? TKind::ButtonDown : TKind::ButtonUp;
      result.Button = *button;
      result.X = e.event_x;
      result.Y = e.event_y;
      break;
    }
    case XCB_EXPOSE: {
      const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
      if (e.window != window) break;
      // The exposed rectangle and the count of those still to come are dropped, as the application
      // repaints everything.
      result.Kind = TKind::Expose;
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      if (e.window != window || sent) break;
      // The server also sends this for a move or a restack, so the size may be the one already
      // known.
      result.Kind = TKind::Resized;
      result.Width = e.width;
      result.Height = e.height;
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
      // The field tested is the window that was unmapped, not the one the event was selected on.
      if (e.window == window) result.Kind = TKind::Unmapped;
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (e.window == window) result.Kind = TKind::Destroyed;
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
      // The data may be read as 32-bit words only when the format is 32. The first word then names
      // the protocol; one that is neither of the two below stays Other.
      if (e.window != window || e.type != atoms.WmProtocols || e.format != 32) break;
      if (e.data.data32[0] == atoms.WmDeleteWindow) result.Kind = TKind::Close;
      if (e.data.data32[0] == atoms.NetWmPing) result.Kind = TKind::Ping;
      break;
    }
    default:
      break;
  }
  return result;
}

}  // namespace velmira
