// SPDX-License-Identifier: MIT
// WaylandConnection.cpp: connect, bind, and prepare_read / ppoll / read_events / dispatch.
#include "WaylandConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ShellQuote.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace velmira {

namespace {
// The highest version of each global the back end knows how to use.
constexpr std::uint32_t kCompositorVersion = 4;  // wl_surface.damage_buffer
// Seats and outputs are bound at the lower of this cap and the version the compositor announces: a
// seat offered at 7 is bound at 5, one offered at 3 stays at 3.
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 2;  // wl_output.scale

// The version asked for may not exceed the one announced, or the compositor ends the connection
// with a protocol error; callers check it or take the minimum first.
template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

// `data` is the flag on Roundtrip's stack. The callback fires once and is destroyed here, so
// Roundtrip destroys it only when the flag is still false.
void Done(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}
constexpr wl_callback_listener kDoneListener{&Done};

// libwayland aborts the program when an event arrives whose listener entry is null, so events of
// no interest still need a function.
void NoMode(void* /*data*/, wl_output* /*output*/, std::uint32_t /*flags*/, std::int32_t /*width*/,
            std::int32_t /*height*/, std::int32_t /*refresh*/) {}
void NoText(void* /*data*/, wl_output* /*output*/, const char* /*text*/) {}

// A variable set to the empty string counts as not set.
bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}
}  // namespace

TWaylandConnection::~TWaylandConnection() {
  // In reverse order of binding; a connection that was lost still frees its proxies here.
  for (const auto& output : outputs_) wl_output_destroy(output->Output);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (fractional_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  // Last, because the proxies above belong to the display and must be destroyed while it exists.
  if (display_ != nullptr) wl_display_disconnect(display_);
}

// On every failing return, whatever was already made stays in the members for the destructor to
// free.
bool TWaylandConnection::Open(std::string& error) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Kept for the messages: wl_display_connect(nullptr) below reads the environment itself. It is
  // never empty, which front() relies on.
  name_ = Set(name) ? name : "wayland-0";
  logging_ = Set(std::getenv("WAYLAND_DEBUG"));
  const std::string& shown = name_;
  // A relative name is looked for in XDG_RUNTIME_DIR; without one libwayland would say so on
  // standard error itself, beside our line.
  if (!Set(std::getenv("WAYLAND_SOCKET")) && name_.front() != '/' &&
      !Set(std::getenv("XDG_RUNTIME_DIR"))) {
    error = "no Wayland compositor at " + ShellQuoted(shown) + ": XDG_RUNTIME_DIR is not set";
    return false;
  }
  {
    const TLogSection section{*this};
    display_ = wl_display_connect(nullptr);
  }
  if (display_ == nullptr) {
    error = "no Wayland compositor at " + ShellQuoted(shown) + ": " + std::strerror(errno);
    return false;
  }
  static constexpr wl_registry_listener kRegistryListener{&TWaylandConnection::Global,
                                                          &TWaylandConnection::GlobalRemove};
  // The globals arrive as events during the round trip below. The listener keeps `this`, so the
  // object has to stay at one address; that is why it can be neither copied nor moved.
  registry_ = wl_display_get_registry(display_);
  if (registry_ == nullptr || wl_registry_add_listener(registry_, &kRegistryListener, this) != 0) {
    error = "cannot read the Wayland compositor's globals";
    return false;
  }
  // Asked to end while it connected: the program ends with code 0 without a window.
  if (Roundtrip() == TFdWake::Signal) {
    interrupted_ = true;
    return true;
  }
  // Asked before the globals are checked: a connection lost during the round trip also leaves them
  // null, and would otherwise be reported as a compositor that lacks them.
  if (const std::string failure = Failure(); !failure.empty()) {
    error = failure;
    return false;
  }
  // A wl_compositor older than version 4 is not bound either and ends up here, hence the version
  // in the message.
  if (compositor_ == nullptr || shm_ == nullptr) {
    error = "the Wayland compositor at " + ShellQuoted(shown) + " offers no " +
            (compositor_ == nullptr ? "wl_compositor (version 4)" : "wl_shm");
    return false;
  }
  // A fractional scale is of use only through a viewport.
  if (viewporter_ == nullptr && fractional_ != nullptr) {
    wp_fractional_scale_manager_v1_destroy(fractional_);
    fractional_ = nullptr;
  }
  return true;
}

// Runs for each global in the first round trip and again for one that appears later, during any
// dispatch. A kind already bound, such as a second seat, falls through to the last branch and is
// only noted; outputs are all bound.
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
    self->seat_ =
        Bind<wl_seat>(registry, name, &wl_seat_interface, std::min(version, kSeatVersion));
    self->seat_name_ = name;
  } else if (kind == wl_output_interface.name) {
    self->AddOutput(name, version);
  } else if (kind == wp_viewporter_interface.name && self->viewporter_ == nullptr) {
    self->viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, 1);
  } else if (kind == wp_fractional_scale_manager_v1_interface.name &&
             self->fractional_ == nullptr) {
    self->fractional_ = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, 1);
  } else {
    // The interface string belongs to the event and is gone after the handler returns, so it is
    // copied.
    self->others_.push_back({name, std::string{kind}, version});
  }
}

