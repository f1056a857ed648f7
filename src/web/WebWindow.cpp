// SPDX-License-Identifier: MIT
// WebWindow.cpp: document.title, and the picture put onto the canvas.
#include "WebWindow.h"

#include <emscripten/emscripten.h>

namespace velmira {

bool TWebWindow::ShowCaption(const std::string& caption) {
  emscripten_set_window_title(caption.c_str());
  return true;
}

bool TWebWindow::Present(const TForm& form, const TFrameDamage& damage) {
  return picture_.Show(form, damage);
}

}  // namespace velmira
