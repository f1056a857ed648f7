// SPDX-License-Identifier: MIT
// WebPointer.cpp: what WebPointer.js hears, mapped to the client area and given to the form.
#include "WebPointer.h"

// WebPointer.js.
extern "C" int velmira_pointer_listen(const char* selector,
                                      void (*heard)(void*, int, int, int, int), void* context);

namespace velmira {

std::optional<TMouseButton> ButtonOfDom(int button) {
  switch (button) {
    case 0:
      return TMouseButton::mbLeft;
    case 1:
      return TMouseButton::mbMiddle;
    case 2:
      return TMouseButton::mbRight;
    case 3:
      return TMouseButton::mbExtra1;
    case 4:
      return TMouseButton::mbExtra2;
    default:
      return std::nullopt;
  }
}

bool TWebPointer::Listen() {
  return velmira_pointer_listen(selector_, Heard, this) != 0;
}

void TWebPointer::Heard(void* self, int kind, int button, int device_x, int device_y) {
  auto* pointer = static_cast<TWebPointer*>(self);
  if (kind == kCaptureLost) {
    // A release while the page has no focus may never reach it.
    pointer->form_.MouseCaptureLost(pointer->last_.X, pointer->last_.Y);
  } else {
    pointer->last_ = pointer->picture_.ClientPoint(device_x, device_y);
    const auto ours = ButtonOfDom(button);
    if (!ours) return;
    if (kind == kPress) {
      pointer->form_.MouseDown(*ours, pointer->last_.X, pointer->last_.Y);
    } else {
      pointer->form_.MouseUp(*ours, pointer->last_.X, pointer->last_.Y);
    }
  }
  pointer->changed_(pointer->context_);
}

}  // namespace velmira
