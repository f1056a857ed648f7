// SPDX-License-Identifier: MIT
// WebMouse.cpp: emscripten's mouse and focus callbacks, translated for the form.
#include "WebMouse.h"

#include <emscripten/html5.h>

// WebMouse.js: where the canvas's top-left corner lies in the viewport.
extern "C" void velmira_canvas_origin(const char* selector, int* left, int* top);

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
      // No value means the form has no such button: Press and Release then return without calling
      // the form or `changed_`.
      return std::nullopt;
  }
}

// Lambdas without captures convert to the plain function pointers emscripten takes, so `this`
// travels as the user data. The object must therefore stay at its address for as long as the page
// can call back.
bool TWebMouse::Listen() {
  const auto press = [](int /*type*/, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
    static_cast<TWebMouse*>(self)->Press(e->button, static_cast<int>(e->targetX),
                                         static_cast<int>(e->targetY));
    return EM_TRUE;  // no text selection, no middle-button scrolling
  };
  const auto release = [](int /*type*/, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
    // This listener sits on the window, where a target position would not be relative to the
    // canvas, so the viewport's coordinates go to Release, which converts them.
    static_cast<TWebMouse*>(self)->Release(e->button, static_cast<int>(e->clientX),
                                           static_cast<int>(e->clientY));
    return EM_FALSE;
  };
  const auto blur = [](int /*type*/, const EmscriptenFocusEvent* /*e*/, void* self) -> EM_BOOL {
    static_cast<TWebMouse*>(self)->FocusLost();
    return EM_FALSE;
  };
  return emscripten_set_mousedown_callback(selector_, this, EM_FALSE, press) ==
             EMSCRIPTEN_RESULT_SUCCESS &&
         emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, release) ==
             EMSCRIPTEN_RESULT_SUCCESS &&
         emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, blur) ==
             EMSCRIPTEN_RESULT_SUCCESS;
}

// The point is kept before the button is checked, so that FocusLost has the latest one even after
// a press the form never hears of.
void TWebMouse::Press(int button, int x, int y) {
  last_x_ = x;
  last_y_ = y;
  const auto ours = ButtonOfDom(button);
  if (!ours) return;
  form_.MouseDown(*ours, x, y);
  changed_(context_);
}

void TWebMouse::Release(int button, int client_x, int client_y) {
  int left = 0;
  int top = 0;
  // The origin is asked for at each release, as scrolling or layout may have moved the canvas.
  // With its left edge at 100, a release at 130 gives x = 30, and one at 80, outside the canvas,
  // gives -20.
  velmira_canvas_origin(selector_, &left, &top);
  last_x_ = client_x - left;
  last_y_ = client_y - top;
  const auto ours = ButtonOfDom(button);
  if (!ours) return;
  form_.MouseUp(*ours, last_x_, last_y_);
  changed_(context_);
}

// A blur event carries no position, so the last press or release lends its own; before either it
// is 0, 0.
void TWebMouse::FocusLost() {
  // A release while the page has no focus may never reach it.
  form_.MouseCaptureLost(last_x_, last_y_);
  changed_(context_);
}

}  // namespace velmira
