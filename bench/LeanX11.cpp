// SPDX-License-Identifier: MIT
// LeanX11.cpp: the cheapest X11 program that does the live window's visible work, as the
// yardstick for what velmira's frames may cost: a 529 × 401 window in which, twenty times a
// second, 93 grey dots move to new places (about 186 changed pixels a frame). The picture is a
// MIT-SHM pixmap that tiles a graphics context, so a frame is one PolyFillRectangle of the
// changed pixels and a flush; it sleeps in one ppoll on the connection until an absolute
// deadline, and never waits for a reply. With --title it also shows velmira's rate titles, as
// often as velmira changes them (four times a second), in the two properties velmira sets
// (_NET_WM_NAME and WM_NAME), without listening for their PropertyNotify. Ends on SIGTERM or
// SIGINT.
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "LeanPacing.h"

namespace {

using lean::Add;
using lean::kDots;
using lean::kFrameNs;
using lean::kHeight;
using lean::kWidth;
using lean::stop;
using lean::TTitles;
using lean::Until;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

int main(int argc, char** argv) {
  const bool titles = argc == 2 && std::strcmp(argv[1], "--title") == 0;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "lean_x11: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t window_values[] = {0xF0F0F0, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 194, 117, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, window_values);

  const int id = shmget(IPC_PRIVATE, std::size_t{kWidth} * kHeight * 4, IPC_CREAT | 0600);
  auto* pixels = static_cast<std::uint32_t*>(shmat(id, nullptr, 0));
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0));
  shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::fprintf(stderr, "lean_x11: no MIT-SHM\n");
    return 1;
  }
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_shm_create_pixmap(c, pixmap, window, kWidth, kHeight, screen->root_depth, segment, 0);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t gc_values[] = {XCB_FILL_STYLE_TILED, pixmap, 0};
  xcb_create_gc(c, gc, window, XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_GRAPHICS_EXPOSURES,
                gc_values);
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0xF0F0F0;
  for (int y = 8; y < 392; ++y) {
    for (int x = 8; x < 520; ++x) pixels[y * kWidth + x] = 0;
  }
  const xcb_atom_t net_wm_name = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8_string = Atom(c, "UTF8_STRING");
  TTitles title_text;
  long frame = 0;
  xcb_map_window(c, window);
  xcb_flush(c);

  const sigset_t unblocked = lean::BlockStopSignals();

  std::array<int, kDots> at{};
  std::array<xcb_rectangle_t, std::size_t{2} * kDots> rects{};
  std::uint32_t seed = 12345;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (stop == 0) {
    deadline = Add(deadline, kFrameNs);
    for (;;) {
      const timespec left = Until(deadline);
      const int ready = ppoll(&fd, 1, &left, &unblocked);
      if (stop != 0 || ready == 0) break;
      bool exposed = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        exposed = exposed || (event->response_type & 0x7F) == XCB_EXPOSE;
        std::free(event);
      }
      if (exposed) {
        const xcb_rectangle_t all{0, 0, kWidth, kHeight};
        xcb_poly_fill_rectangle(c, window, gc, 1, &all);
        xcb_flush(c);
      }
      if (xcb_connection_has_error(c) != 0) return 1;
    }
    int n = 0;
    for (int& p : at) {
      if (p != 0) {
        pixels[p] = 0;
        rects[n++] = {static_cast<std::int16_t>(p % kWidth), static_cast<std::int16_t>(p / kWidth),
                      1, 1};
      }
      seed = seed * 134775813U + 1U;
      const int x = 8 + static_cast<int>((static_cast<std::uint64_t>(seed) * 512) >> 32U);
      seed = seed * 134775813U + 1U;
      const int y = 8 + static_cast<int>((static_cast<std::uint64_t>(seed) * 384) >> 32U);
      p = y * kWidth + x;
      pixels[p] = (seed >> 24U) * 0x010101U;
      rects[n++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1};
    }
    xcb_poly_fill_rectangle(c, window, gc, static_cast<std::uint32_t>(n), rects.data());
    if (const char* text = titles ? title_text.After(++frame) : nullptr) {
      const auto length = static_cast<std::uint32_t>(std::strlen(text));
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, net_wm_name, utf8_string, 8, length,
                          text);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                          length, text);
    }
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return 0;
}
