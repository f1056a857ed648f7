// SPDX-License-Identifier: MIT
// WaylandConnection.h: the connection to the Wayland compositor: the globals the back end
// binds (compositor, shared memory, the first seat), and the one wait of the loop: a ppoll on
// the display's descriptor, with the display's read protocol around it, that SIGINT and
// SIGTERM alone can interrupt.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <optional>
#include <string>

#include "TimerSchedule.h"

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
  // when none answers or it lacks what a window needs. True, with the globals perhaps unbound,
  // when SIGINT or SIGTERM came meanwhile.
  bool Open(std::string& error);

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  // The first seat the compositor announced, or null: a compositor may have none.
  wl_seat* Seat() const { return seat_; }
  // Whether the seat's global was removed; whoever uses the seat lets go, then DropSeat.
  bool SeatRemoved() const { return seat_removed_; }
  void DropSeat();

  enum class TWake {
    Deadline,  // `until` came, or had passed
    Events,    // events were read and dispatched
    Signal,    // SIGINT or SIGTERM arrived
  };
  // Sends what is queued, sleeps until `until` (none: until something happens), then reads and
  // dispatches whatever the compositor sent. Events already queued are dispatched first, and
  // then it does not sleep.
  TWake WaitAndDispatch(std::optional<TClockTime> until);
  // Waits until the compositor has handled everything sent so far, or a signal arrives.
  void Roundtrip();

  // Empty while the connection works; else why it does not, in a few words.
  std::string Failure() const;

 private:
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

  std::string name_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seat_name_ = 0;
  bool seat_removed_ = false;
};

}  // namespace velmira
