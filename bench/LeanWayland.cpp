// SPDX-License-Identifier: MIT
// LeanWayland.cpp: the cheapest Wayland program that does the live window's visible work, as
// the yardstick for what velmira's frames may cost on a compositor: a 529 × 401 xdg-shell
// toplevel (no decorations) in which, twenty times a second, 93 grey dots move to new places
// (about 186 changed pixels a frame). Two wl_shm buffers take turns: each frame goes into the
// one the compositor released, which first loses the dots it showed two frames ago, and is
// attached with damage of the changed pixels, one box per 64-pixel tile that holds any (with
// --pixel-damage, one box per pixel). It sleeps in one ppoll on the display until an absolute
// deadline and never waits for a reply. With --title it also sets velmira's rate titles, as
// often as velmira changes them (four times a second). With --scale N (a whole number, as an
// output's scale) its buffers are N times as wide and high, set_buffer_scale(N), each dot an
// N × N block. Ends on SIGTERM or SIGINT.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "LeanPacing.h"
#include "xdg-shell-client-protocol.h"

namespace {

using lean::Add;
using lean::kDots;
using lean::kFrameNs;
using lean::kHeight;
using lean::kWidth;
using lean::stop;
using lean::TTitles;
using lean::Until;

constexpr int kTile = 64;

struct TGlobals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t /*version*/) {
  auto* g = static_cast<TGlobals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    g->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    g->shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};

void Ping(void* /*data*/, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
constexpr xdg_wm_base_listener kShell{&Ping};

void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  *static_cast<bool*>(data) = true;
}
constexpr xdg_surface_listener kSurface{&SurfaceConfigure};

void ToplevelConfigure(void* /*data*/, xdg_toplevel* /*toplevel*/, std::int32_t /*width*/,
                       std::int32_t /*height*/, wl_array* /*states*/) {}
void ToplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
  *static_cast<bool*>(data) = true;
}
// Events of later versions than the one bound; they never come.
void ToplevelBounds(void* /*data*/, xdg_toplevel* /*toplevel*/, std::int32_t /*width*/,
                    std::int32_t /*height*/) {}
void ToplevelCapabilities(void* /*data*/, xdg_toplevel* /*toplevel*/, wl_array* /*list*/) {}
constexpr xdg_toplevel_listener kToplevel{&ToplevelConfigure, &ToplevelClose, &ToplevelBounds,
                                          &ToplevelCapabilities};

struct TBuffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  bool busy = false;
  std::array<int, kDots> dots{};  // where this buffer shows its dots; 0 for none
};

void Release(void* data, wl_buffer* /*buffer*/) {
  static_cast<TBuffer*>(data)->busy = false;
}
constexpr wl_buffer_listener kBuffer{&Release};

// The damage of one frame: one box per tile that holds a changed pixel.
class TTileBoxes {
 public:
  TTileBoxes(int width, int height)
      : columns_((width + kTile - 1) / kTile),
        boxes_(static_cast<std::size_t>(columns_ * ((height + kTile - 1) / kTile))),
        touched_(boxes_.size()) {}
  // The pixels from (x, y) to (x + size, y + size), inside one tile.
  void Add(int x, int y, int size) {
    const std::size_t tile =
        static_cast<std::size_t>(y / kTile) * static_cast<std::size_t>(columns_) +
        static_cast<std::size_t>(x / kTile);
    int& t = touched_[tile];
    Box& b = boxes_[tile];
    if (t == 0) {
      t = 1;
      b = {x, y, x + size, y + size};
      return;
    }
    if (x < b.left) b.left = x;
    if (y < b.top) b.top = y;
    if (x + size > b.right) b.right = x + size;
    if (y + size > b.bottom) b.bottom = y + size;
  }
  void Damage(wl_surface* surface) {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      if (touched_[i] == 0) continue;
      const Box& b = boxes_[i];
      wl_surface_damage_buffer(surface, b.left, b.top, b.right - b.left, b.bottom - b.top);
      touched_[i] = 0;
    }
  }

 private:
  struct Box {
    int left, top, right, bottom;
  };
  int columns_;
  std::vector<Box> boxes_;
  std::vector<int> touched_;
};

}  // namespace

