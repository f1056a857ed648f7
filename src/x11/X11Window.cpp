// SPDX-License-Identifier: MIT
// X11Window.cpp: CreateWindow and the properties of ICCCM, EWMH and Motif.
#include "X11Window.h"

#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "IconData.h"

namespace velmira {

namespace {

// _MOTIF_WM_HINTS: which functions and decorations the window manager offers.
constexpr std::uint32_t kMotifFunctions = 1U << 0U;
constexpr std::uint32_t kMotifDecorations = 1U << 1U;
// Bit 0 is left out of this set and of the decorations below: in Motif's hints it means all of
// them except those named, which would turn every other bit's meaning round.
constexpr std::uint32_t kFunctionResize = 1U << 1U;
constexpr std::uint32_t kFunctionMove = 1U << 2U;
constexpr std::uint32_t kFunctionMinimise = 1U << 3U;
constexpr std::uint32_t kFunctionMaximise = 1U << 4U;
constexpr std::uint32_t kFunctionClose = 1U << 5U;
constexpr std::uint32_t kDecorBorder = 1U << 1U;
constexpr std::uint32_t kDecorResizeHandles = 1U << 2U;
constexpr std::uint32_t kDecorTitle = 1U << 3U;
constexpr std::uint32_t kDecorMenu = 1U << 4U;
constexpr std::uint32_t kDecorMinimise = 1U << 5U;
constexpr std::uint32_t kDecorMaximise = 1U << 6U;

// WM_CLASS: the instance name, then the class, each ending in a zero byte.
constexpr char kClass[] = "velmira\0Velmira";

}  // namespace

// The id is drawn on our side, so the object is built only once the server has accepted the
// window, and a refusal leaves nothing to destroy. The properties follow at once, while the window
// is still unmapped, because a window manager reads them when it is asked to map it.
TResult<std::unique_ptr<TX11Window>> TX11Window::Create(TX11Connection& connection,
                                                        const TForm& form, TScale scale, int x,
                                                        int y, std::uint32_t background) {
  xcb_connection_t* c = connection.Get();
  const xcb_screen_t& screen = connection.Screen();
  const xcb_window_t id = xcb_generate_id(c);
  // The server takes these by rising bit of the value mask, not by the order the mask is written
  // in: back pixel, border pixel, event mask.
  const std::uint32_t values[] = {background, background,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  // The checked request makes a refusal come back here rather than among the events. Position and
  // size travel as 16-bit fields, so the scaled numbers have to fit them, and a width or height of
  // 0 is refused.
  xcb_generic_error_t* refused = xcb_request_check(
      c, xcb_create_window_checked(c, screen.root_depth, id, screen.root,
                                   static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                   static_cast<std::uint16_t>(scale.Device(form.ClientWidth)),
                                   static_cast<std::uint16_t>(scale.Device(form.ClientHeight)), 0,
                                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                                   XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK,
                                   values));
  if (refused != nullptr) {
    const std::string why =
        "the X server refused the window (error " + std::to_string(refused->error_code) + ")";
    std::free(refused);
    return TOutcome::Failed(why);
  }
  // The constructor is private, out of reach of std::make_unique. The requests after this one are
  // unchecked: an error in any of them arrives later in the event queue.
  std::unique_ptr<TX11Window> window{new TX11Window{connection, id}};
  window->SetProperties(form, scale, x, y);
  return window;
}

void TX11Window::SetProperties(const TForm& form, TScale scale, int x, int y) {
  xcb_connection_t* c = connection_.Get();
  const TX11Atoms& atoms = connection_.Atoms();

  // Placed where the form says, as the user asked; neither larger nor smaller than its size.
  const int width = scale.Device(form.ClientWidth);
  const int height = scale.Device(form.ClientHeight);
  xcb_size_hints_t size{};
  xcb_icccm_size_hints_set_position(&size, 1, x, y);
  xcb_icccm_size_hints_set_size(&size, 1, width, height);
  // Equal minimum and maximum sizes tell the window manager that the window is fixed: 400 × 300 at
  // 3/2 gives 600 × 450 for both. Other styles set neither limit.
  if (form.BorderStyle == TBorderStyle::bsSingle) {
    xcb_icccm_size_hints_set_min_size(&size, width, height);
    xcb_icccm_size_hints_set_max_size(&size, width, height);
  }
  xcb_icccm_set_wm_normal_hints(c, id_, &size);

  // Zeroed first, since each setter only adds its own flag to those already there. Input set to 1
  // asks the window manager to give the window the keyboard focus.
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(c, id_, &hints);

  // Functions and decorations are extended in pairs, so a button is shown only where its function
  // is offered. A bsSingle form that is only Minimisable ends with functions 4 + 32 + 8 = 44 and
  // decorations 2 + 8 + 16 + 32 = 58.
  std::uint32_t functions = kFunctionMove | kFunctionClose;
  std::uint32_t decorations = kDecorBorder | kDecorTitle | kDecorMenu;
  if (form.Minimisable) {
    functions |= kFunctionMinimise;
    decorations |= kDecorMinimise;
  }
  if (form.BorderStyle == TBorderStyle::bsSizeable) {
    functions |= kFunctionResize;
    decorations |= kDecorResizeHandles;
  }
  if (form.Maximisable) {
    functions |= kFunctionMaximise;
    decorations |= kDecorMaximise;
  }
  // The first word says which of the following ones count; without its two bits the window manager
  // would ignore both sets.
  const std::array<std::uint32_t, 5> motif = {kMotifFunctions | kMotifDecorations, functions,
                                              decorations, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, atoms.MotifWmHints, atoms.MotifWmHints, 32,
                      motif.size(), motif.data());

  // sizeof counts both zero bytes, 7 + 1 + 7 + 1 = 16; strlen would stop after the instance name
  // and lose the class.
  xcb_icccm_set_wm_class(c, id_, sizeof kClass, kClass);
  // Naming these is a promise to the window manager: a close then arrives as a client message, and
  // a ping has to be sent back by whoever handles the events.
  std::array<xcb_atom_t, 2> protocols = {atoms.WmDeleteWindow, atoms.NetWmPing};
  xcb_icccm_set_wm_protocols(c, id_, atoms.WmProtocols, protocols.size(), protocols.data());

  // The machine a window manager may find our process on, by _NET_WM_PID.
  std::array<char, HOST_NAME_MAX + 1> host{};
  // The last byte is kept out of the call and stays zero, so strlen ends even on a name cut short.
  // The pid is set only beside the machine's name, as it means nothing without it.
  if (::gethostname(host.data(), host.size() - 1) == 0) {
    xcb_icccm_set_wm_client_machine(c, id_, XCB_ATOM_STRING, 8,
                                    static_cast<std::uint32_t>(std::strlen(host.data())),
                                    host.data());
    const auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, atoms.NetWmPid, XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, atoms.NetWmIcon, XCB_ATOM_CARDINAL, 32,
                      static_cast<std::uint32_t>(kWindowIconsLength), kWindowIcons);
  SetTitle(form.Caption());
}

// Only queues the request: the window appears after the connection is next flushed.
void TX11Window::Map() {
  xcb_map_window(connection_.Get(), id_);
}

void TX11Window::SetTitle(const std::string& title) {
  xcb_connection_t* c = connection_.Get();
  const auto length = static_cast<std::uint32_t>(title.size());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, connection_.Atoms().NetWmName,
                      connection_.Atoms().Utf8String, 8, length, title.data());
  // WM_NAME's STRING is Latin-1: a title with other characters goes as UTF-8 there too.
  const bool ascii = std::all_of(title.begin(), title.end(),
                                 [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  // The length is in bytes for either type: "Größe" is 7 bytes, goes as UTF-8, and an empty title
  // counts as ASCII.
  xcb_icccm_set_wm_name(c, id_,
                        ascii ? xcb_atom_t{XCB_ATOM_STRING} : connection_.Atoms().Utf8String, 8,
                        length, title.data());
}

}  // namespace velmira
