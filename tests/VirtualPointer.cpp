// SPDX-License-Identifier: MIT
// VirtualPointer.cpp: a pointer of wlroots' virtual pointer protocol, for the tests: it comes
// onto the compositor's seat and moves by a pixel, so that the surface under it gets it; on
// SIGUSR1 it moves by DX, DY, or with `click` presses and releases the left button; then it
// ends. usage: virtual_pointer DX DY [click]
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct TGlobals {
  wl_seat* Seat = nullptr;
  zwlr_virtual_pointer_manager_v1* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t /*version*/) {
  auto* globals = static_cast<TGlobals*>(data);
  const std::string_view kind{interface};
  if (kind == wl_seat_interface.name && globals->Seat == nullptr) {
    globals->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals->Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: virtual_pointer DX DY [click]\n", stderr);
    return 2;
  }
  const double dx = std::atof(argv[1]);
  const double dy = std::atof(argv[2]);
  const bool click = argc > 3 && std::strcmp(argv[3], "click") == 0;
  // Taken by sigwait alone.
  sigset_t go;
  sigemptyset(&go);
  sigaddset(&go, SIGUSR1);
  sigprocmask(SIG_BLOCK, &go, nullptr);

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::perror("virtual_pointer: no compositor");
    return 1;
  }
  TGlobals globals;
  static constexpr wl_registry_listener kListener{&Global, &GlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &globals);
  wl_display_roundtrip(display);
  if (globals.Manager == nullptr) {
    std::fputs("virtual_pointer: no zwlr_virtual_pointer_manager_v1\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Manager, globals.Seat);
  std::uint32_t time = 1;
  zwlr_virtual_pointer_v1_motion(pointer, time++, wl_fixed_from_int(1), wl_fixed_from_int(1));
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);

  int signal = 0;
  sigwait(&go, &signal);
  if (click) {
    zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  } else {
    zwlr_virtual_pointer_v1_motion(pointer, time++, wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
  }
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
