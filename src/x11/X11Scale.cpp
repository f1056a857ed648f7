// SPDX-License-Identifier: MIT
// X11Scale.cpp: a look through the resource database for Xft.dpi, the work area's properties,
// and the largest factor that fits.
#include "X11Scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "ScaleSetting.h"

namespace velmira {

namespace {

constexpr std::string_view kBlanks = " \t";
// The dots per inch a window is designed at.
constexpr int kDesignDpi = 96;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Dots per inch as Xft reads them: a number, perhaps with a fraction ("144.5"); nothing for
// one that is no finite positive number.
std::optional<double> DotsPerInch(std::string_view text) {
  double dpi = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (problem != std::errc{} || !std::isfinite(dpi) || dpi <= 0) return std::nullopt;
  return dpi;
}

TScale ScaleAtDpi(double dpi) {
  if (dpi >= double{kDesignDpi} * kLargestWindowScale) return {kLargestWindowScale, 1};
  if (dpi <= kDesignDpi) return {};
  const int whole = static_cast<int>(std::lround(dpi));
  const int common = std::gcd(whole, kDesignDpi);
  return {whole / common, kDesignDpi / common};
}

// A property of 32-bit items on `window`, or none.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                     std::uint32_t longest) {
  std::vector<std::uint32_t> items;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, name, XCB_ATOM_CARDINAL, 0, longest), nullptr);
  if (reply != nullptr && reply->format == 32) {
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    items.assign(first, first + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

TScale ScaleOfResources(std::string_view resources) {
  TScale scale;
  while (!resources.empty()) {
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    const std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    // The last one stands, as in the database xrdb loads.
    const auto dpi = DotsPerInch(Trimmed(line.substr(colon + 1)));
    scale = dpi ? ScaleAtDpi(*dpi) : TScale{};
  }
  return scale;
}

TScale ScaleOfScreen(xcb_connection_t* connection, xcb_window_t root) {
  // xrdb's database of a desktop is a few kilobytes; a megabyte is more than any.
  constexpr std::uint32_t kLongs = 256 * 1024;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kLongs),
      nullptr);
  TScale scale;
  if (reply != nullptr && reply->format == 8) {
    scale = ScaleOfResources({static_cast<const char*>(xcb_get_property_value(reply)),
                              static_cast<std::size_t>(xcb_get_property_value_length(reply))});
  }
  std::free(reply);
  return scale;
}

TX11WorkArea WorkAreaOf(xcb_connection_t* c, const xcb_screen_t& screen) {
  const TX11WorkArea whole{0, 0, screen.width_in_pixels, screen.height_in_pixels};
  const xcb_atom_t work_area = Atom(c, "_NET_WORKAREA");
  if (work_area == XCB_ATOM_NONE) return whole;  // no window manager ever named it
  // Four numbers a desktop; a few hundred desktops are more than any.
  const std::vector<std::uint32_t> areas = Cardinals(c, screen.root, work_area, 1024);
  const std::vector<std::uint32_t> current =
      Cardinals(c, screen.root, Atom(c, "_NET_CURRENT_DESKTOP"), 1);
  const std::size_t desktop = current.empty() ? 0 : current[0];
  if (areas.size() < (desktop + 1) * 4) return whole;
  const std::uint32_t* area = areas.data() + desktop * 4;
  const auto clamp = [](std::uint32_t v, int most) {
    return static_cast<int>(std::min<std::uint32_t>(v, static_cast<std::uint32_t>(most)));
  };
  return {clamp(area[0], whole.Width), clamp(area[1], whole.Height), clamp(area[2], whole.Width),
          clamp(area[3], whole.Height)};
}

TScale FittingScale(TScale asked, int width, int height, const TX11WorkArea& area) {
  if (asked.Device(width) <= area.Width && asked.Device(height) <= area.Height) return asked;
  const int across = width > 0 ? area.Width / width : 1;
  const int down = height > 0 ? area.Height / height : 1;
  return {std::max(std::min(across, down), 1), 1};
}

}  // namespace velmira
