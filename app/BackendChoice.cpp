// SPDX-License-Identifier: MIT
// BackendChoice.cpp: the environment's variables, read in order.
#include "BackendChoice.h"

namespace velmira {

namespace {
bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}
}  // namespace

TBackendChoice ChooseBackends(const char* wayland_display, const char* display, const char* forced,
                              bool wayland_built) {
  TBackendChoice choice;
  const auto add = [&choice](TBackend b) { choice.Order[choice.Count++] = b; };
  if (Set(forced)) {
    const std::string_view name{forced};
    if (name == "x11") {
      add(TBackend::X11);
      return choice;
    }
    if (name != "wayland") {
      choice.Refused = name;
      return choice;
    }
    if (wayland_built) {
      add(TBackend::Wayland);
      return choice;
    }
    // Not in this build: as if no compositor were there.
    wayland_display = nullptr;
  }
  if (wayland_built && Set(wayland_display)) add(TBackend::Wayland);
  if (Set(display)) add(TBackend::X11);
  return choice;
}

}  // namespace velmira
