// SPDX-License-Identifier: MIT
// WaylandConnection.cpp: connect, bind, and prepare_read / ppoll / read_events / dispatch.
#include "WaylandConnection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "FdWait.h"
#include "QuitSignals.h"

namespace velmira {

namespace {
// The highest version of each global the back end knows how to use.
constexpr std::uint32_t kCompositorVersion = 4;  // wl_surface.damage_buffer
constexpr std::uint32_t kSeatVersion = 5;

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

void Done(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}
constexpr wl_callback_listener kDoneListener{&Done};
}  // namespace

TWaylandConnection::~TWaylandConnection() {
  // In reverse order of binding; a connection that was lost still frees its proxies here.
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

bool TWaylandConnection::Open(std::string& error) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  name_ = name != nullptr && *name != '\0' ? name : "wayland-0";
  const std::string& shown = name_;
  // A relative name is looked for in XDG_RUNTIME_DIR; without one libwayland would say so on
  // standard error itself, beside our line.
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((socket == nullptr || *socket == '\0') && name_.front() != '/' &&
      (runtime == nullptr || *runtime == '\0')) {
    error = "no Wayland compositor at '" + shown + "': XDG_RUNTIME_DIR is not set";
    return false;
  }
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    error = "no Wayland compositor at '" + shown + "': " + std::strerror(errno);
    return false;
  }
  static constexpr wl_registry_listener kRegistryListener{&TWaylandConnection::Global,
                                                          &TWaylandConnection::GlobalRemove};
  registry_ = wl_display_get_registry(display_);
  if (registry_ == nullptr || wl_registry_add_listener(registry_, &kRegistryListener, this) != 0) {
    error = "cannot read the Wayland compositor's globals";
    return false;
  }
  Roundtrip();
  // Asked to end while it connected: the program ends with code 0 without a window.
  if ((TQuitSignals::Received() != 0)) return true;
  if (const std::string failure = Failure(); !failure.empty()) {
    error = failure;
    return false;
  }
  if (compositor_ == nullptr || shm_ == nullptr) {
    error = "the Wayland compositor at '" + shown + "' offers no " +
            (compositor_ == nullptr ? "wl_compositor (version 4)" : "wl_shm");
    return false;
  }
  return true;
}

void TWaylandConnection::Global(void* data, wl_registry* registry, std::uint32_t name,
                                const char* interface, std::uint32_t version) {
  auto* self = static_cast<TWaylandConnection*>(data);
  const std::string_view kind{interface};
  if (kind == wl_compositor_interface.name && self->compositor_ == nullptr &&
      version >= kCompositorVersion) {
    self->compositor_ =
        Bind<wl_compositor>(registry, name, &wl_compositor_interface, kCompositorVersion);
  } else if (kind == wl_shm_interface.name && self->shm_ == nullptr) {
    self->shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, 1);
  } else if (kind == wl_seat_interface.name && self->seat_ == nullptr) {
    self->seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface,
                                version < kSeatVersion ? version : kSeatVersion);
    self->seat_name_ = name;
  }
}

void TWaylandConnection::GlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  auto* self = static_cast<TWaylandConnection*>(data);
  if (self->seat_ != nullptr && name == self->seat_name_) self->seat_removed_ = true;
}

void TWaylandConnection::DropSeat() {
  seat_removed_ = false;
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  seat_ = nullptr;
}

TWaylandConnection::TWake TWaylandConnection::WaitAndDispatch(std::optional<TClockTime> until) {
  if (wl_display_get_error(display_) != 0) return TWake::Events;
  // Until the queue is empty the display cannot be read; whatever waits there is handled first,
  // and then there is no sleep.
  bool queued = false;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return TWake::Events;  // Failure() says why
    queued = true;
  }
  // A full socket (EAGAIN) is sent on the next pass; any other failure ends the connection,
  // which the read below reports.
  wl_display_flush(display_);
  const TFdWake wake = WaitForFd(wl_display_get_fd(display_), queued ? TClockTime{} : until);
  if (wake == TFdWake::Ready) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
  if (wake == TFdWake::Signal) return TWake::Signal;
  return wake == TFdWake::Ready || queued ? TWake::Events : TWake::Deadline;
}

void TWaylandConnection::Roundtrip() {
  bool done = false;
  wl_callback* callback = wl_display_sync(display_);
  if (callback == nullptr || wl_callback_add_listener(callback, &kDoneListener, &done) != 0) {
    return;
  }
  while (!done && wl_display_get_error(display_) == 0) {
    if (WaitAndDispatch(std::nullopt) == TWake::Signal) break;
  }
  if (!done) wl_callback_destroy(callback);  // no answer may reach `done` later
}

std::string TWaylandConnection::Failure() const {
  const int code = display_ != nullptr ? wl_display_get_error(display_) : 0;
  if (code == 0) return {};
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t error = wl_display_get_protocol_error(display_, &interface, &id);
    return std::string{"the Wayland compositor refused a request ("} +
           (interface != nullptr ? interface->name : "?") + " error " + std::to_string(error) + ")";
  }
  return "lost the connection to the Wayland compositor '" + name_ + "'";
}

}  // namespace velmira
