// SPDX-License-Identifier: MIT
// X11SaverWindow.cpp: GetWindowAttributes and GetGeometry in one round trip, then one checked
// ChangeWindowAttributes of our own event mask.
#include "X11SaverWindow.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace velmira {

namespace {

std::string Named(xcb_window_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIx32, id);
  return text;
}

}  // namespace

std::optional<TX11Target> AdoptWindow(TX11Connection& connection, xcb_window_t id,
                                      std::string& error) {
  xcb_connection_t* c = connection.Get();
  const xcb_get_window_attributes_cookie_t attributes_cookie = xcb_get_window_attributes(c, id);
  const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(c, id);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, attributes_cookie, nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometry_cookie, nullptr);
  std::optional<TX11Target> target;
  if (attributes == nullptr || geometry == nullptr) {
    error = "there is no window " + Named(id);
  } else if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    error = "window " + Named(id) + " cannot be drawn on";
  } else if (const auto packing =
                 PackingOf(xcb_get_setup(c), attributes->visual, geometry->depth, error)) {
    target = TX11Target{id, geometry->width, geometry->height, geometry->depth, *packing};
  }
  std::free(geometry);
  std::free(attributes);
  if (!target) return std::nullopt;

  // Both kinds may be selected by any number of clients, so the owner's own selection stands.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
  xcb_generic_error_t* refused =
      xcb_request_check(c, xcb_change_window_attributes_checked(c, id, XCB_CW_EVENT_MASK, &mask));
  if (refused != nullptr) {
    std::free(refused);
    error = "there is no window " + Named(id);
    return std::nullopt;
  }
  return target;
}

}  // namespace velmira
