// SPDX-License-Identifier: MIT
// Win32Events.cpp: WM_?BUTTONDOWN and WM_?BUTTONUP, the extra buttons told apart by wParam.
#include "Win32Events.h"

#include <windowsx.h>

namespace velmira {

// Reduces raw button messages to a button, a direction and a client point, and tests a message's
// key flags for held buttons. Neither function keeps state, and a message outside the switch, such
// as a move or a wheel turn, gives nothing.
std::optional<TMouseMessage> MouseMessageOf(UINT message, WPARAM wparam, LPARAM lparam) {
  TMouseButton button{};
  bool down = false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      button = TMouseButton::mbLeft;
      down = message == WM_LBUTTONDOWN;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      button = TMouseButton::mbRight;
      down = message == WM_RBUTTONDOWN;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      button = TMouseButton::mbMiddle;
      down = message == WM_MBUTTONDOWN;
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      button =
          GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? TMouseButton::mbExtra1 : TMouseButton::mbExtra2;
      down = message == WM_XBUTTONDOWN;
      break;
    default:
      return std::nullopt;
  }
  // The signed macros matter here: a low half of 0xFFFB reads as -5, where LOWORD would give
  // 65531.
  return TMouseMessage{button, down, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

bool AnyButtonHeld(WPARAM wparam) {
  // Only the low word holds the flags, and the mask leaves out Shift and Ctrl.
  return (GET_KEYSTATE_WPARAM(wparam) &
          (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) != 0;
}

}  // namespace velmira
