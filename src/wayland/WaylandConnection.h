// SPDX-License-Identifier: MIT
// WaylandConnection.h: the connection to the Wayland compositor: the globals the back end
// binds (compositor, shared memory, the first seat, the outputs and their scales, the viewporter
// and the fractional scale manager where offered), and the one wait of the loop: a ppoll on
// the display's descriptor, with the display's read protocol around it.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FdWait.h"
#include "QuitSignals.h"
#include "TimerSchedule.h"

struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace velmira {

class TWaylandConnection {
 public:
  TWaylandConnection() = default;
  ~TWaylandConnection();
  TWaylandConnection(const TWaylandConnection&) = delete;
  TWaylandConnection& operator=(const TWaylandConnection&) = delete;
  TWaylandConnection(TWaylandConnection&&) = delete;
  TWaylandConnection& operator=(TWaylandConnection&&) = delete;

  // Connects to the compositor WAYLAND_DISPLAY names and binds its globals; false, with `error`,
  // when none answers or it lacks what a window needs. True, with the globals perhaps unbound
  // (Interrupted()), when SIGINT or SIGTERM came meanwhile: the next wait sees it.
  bool Open(std::string& error);
  bool Interrupted() const { return interrupted_; }

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  // Null where the compositor offers none; both, or neither, are used.
  wp_viewporter* Viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return fractional_; }
  // The first seat the compositor announced, or null: a compositor may have none.
  wl_seat* Seat() const { return seat_; }
  // Whether the seat's global was removed; whoever uses the seat lets go, then DropSeat.
  bool SeatRemoved() const { return seat_removed_; }
  void DropSeat();

  // The outputs the compositor announced, in that order; an output's place and scale are known
  // once Done. A removed output's entry goes (its wl_output destroyed) while events are
  // dispatched.
  struct TOutput {
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;
    int Scale = 1;
    bool Entered = false;
    int X = 0;  // wl_output.geometry: its top-left corner in the compositor's space
    int Y = 0;
    bool Done = false;
  };
  const std::vector<std::unique_ptr<TOutput>>& Outputs() const { return outputs_; }
  // A global the connection binds none of: what another part of the back end may bind itself
  // through Registry().
  struct TGlobal {
    std::uint32_t Name = 0;
    std::string Interface;
    std::uint32_t Version = 0;
  };
  const std::vector<TGlobal>& OtherGlobals() const { return others_; }
  wl_registry* Registry() const { return registry_; }

  // wl_surface.enter and leave of the window's surface.
  void Entered(wl_output* output, bool entered);
  // The largest scale of the outputs the window is on; before it is on any, of them all.
  int LargestScale() const;

  // Sends what is queued, sleeps until `until` (none: until something happens), then reads and
  // dispatches whatever the compositor sent. Events already queued are dispatched first, and
  // then it does not sleep.
  TFdWake WaitAndDispatch(std::optional<TClockTime> until);
  // Waits until the compositor has handled everything sent so far, or a signal arrives.
  TFdWake Roundtrip();

  // Empty while the connection works; else why it does not, in a few words.
  std::string Failure() const;

  // Where calls to libwayland may write its protocol log (WAYLAND_DEBUG) to a standard error
  // nobody reads, and so block: SIGINT and SIGTERM end the program at once while it lives.
  class TLogSection {
   public:
    explicit TLogSection(const TWaylandConnection& connection) {
      if (connection.logging_) in_.emplace();
    }

   private:
    std::optional<TLetSignalsIn> in_;
  };

 private:
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  static void OutputScale(void* data, wl_output* output, std::int32_t factor);
  static void OutputGeometry(void* data, wl_output* output, std::int32_t x, std::int32_t y,
                             std::int32_t width_mm, std::int32_t height_mm, std::int32_t subpixel,
                             const char* make, const char* model, std::int32_t transform);
  static void OutputDone(void* data, wl_output* output);
  void AddOutput(std::uint32_t name, std::uint32_t version);

  std::string name_;
  bool logging_ = false;
  bool interrupted_ = false;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seat_name_ = 0;
  bool seat_removed_ = false;
  std::vector<std::unique_ptr<TOutput>> outputs_;
  std::vector<TGlobal> others_;
};

}  // namespace velmira
