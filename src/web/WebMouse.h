// SPDX-License-Identifier: MIT
// WebMouse.h: the page's mouse buttons as the form's: a press on the canvas, a release anywhere
// in the page (the window's listener hears it even outside the canvas), and the page losing the
// focus while a button is held as a lost capture. Points are in the canvas's coordinates,
// which are the client area's.
#pragma once

#include <optional>

#include "Components.h"

namespace velmira {

// A DOM MouseEvent.button as a button of ours: 0 main, 1 middle, 2 secondary, 3 back, 4 forward.
std::optional<TMouseButton> ButtonOfDom(int button);

class TWebMouse {
 public:
  using TChanged = void (*)(void* context);

  // After each event it has given the form, `changed` is called.
  TWebMouse(TForm& form, const char* canvas_selector, TChanged changed, void* context)
      : form_(form), selector_(canvas_selector), changed_(changed), context_(context) {}

  // Adds the listeners; false when the browser refused one (no such canvas).
  bool Listen();

 private:
  void Press(int button, int x, int y);
  void Release(int button, int x, int y);
  void FocusLost();

  TForm& form_;
  const char* selector_;
  TChanged changed_;
  void* context_;
  int last_x_ = 0;
  int last_y_ = 0;
};

}  // namespace velmira
