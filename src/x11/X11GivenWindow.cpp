// SPDX-License-Identifier: MIT
// X11GivenWindow.cpp: GetWindowAttributes, GetGeometry and TranslateCoordinates in one round
// trip, then one checked ChangeWindowAttributes of our own event mask.
#include "X11GivenWindow.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "CommandLine.h"
#include "ShellQuote.h"

namespace velmira {

namespace {

// Settles which existing window to draw on and gathers what drawing there takes. ScreenSaverWindow
// only turns the variable's text into an id and asks the server nothing; AdoptWindow then finds
// out whether that window exists and can be drawn on, and selects events on it last. Failures come
// back as text naming the window or the variable.
std::string Named(xcb_window_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIx32, id);
  return text;
}

}  // namespace

TResult<xcb_window_t> ScreenSaverWindow(const char* named, xcb_window_t root) {
  // Unset and empty both mean the root window; the null test must come first.
  if (named == nullptr || *named == '\0') return root;
  const auto id = ParseWindowId(named);
  if (!id) {
    return TOutcome::Failed("XSCREENSAVER_WINDOW is not a window id: " + ShellQuoted(named));
  }
  return *id;
}

TResult<TX11GivenWindow> AdoptWindow(TX11Connection& connection, xcb_window_t id) {
  xcb_connection_t* c = connection.Get();
  const xcb_window_t root = connection.Screen().root;
  // The three requests are queued before any reply is awaited, so they share one wait.
  const auto attributes_cookie = xcb_get_window_attributes(c, id);
  const auto geometry_cookie = xcb_get_geometry(c, id);
  // Maps the window's own corner (0, 0) to root coordinates. A window filling a second monitor to
  // the right of a 1920 pixel wide one gives (1920, 0), however deeply it is nested.
  const auto place_cookie = xcb_translate_coordinates(c, id, root, 0, 0);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, attributes_cookie, nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometry_cookie, nullptr);
  xcb_translate_coordinates_reply_t* place =
      xcb_translate_coordinates_reply(c, place_cookie, nullptr);
  // Starts as the failure that holds when any of the replies is missing, and is replaced once all
  // three are there.
  TResult<TX11GivenWindow> given = TOutcome::Failed("there is no window " + Named(id));
  if (attributes != nullptr && geometry != nullptr && place != nullptr) {
    // An input-only window takes events but has no pixels.
    if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      given = TOutcome::Failed("window " + Named(id) + " cannot be drawn on");
    } else if (TResult<TX11PixelFormat> format =
                   FormatOf(c, attributes->visual, geometry->depth, attributes->colormap);
               format.IsOk()) {
      given = TX11GivenWindow{
          TX11Target{id, geometry->width, geometry->height, geometry->depth,
                     std::make_shared<const TX11PixelFormat>(std::move(format).Value())},
          place->dst_x, place->dst_y};
    } else {
      // The window exists but its format is refused, so FormatOf's own reason is passed on.
      given = format.Outcome();
    }
  }
  // All paths above meet here so that the replies are freed once; free takes the null of a missing
  // one.
  std::free(place);
  std::free(geometry);
  std::free(attributes);
  if (!given.IsOk()) return given;

  // Both kinds may be selected by any number of clients, so the owner's own selection stands.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
  xcb_generic_error_t* refused =
      xcb_request_check(c, xcb_change_window_attributes_checked(c, id, XCB_CW_EVENT_MASK, &mask));
  if (refused != nullptr) {
    std::free(refused);
    return TOutcome::Failed("there is no window " + Named(id));
  }
  return given;
}

}  // namespace velmira
