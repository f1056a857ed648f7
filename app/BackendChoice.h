// SPDX-License-Identifier: MIT
// BackendChoice.h: which window systems to try, in order, from the environment: Wayland where
// WAYLAND_DISPLAY names a compositor, then X11 where DISPLAY names a server; VELMIRA_BACKEND
// (x11 or wayland) tries that one alone. A back end this build lacks is passed over.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace velmira {

enum class TBackend { X11, Wayland };

struct TBackendChoice {
  std::array<TBackend, 2> Order{};
  std::size_t Count = 0;
  // VELMIRA_BACKEND's value when it names no back end (nothing is tried then).
  std::string_view Refused;

  std::span<const TBackend> Backends() const { return {Order.data(), Count}; }
};

// The variables' values, null when unset.
TBackendChoice ChooseBackends(const char* wayland_display, const char* display, const char* forced,
                              bool wayland_built);

}  // namespace velmira
