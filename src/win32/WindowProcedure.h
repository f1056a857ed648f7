// SPDX-License-Identifier: MIT
// WindowProcedure.h: the window procedure of a class whose windows each belong to one object:
// the object's address rides in the window's creation parameters, is kept as its user data,
// and every message for that window goes to the object's Handle.
#pragma once

#include <windows.h>

namespace velmira {

// `TOwner` has `HWND Window() const` and `LRESULT Handle(UINT, WPARAM, LPARAM)`, the latter
// reachable from here (public, or this template a friend).
template <class TOwner>
LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A message's parameters and a window's user data are pointers carried as integers.
  // NOLINTBEGIN(performance-no-int-to-ptr)
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* owner = reinterpret_cast<TOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // NOLINTEND(performance-no-int-to-ptr)
  // Messages before the window is the owner's (WM_NCCREATE's own), or after it let go.
  if (owner == nullptr || owner->Window() != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return owner->Handle(message, wparam, lparam);
}

}  // namespace velmira