int main(int argc, char** argv) {
  bool titles = false;
  bool pixel_damage = false;
  int scale = 1;
  for (int i = 1; i < argc; ++i) {
    titles = titles || std::strcmp(argv[i], "--title") == 0;
    pixel_damage = pixel_damage || std::strcmp(argv[i], "--pixel-damage") == 0;
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atoi(argv[++i]);
  }
  if (scale < 1 || scale > 8) {
    std::fprintf(stderr, "lean_wayland: --scale is a whole number from 1 to 8\n");
    return 2;
  }
  const int width = kWidth * scale;
  const int height = kHeight * scale;
  const sigset_t unblocked = lean::BlockStopSignals();

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "lean_wayland: no compositor\n");
    return 1;
  }
  TGlobals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display);
  if (g.compositor == nullptr || g.shm == nullptr || g.shell == nullptr) {
    std::fprintf(stderr, "lean_wayland: the compositor lacks a global\n");
    return 1;
  }
  xdg_wm_base_add_listener(g.shell, &kShell, nullptr);

  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = memfd_create("lean", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(2 * bytes)) != 0) return 1;
  void* memory = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return 1;
  wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<std::int32_t>(2 * bytes));
  close(fd);
  std::array<TBuffer, 2> buffers{};
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    TBuffer& b = buffers[i];
    b.pixels = static_cast<std::uint32_t*>(memory) + i * bytes / 4;
    b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * bytes), width, height,
                                         width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b.buffer, &kBuffer, &b);
    for (int p = 0; p < width * height; ++p) b.pixels[p] = 0xFFF0F0F0;
    for (int y = 8 * scale; y < 392 * scale; ++y) {
      for (int x = 8 * scale; x < 520 * scale; ++x) b.pixels[y * width + x] = 0xFF000000;
    }
  }
  wl_shm_pool_destroy(pool);

  wl_surface* surface = wl_compositor_create_surface(g.compositor);
  wl_region* opaque = wl_compositor_create_region(g.compositor);
  wl_region_add(opaque, 0, 0, kWidth, kHeight);
  wl_surface_set_opaque_region(surface, opaque);
  wl_region_destroy(opaque);
  bool configured = false;
  bool closed = false;
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(g.shell, surface);
  xdg_surface_add_listener(shell_surface, &kSurface, &configured);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &closed);
  xdg_toplevel_set_title(toplevel, "MainForm");
  xdg_toplevel_set_min_size(toplevel, kWidth, kHeight);
  xdg_toplevel_set_max_size(toplevel, kWidth, kHeight);
  wl_surface_commit(surface);
  while (!configured && wl_display_dispatch(display) >= 0) {
  }
  wl_surface_set_buffer_scale(surface, scale);
  wl_surface_attach(surface, buffers[0].buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  buffers[0].busy = true;

  TTitles title_text;
  TTileBoxes tiles{width, height};
  // Dot `p` (a pixel of the window) in `colour`, its block damaged.
  const auto paint = [&](TBuffer& into, int p, std::uint32_t colour, bool damage) {
    const int x = p % kWidth * scale;
    const int y = p / kWidth * scale;
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) into.pixels[(y + dy) * width + x + dx] = colour;
    }
    if (!damage) return;
    if (pixel_damage) {
      wl_surface_damage_buffer(surface, x, y, scale, scale);
    } else {
      tiles.Add(x, y, scale);
    }
  };
  std::array<int, kDots> shown{};  // where the surface shows the dots now
  long frame = 0;
  std::uint32_t seed = 12345;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  pollfd poll_fd{wl_display_get_fd(display), POLLIN, 0};
  while (stop == 0 && !closed) {
    deadline = Add(deadline, kFrameNs);
    for (;;) {
      while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
      wl_display_flush(display);
      const timespec left = Until(deadline);
      const int ready = ppoll(&poll_fd, 1, &left, &unblocked);
      if (ready > 0) {
        if (wl_display_read_events(display) != 0) return 1;
      } else {
        wl_display_cancel_read(display);
      }
      wl_display_dispatch_pending(display);
      if (stop != 0 || ready == 0 || closed) break;
    }
    TBuffer* b = nullptr;
    for (TBuffer& candidate : buffers) {
      if (!candidate.busy) {
        b = &candidate;
        break;
      }
    }
    if (b == nullptr) continue;  // both held: this frame is skipped
    // The dots this buffer showed go; the surface's go in the damage.
    for (const int p : b->dots) {
      if (p != 0) paint(*b, p, 0xFF000000, false);
    }
    for (const int p : shown) {
      if (p != 0) paint(*b, p, 0xFF000000, true);
    }
    for (int& p : shown) {
      seed = seed * 134775813U + 1U;
      const int x = 8 + static_cast<int>((static_cast<std::uint64_t>(seed) * 512) >> 32U);
      seed = seed * 134775813U + 1U;
      const int y = 8 + static_cast<int>((static_cast<std::uint64_t>(seed) * 384) >> 32U);
      p = y * kWidth + x;
      paint(*b, p, 0xFF000000U | (seed >> 24U) * 0x010101U, true);
    }
    b->dots = shown;
    tiles.Damage(surface);
    wl_surface_attach(surface, b->buffer, 0, 0);
    wl_surface_commit(surface);
    b->busy = true;
    if (const char* text = titles ? title_text.After(++frame) : nullptr) {
      xdg_toplevel_set_title(toplevel, text);
    }
  }
  wl_display_disconnect(display);
  return 0;
}
