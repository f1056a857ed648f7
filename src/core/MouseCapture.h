// SPDX-License-Identifier: MIT
// MouseCapture.h: delivers mouse buttons to the image they were pressed on until every button
// is up again, so that a release reaches that image wherever the pointer is by then. A press
// that starts outside every image reaches none.
#pragma once

#include "Components.h"

namespace velmira {

class TMouseCapture {
 public:
  // Positions are in the form's client area.
  void Down(const TForm& form, TMouseButton button, int client_x, int client_y);
  void Up(TMouseButton button, int client_x, int client_y);

 private:
  TImage* captured_ = nullptr;
  unsigned buttons_down_ = 0;
};

}  // namespace velmira
