// SPDX-License-Identifier: MIT
// PlayButton.cpp: the button's listener and label, through PlayButton.js.
#include "PlayButton.h"

// PlayButton.js.
extern "C" {
int velmira_play_listen(const char* selector, void (*pressed)(void*), void* context);
int velmira_play_motion_reduced();
void velmira_play_show(int paused);
}

namespace velmira {

bool TPlayButton::Listen() {
  listening_ = velmira_play_listen(selector_, pressed_, context_) != 0;
  return listening_;
}

bool TPlayButton::MotionReduced() {
  return velmira_play_motion_reduced() != 0;
}

void TPlayButton::Show(bool paused) const {
  if (listening_) velmira_play_show(paused ? 1 : 0);
}

}  // namespace velmira
