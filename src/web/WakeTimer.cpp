// SPDX-License-Identifier: MIT
// WakeTimer.cpp: emscripten_set_timeout for what is left until the deadline, rounded up.
#include "WakeTimer.h"

#include <emscripten/eventloop.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmira {

TWakeTimer::~TWakeTimer() {
  Clear();
}

void TWakeTimer::WakeAt(std::optional<TClockTime> at) {
  if (at == at_) return;
  Clear();
  if (!at) return;
  // The browser counts whole milliseconds and may round a delay down: rounded up, the timeout
  // never comes before the deadline and wakes the loop for nothing.
  const std::chrono::duration<double, std::milli> left = *at - std::chrono::steady_clock::now();
  at_ = at;
  id_ = emscripten_set_timeout(Fire, std::max(0.0, std::ceil(left.count())), this);
}

void TWakeTimer::Fire(void* self) {
  auto* timer = static_cast<TWakeTimer*>(self);
  timer->at_.reset();
  timer->callback_(timer->context_);
}

void TWakeTimer::Clear() {
  if (!at_) return;
  emscripten_clear_timeout(id_);
  at_.reset();
}

}  // namespace velmira
