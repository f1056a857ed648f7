// SPDX-License-Identifier: MIT
// WebPointer.h: the page's mouse, touch and pen as the form's mouse buttons. The mouse: a press
// on the canvas, a release anywhere in the page (the window's listener hears it even outside the
// canvas). A touch or a pen held on the canvas is the left button held; its lift anywhere, or
// the browser cancelling it, is the release; a second finger changes nothing. Space or Enter
// held while the canvas has the focus is the left button held at the window's centre; its
// release, or the canvas losing the focus, is the release. The page losing the focus while a
// button is held is a lost capture. Points go through the canvas's picture to the
// client area, at whatever scale the canvas shows it.
#pragma once

#include <optional>

#include "CanvasPicture.h"
#include "Components.h"

namespace velmira {

// A DOM MouseEvent.button as a button of ours: 0 main, 1 middle, 2 secondary, 3 back, 4 forward.
std::optional<TMouseButton> ButtonOfDom(int button);

class TWebPointer {
 public:
  using TChanged = void (*)(void* context);

  // After each event it has given the form, `changed` is called.
  TWebPointer(TForm& form, const TCanvasPicture& picture, const char* canvas_selector,
              TChanged changed, void* context)
      : form_(form),
        picture_(picture),
        selector_(canvas_selector),
        changed_(changed),
        context_(context) {}

  // Adds the listeners; false when the page has no such canvas.
  bool Listen();

 private:
  // What WebPointer.js reports, at a device pixel of the canvas.
  enum TKind { kPress = 0, kRelease = 1, kCaptureLost = 2 };
  static void Heard(void* self, int kind, int button, int device_x, int device_y);

  TForm& form_;
  const TCanvasPicture& picture_;
  const char* selector_;
  TChanged changed_;
  void* context_;
  TPixelPos last_{-1, -1};
};

}  // namespace velmira