void TWaylandConnection::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<TOutput>();
  output->Name = name;
  output->Output =
      Bind<wl_output>(registry_, name, &wl_output_interface, std::min(version, kOutputVersion));
  if (output->Output == nullptr) return;
  static constexpr wl_output_listener kOutputListener{
      &TWaylandConnection::OutputGeometry, &NoMode, &TWaylandConnection::OutputDone,
      &TWaylandConnection::OutputScale,    &NoText, &NoText};
  // The listener holds the entry's address. Entries are allocated one by one so that the address
  // survives when the vector grows.
  wl_output_add_listener(output->Output, &kOutputListener, output.get());
  // Before version 2 there is no done event: what it says is all there is.
  output->Done = wl_output_get_version(output->Output) < WL_OUTPUT_DONE_SINCE_VERSION;
  outputs_.push_back(std::move(output));
}

void TWaylandConnection::OutputScale(void* data, wl_output* /*output*/, std::int32_t factor) {
  static_cast<TOutput*>(data)->Scale = factor;
}

void TWaylandConnection::OutputGeometry(void* data, wl_output* /*output*/, std::int32_t x,
                                        std::int32_t y, std::int32_t /*width_mm*/,
                                        std::int32_t /*height_mm*/, std::int32_t /*subpixel*/,
                                        const char* /*make*/, const char* /*model*/,
                                        std::int32_t /*transform*/) {
  auto* output = static_cast<TOutput*>(data);
  output->X = x;
  output->Y = y;
}

// Nothing here clears the flag again: later changes of place or scale are written straight into
// the entry as they arrive.
void TWaylandConnection::OutputDone(void* data, wl_output* /*output*/) {
  static_cast<TOutput*>(data)->Done = true;
}

// A removed seat is only flagged, since the pointer made from it may still be in use; its user
// detaches after the dispatch and then calls DropSeat. An output goes at once. The null check
// matters because seat_name_ keeps its old value after DropSeat.
void TWaylandConnection::GlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  auto* self = static_cast<TWaylandConnection*>(data);
  if (self->seat_ != nullptr && name == self->seat_name_) self->seat_removed_ = true;
  const auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                                 [name](const auto& output) { return output->Name == name; });
  if (gone != self->outputs_.end()) {
    // The entry holds a plain pointer, so erasing it alone would not destroy the proxy.
    wl_output_destroy((*gone)->Output);
    self->outputs_.erase(gone);
  }
  std::erase_if(self->others_, [name](const TGlobal& global) { return global.Name == name; });
}

void TWaylandConnection::DropSeat() {
  seat_removed_ = false;
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  // With this null, Global binds the next seat that is announced.
  seat_ = nullptr;
}

void TWaylandConnection::Entered(wl_output* output, bool entered) {
  for (const auto& o : outputs_) {
    if (o->Output == output) o->Entered = entered;
  }
}

// With outputs at scales 1 and 2 and the window on the first alone, this gives 1; before the
// window is on either, 2. Without outputs it gives 1.
int TWaylandConnection::LargestScale() const {
  const bool on_any = std::any_of(outputs_.begin(), outputs_.end(),
                                  [](const auto& output) { return output->Entered; });
  int largest = 1;
  for (const auto& output : outputs_) {
    if (output->Entered || !on_any) largest = std::max(largest, output->Scale);
  }
  return largest;
}

TFdWake TWaylandConnection::WaitAndDispatch(std::optional<TClockTime> until) {
  if (wl_display_get_error(display_) != 0) return TFdWake::Ready;  // Failure() says why
  const TLogSection section{*this};
  // Until the queue is empty the display cannot be read; whatever waits there is handled first,
  // and then there is no sleep.
  bool queued = false;
  // Success announces a read, which must then be either carried out or cancelled, as happens
  // below. The early return inside the loop has no announced read to cancel.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return TFdWake::Ready;
    queued = true;
  }
  // A full socket (EAGAIN) is sent on the next pass; any other failure ends the connection,
  // which the read below reports.
  wl_display_flush(display_);
  // The zero time is a deadline already past, so after queued events the descriptor is only looked
  // at.
  const TFdWake wake = WaitForFd(wl_display_get_fd(display_), queued ? TClockTime{} : until);
  if (wake == TFdWake::Ready) {
    // The result is not needed: a failed read sets the display's error, which Failure() reports.
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
  // A deadline forced by queued events is not the caller's, and events were handled, so it is
  // reported as Ready. A signal is passed on unchanged.
  return wake == TFdWake::Deadline && queued ? TFdWake::Ready : wake;
}

TFdWake TWaylandConnection::Roundtrip() {
  bool done = false;
  wl_callback* callback = wl_display_sync(display_);
  if (callback == nullptr || wl_callback_add_listener(callback, &kDoneListener, &done) != 0) {
    return TFdWake::Ready;
  }
  TFdWake wake = TFdWake::Ready;
  // The display's error is part of the condition because WaitAndDispatch returns at once on a
  // broken connection, and the loop would spin without end. A signal is reported even if the
  // answer came in the same pass.
  while (!done && wl_display_get_error(display_) == 0) {
    wake = WaitAndDispatch(std::nullopt);
    if (wake == TFdWake::Signal) break;
  }
  if (!done) wl_callback_destroy(callback);  // no answer may reach `done` later
  return wake;
}

// Before Open has connected there is no display, and the answer is empty as well.
std::string TWaylandConnection::Failure() const {
  const int code = display_ != nullptr ? wl_display_get_error(display_) : 0;
  if (code == 0) return {};
  // EPROTO means the compositor sent a protocol error, and only then are there an interface and an
  // error number to name. Error 2 on a wl_surface ends the message with "(wl_surface error 2)".
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t error = wl_display_get_protocol_error(display_, &interface, &id);
    return std::string{"the Wayland compositor refused a request ("} +
           (interface != nullptr ? interface->name : "?") + " error " + std::to_string(error) + ")";
  }
  return "lost the connection to the Wayland compositor " + ShellQuoted(name_);
}

}  // namespace velmira
