// SPDX-License-Identifier: MIT
// BaselineClear.cpp: the cheapest XCB program that clears a whole 529 × 401 picture and puts
// all of it into its window twenty times a second (PutImage, no shared memory): the yardstick
// for what a frame costs when every frame sends every pixel. Ends on SIGTERM or SIGINT.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "LeanPacing.h"

namespace {

using lean::Add;
using lean::kFrameNs;
using lean::kHeight;
using lean::kWidth;
using lean::stop;
using lean::Until;

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "baseline_clear: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t window_values[] = {0xF0F0F0};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 194, 117, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                    window_values);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  // Requests as long as the server takes (BIG-REQUESTS), in whole rows.
  const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(c)} * 4 - 24;
  const int rows =
      static_cast<int>(std::min<std::size_t>(kHeight, max_bytes / (std::size_t{kWidth} * 4)));
  std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight);
  xcb_map_window(c, window);
  xcb_flush(c);

  const sigset_t unblocked = lean::BlockStopSignals();

  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  std::uint32_t shade = 0;
  while (stop == 0) {
    deadline = Add(deadline, kFrameNs);
    for (;;) {
      const timespec left = Until(deadline);
      const int ready = ppoll(&fd, 1, &left, &unblocked);
      if (stop != 0 || ready == 0) break;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
      if (xcb_connection_has_error(c) != 0) return 1;
    }
    shade = (shade + 1) & 0x0FU;
    std::fill(pixels.begin(), pixels.end(), shade * 0x010101U);
    for (int y = 0; y < kHeight; y += rows) {
      const int h = std::min(rows, kHeight - y);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kWidth, static_cast<std::uint16_t>(h),
                    0, static_cast<std::int16_t>(y), 0, screen->root_depth,
                    static_cast<std::uint32_t>(kWidth * h * 4),
                    reinterpret_cast<const std::uint8_t*>(pixels.data() + std::size_t{kWidth} * y));
    }
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return 0;
}
