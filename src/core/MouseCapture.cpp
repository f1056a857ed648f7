// SPDX-License-Identifier: MIT
// MouseCapture.cpp: which image a button belongs to while it is held.
#include "MouseCapture.h"

namespace velmira {

namespace {
unsigned BitOf(TMouseButton button) {
  return 1U << static_cast<unsigned>(button);
}
}  // namespace

void TMouseCapture::Down(const TForm& form, TMouseButton button, int client_x, int client_y) {
  if (buttons_down_ == 0) captured_ = form.ImageAt(client_x, client_y);
  buttons_down_ |= BitOf(button);
  if (captured_ != nullptr) {
    captured_->MouseDown(button, client_x - captured_->Left, client_y - captured_->Top);
  }
}

void TMouseCapture::Up(TMouseButton button, int client_x, int client_y) {
  if ((buttons_down_ & BitOf(button)) == 0) return;  // pressed before the window saw it
  buttons_down_ &= ~BitOf(button);
  TImage* target = captured_;
  if (buttons_down_ == 0) captured_ = nullptr;
  if (target != nullptr) target->MouseUp(button, client_x - target->Left, client_y - target->Top);
}

}  // namespace velmira
