// SPDX-License-Identifier: MIT
// WaylandApplication.h: the live back end on Wayland: the form in a toplevel, shown from
// shared-memory buffers at the scale of the outputs it is on, its mouse from the seat's
// pointer, its timers and events on one thread that sleeps in one ppoll on the display between
// them. A TLiveApplication runs it; the caller blocks SIGINT and SIGTERM first (TQuitSignals),
// and either then ends it with code 0.
#pragma once

#include <optional>
#include <string>

#include "LiveApplication.h"
#include "ShmBuffers.h"
#include "SurfaceSize.h"
#include "WaylandConnection.h"
#include "WaylandPointer.h"
#include "WaylandWindow.h"
#include "WindowPicture.h"

namespace velmira {

class TWaylandApplication final : public TLiveBackEnd, public TLiveWait {
 public:
  // `scale`: VELMIRA_SCALE's factor as the front end read it, or none.
  explicit TWaylandApplication(std::optional<int> scale = std::nullopt) : scale_(scale) {}
  ~TWaylandApplication() override;
  TWaylandApplication(const TWaylandApplication&) = delete;
  TWaylandApplication& operator=(const TWaylandApplication&) = delete;
  TWaylandApplication(TWaylandApplication&&) = delete;
  TWaylandApplication& operator=(TWaylandApplication&&) = delete;

  TOutcome Connect() override;
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  TOutcome ShowCaption(const std::string& caption) override;
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;

  // What the window's buffers measure now (none before the first configure).
  std::optional<TSurfaceSize> Shown() const { return shown_; }

 private:
  // Why the program cannot go on, or empty.
  std::string Fatal() const;
  void FollowSeat();
  // Buffers and a picture of the size the window has now, when it changed.
  void FollowSize();

  std::optional<int> scale_;
  TWaylandConnection connection_;
  TWaylandWindow window_;
  TShmBuffers buffers_;
  std::optional<TWaylandPointer> pointer_;
  std::optional<TWindowPicture> picture_;
  std::optional<TSurfaceSize> shown_;
  bool resized_ = false;  // the next frame goes into buffers of a new size
  std::string failure_;   // why the buffers could not be made
  TForm* form_ = nullptr;
  TLiveLoop* loop_ = nullptr;  // the application's, from Show
};

}  // namespace velmira
