// SPDX-License-Identifier: MIT
// BackendChoiceTest.cpp: which window systems the environment makes velmira try, in order.
#include <gtest/gtest.h>

#include <vector>

#include "BackendChoice.h"

namespace velmira {
namespace {

constexpr auto X = TBackend::X11;
constexpr auto W = TBackend::Wayland;

TEST(BackendChoice, FollowsTheEnvironment) {
  struct Case {
    const char* wayland_display;
    const char* display;
    const char* forced;
    bool wayland_built;
    std::vector<TBackend> tried;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true, {}},
      {"", "", "", true, {}},  // set but empty is unset
      {nullptr, ":0", nullptr, true, {X}},
      {"wayland-0", nullptr, nullptr, true, {W}},
      {"wayland-0", ":0", nullptr, true, {W, X}},  // X11 when the compositor is not there
      {"wayland-0", ":0", nullptr, false, {X}},
      {"wayland-0", nullptr, nullptr, false, {}},
      {"wayland-0", ":0", "x11", true, {X}},
      {nullptr, nullptr, "x11", true, {X}},  // it then says DISPLAY is not set
      {"wayland-0", ":0", "wayland", true, {W}},
      {nullptr, ":0", "wayland", true, {W}},
      // Asked for but not built: as if there were no compositor.
      {"wayland-0", ":0", "wayland", false, {X}},
      {"wayland-0", nullptr, "wayland", false, {}},
  };
  for (const Case& c : cases) {
    const TBackendChoice choice =
        ChooseBackends(c.wayland_display, c.display, c.forced, c.wayland_built);
    const std::vector<TBackend> tried(choice.Backends().begin(), choice.Backends().end());
    const auto shown = [](const char* value) { return value != nullptr ? value : "-"; };
    EXPECT_EQ(tried, c.tried) << shown(c.wayland_display) << " " << shown(c.display) << " "
                              << shown(c.forced) << " " << c.wayland_built;
    EXPECT_TRUE(choice.Refused.empty());
  }
}

TEST(BackendChoice, RefusesAnUnknownName) {
  const TBackendChoice choice = ChooseBackends("wayland-0", ":0", "sdl", true);
  EXPECT_EQ(choice.Backends().size(), 0U);
  EXPECT_EQ(choice.Refused, "sdl");
}

}  // namespace
}  // namespace velmira
