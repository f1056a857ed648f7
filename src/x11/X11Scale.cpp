// SPDX-License-Identifier: MIT
// X11Scale.cpp: a look through the resource database for Xft.dpi, and one GetProperty.
#include "X11Scale.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace velmira {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Dots per inch as Xft reads them: a number, perhaps with a fraction ("144.5").
std::optional<double> DotsPerInch(std::string_view text) {
  double dpi = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (problem != std::errc{} || dpi <= 0) return std::nullopt;
  return dpi;
}

}  // namespace

int ScaleOfResources(std::string_view resources) {
  int scale = 1;
  while (!resources.empty()) {
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    const std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    // The last one stands, as in the database xrdb loads.
    if (const auto dpi = DotsPerInch(Trimmed(line.substr(colon + 1)))) {
      scale = static_cast<int>(std::clamp(*dpi / 96, 1.0, double{kLargestWindowScale}));
    } else {
      scale = 1;
    }
  }
  return scale;
}

int ScaleOfScreen(xcb_connection_t* connection, xcb_window_t root) {
  // xrdb's database of a desktop is a few kilobytes; a megabyte is more than any.
  constexpr std::uint32_t kLongs = 256 * 1024;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kLongs),
      nullptr);
  int scale = 1;
  if (reply != nullptr && reply->format == 8) {
    scale = ScaleOfResources({static_cast<const char*>(xcb_get_property_value(reply)),
                              static_cast<std::size_t>(xcb_get_property_value_length(reply))});
  }
  std::free(reply);
  return scale;
}

}  // namespace velmira
