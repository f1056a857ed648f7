// SPDX-License-Identifier: MIT
// XWindowState.cpp: XQueryTree, window properties and XFixesGetCursorImage.
#include "XWindowState.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace velmira::test {

// Answers questions about windows, the screen and the cursor over one X connection, opened here
// and closed by the destructor. The window and cursor queries ask the server afresh at each call
// and keep no result, so two calls may see different states. A failed open leaves the connection
// null and the queries use it unchecked, so Connected() has to be asked first.
XWindowState::XWindowState(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XWindowState::~XWindowState() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int XWindowState::ScreenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}

int XWindowState::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

Window XWindowState::Topmost() const {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window top = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  // A later viewable child replaces an earlier one: with A and B viewable and C above them
  // unmapped, B is returned. Only children of the root are looked at, so under a reparenting
  // window manager this is the frame.
  for (unsigned i = 0; i < count; ++i) {  // bottom to top
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, children[i], &a) != 0 && a.map_state == IsViewable) {
      top = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return top;
}

bool XWindowState::OverrideRedirect(Window w) const {
  XWindowAttributes a;
  return XGetWindowAttributes(display_, w, &a) != 0 && a.override_redirect != 0;
}

bool XWindowState::Viewable(Window w) const {
  XWindowAttributes a;
  return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
}

std::vector<std::string> XWindowState::States(Window w) const {
  std::vector<std::string> names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 64 atoms are read. Without the property the call
  // still succeeds, but with format 0, and the list stays empty.
  if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands over format 32 items as C longs, even where a long has 64 bits, which is why they
    // can be read as Atom.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display_, atoms[i]);
      if (name != nullptr) {
        names.emplace_back(name);
        XFree(name);
      }
    }
  }
  // Stands outside the branch because Xlib may return a buffer even when there are no items.
  if (data != nullptr) XFree(data);
  return names;
}

Window XWindowState::TransientFor(Window w) const {
  Window owner = 0;
  return XGetTransientForHint(display_, w, &owner) != 0 ? owner : 0;
}

bool XWindowState::CursorInvisible() const {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  // Without an image nothing is known, and the cursor counts as visible.
  if (image == nullptr) return false;
  bool invisible = true;
  for (int i = 0; i < image->width * image->height; ++i) {
    // Pixels are ARGB in the low 32 bits: 0x01000000 gives 1, enough to count as visible.
    if ((image->pixels[i] >> 24U) != 0) invisible = false;  // alpha
  }
  XFree(image);
  return invisible;
}

}  // namespace velmira::test
