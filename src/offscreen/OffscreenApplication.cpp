// OffscreenApplication.cpp: the simulated clock's timer schedule and mouse delivery.
#include "OffscreenApplication.h"

#include <algorithm>

namespace velmira {

TOffscreenApplication::TOffscreenApplication(std::uint32_t start_time_of_day_ms,
                                             TNumberFormat number_format)
    : clock_(start_time_of_day_ms), run_time_{clock_, TRandom{}, number_format} {}

TMainForm& TOffscreenApplication::CreateMainForm() {
  form_ = std::make_unique<TMainForm>(run_time_);
  schedule_.clear();
  for (TTimer* timer : form_->Timers()) schedule_.push_back({timer, clock_.Now() + timer->Interval});
  return *form_;
}

TOffscreenApplication::Schedule* TOffscreenApplication::NextDue() {
  Schedule* next = nullptr;
  for (Schedule& s : schedule_) {
    if (s.timer->Enabled && s.timer->Interval > 0 && (next == nullptr || s.due < next->due)) next = &s;
  }
  return next;
}

void TOffscreenApplication::FireNext() {
  Schedule* next = NextDue();
  clock_.Set(std::max(clock_.Now(), next->due));
  next->due += next->timer->Interval;
  next->timer->Tick();
}

void TOffscreenApplication::RunUntil(std::uint64_t time) {
  for (Schedule* next = NextDue(); next != nullptr && next->due <= time; next = NextDue()) {
    FireNext();
  }
  clock_.Set(std::max(clock_.Now(), time));
}

void TOffscreenApplication::RunUntilNextTick(const TTimer& timer) {
  if (!timer.Enabled || timer.Interval == 0) return;
  for (;;) {
    const bool target = NextDue()->timer == &timer;
    FireNext();
    if (target) return;
  }
}

void TOffscreenApplication::MouseDown(TMouseButton button, int client_x, int client_y) {
  if (buttons_down_++ == 0) captured_ = form_->ImageAt(client_x, client_y);
  if (captured_ != nullptr) {
    captured_->MouseDown(button, client_x - captured_->Left, client_y - captured_->Top);
  }
}

void TOffscreenApplication::MouseUp(TMouseButton button, int client_x, int client_y) {
  if (buttons_down_ == 0) return;
  TImage* target = captured_;
  if (--buttons_down_ == 0) captured_ = nullptr;
  if (target != nullptr) target->MouseUp(button, client_x - target->Left, client_y - target->Top);
}

}  // namespace velmira
