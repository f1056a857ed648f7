// SPDX-License-Identifier: MIT
// PlayButton.h: the page's button beside the picture that stops the field and starts it again.
// It says what a press does ("Pause" while the field moves, "Play" while it stands); each press
// is told to the back end, which holds the state. A page whose user asked the system for less
// motion (prefers-reduced-motion: reduce) starts still.
#pragma once

namespace velmira {

class TPlayButton {
 public:
  using TPressed = void (*)(void* context);

  // The button that `selector` names (a CSS selector); `pressed` is called at each press.
  TPlayButton(const char* selector, TPressed pressed, void* context)
      : selector_(selector), pressed_(pressed), context_(context) {}

  // Listens to the button; false when the page has none (the field then never stands).
  bool Listen();
  // The user asked for reduced motion: the field should stand from its first frame.
  static bool MotionReduced();
  // Labels the button for the state the field is in now.
  void Show(bool paused) const;

 private:
  const char* selector_;
  TPressed pressed_;
  void* context_;
  bool listening_ = false;
};

}  // namespace velmira
