// SPDX-License-Identifier: MIT
// XObserver.cpp: Xvfb, Xlib look-ups and XTest input for the end-to-end tests.
#include "XObserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <thread>

namespace velmira::test {

// Starts Xvfb in a child process and blocks on a pipe until the server reports its display number,
// so clients can connect as soon as the constructor returns. With `-displayfd` the server picks a
// free display itself, so servers running side by side do not collide. If the pipe cannot be made
// or Xvfb does not start, display_ is not assigned.
XvfbServer::XvfbServer(const std::vector<std::string>& extra) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  // argv holds bare pointers into `fd` and into the strings of `extra`, so both must stay alive
  // and unchanged until the child has called execvp.
  std::vector<const char*> argv = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                                   "1024x768x24", "-nolisten",  "tcp",      "-noreset"};
  for (const std::string& a : extra) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    // A back end in this process may have blocked SIGTERM: the server must still end on it.
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives execvp; with SIGTERM still blocked, the destructor's waitpid would
    // never return.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp("Xvfb", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  // Reading ends at the newline or at end of file. End of file comes when the child dies without
  // writing, and only because the parent has just closed its own write end; with that end open,
  // the read would hang.
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  // The bytes "7\n" from the server give ":7".
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  // A failed fork leaves -1 here, and kill(-1) would signal every process this user may signal,
  // just as kill(0) would hit the test's own process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

XObserver::XObserver(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
}

XObserver::~XObserver() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

namespace {

// A window property as X returns it: `count` items of `format` bits, freed with the object.
class Property {
 public:
  // X counts `max_items` in units of 32 bits whatever the property's format: 1024 lets through up
  // to 4096 bytes of text, and anything longer is cut there.
  Property(::Display* d, Window w, Atom property, Atom type, long max_items) {
    if (XGetWindowProperty(d, w, property, 0, max_items, False, type, &type_, &format_, &count_,
                           &after_, &data_) != Success) {
      data_ = nullptr;
    }
    // A property of another type than the one asked for counts as empty; AnyPropertyType accepts
    // whatever is stored.
    if (data_ != nullptr && type != AnyPropertyType && type_ != type) count_ = 0;
  }
  ~Property() {
    if (data_ != nullptr) XFree(data_);
  }
  // The object owns data_, so a copy would free the same block twice.
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  Property(Property&&) = delete;
  Property& operator=(Property&&) = delete;

  // Gives 0 for a missing property, a failed read or another item size, so a caller that checks
  // the count first may then read through Longs() or Chars() without a test for null.
  unsigned long Count(int format) const {
    return data_ != nullptr && format_ == format ? count_ : 0;
  }
  // 32-bit items come back as longs.
  const long* Longs() const { return reinterpret_cast<const long*>(data_); }
  const char* Chars() const { return reinterpret_cast<const char*>(data_); }

 private:
  Atom type_ = None;
  int format_ = 0;
  unsigned long count_ = 0;
  unsigned long after_ = 0;
  unsigned char* data_ = nullptr;
};

std::optional<unsigned long> CardinalProperty(::Display* d, Window w, Atom property) {
  const Property p{d, w, property, XA_CARDINAL, 1};
  if (p.Count(32) != 1) return std::nullopt;
  return static_cast<unsigned long>(p.Longs()[0]);
}

}  // namespace

namespace {

// The viewable window of `pid` among `parent`'s children, or `depth` levels further down.
std::optional<Window> FindIn(::Display* d, Window parent, Atom net_wm_pid, pid_t pid, int depth) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return found;
  // XQueryTree lists children from the bottom of the stack to the top, so of several matching
  // siblings the lowest one is returned.
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (CardinalProperty(d, children[i], net_wm_pid) == static_cast<unsigned long>(pid) &&
        XGetWindowAttributes(d, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found = children[i];
    } else if (depth > 0) {
      found = FindIn(d, children[i], net_wm_pid, pid, depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// Looks at least once, even with a timeout of 0, then again about every 5 ms until the time is up.
// The depth of 2 covers the root's children and two levels below them.
std::optional<Window> XObserver::FindWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
  const Atom net_wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    // A window manager's frame may hold another window around the program's.
    const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    const std::optional<Window> found =
        FindIn(display_, DefaultRootWindow(display_), net_wm_pid, pid, 2);
    // The old handler may return only after the server has answered everything. A window can
    // vanish between being listed and being queried, and Xlib's default handler would end the
    // process on that error.
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME property when the first is missing
// or empty.
std::string XObserver::Title(Window w) {
  const Property name{display_, w, XInternAtom(display_, "_NET_WM_NAME", False),
                      XInternAtom(display_, "UTF8_STRING", False), 1024};
  if (name.Count(8) > 0) return {name.Chars(), name.Count(8)};
  std::string title;
  char* old_name = nullptr;
  if (XFetchName(display_, w, &old_name) != 0 && old_name != nullptr) {
    title = old_name;
    XFree(old_name);
  }
  return title;
}

// The position is relative to the parent, so inside a window manager's frame it is the offset
// within that frame. If the query fails, the result is a default WindowGeometry.
WindowGeometry XObserver::Geometry(Window w) {
  XWindowAttributes a;
  WindowGeometry g;
  if (XGetWindowAttributes(display_, w, &a) != 0) g = {a.x, a.y, a.width, a.height};
  return g;
}

// The minimum and maximum sizes mean something only when HasMin or HasMax is set, as the values
// are copied whatever the flags say.
SizeHints XObserver::NormalHints(Window w) {
  XSizeHints hints{};
  long supplied = 0;
  SizeHints result;
  if (XGetWMNormalHints(display_, w, &hints, &supplied) != 0) {
    result.UserPosition = (hints.flags & USPosition) != 0;
    result.HasMin = (hints.flags & PMinSize) != 0;
    result.HasMax = (hints.flags & PMaxSize) != 0;
    result.MinWidth = hints.min_width;
    result.MinHeight = hints.min_height;
    result.MaxWidth = hints.max_width;
    result.MaxHeight = hints.max_height;
  }
  return result;
}

// Each icon in the property starts with its width and height, so two items are enough to get the
// first icon's size without fetching its pixels.
std::pair<long, long> XObserver::IconSize(Window w) {
  const Property icon{display_, w, XInternAtom(display_, "_NET_WM_ICON", False), XA_CARDINAL, 2};
  if (icon.Count(32) != 2) return {0, 0};
  return {icon.Longs()[0], icon.Longs()[1]};
}

std::string XObserver::Text(Window w, const char* property) {
  const Property p{display_, w, XInternAtom(display_, property, False), AnyPropertyType, 4096};
  return p.Count(8) > 0 ? std::string{p.Chars(), p.Count(8)} : std::string{};
}

// For format 32 Xlib reads an array of longs, even where a long has 64 bits, which is why the
// numbers are not passed as 32-bit integers.
void XObserver::SetNumbers(Window w, const char* property, const std::vector<long>& numbers) {
  XChangeProperty(display_, w, XInternAtom(display_, property, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(numbers.data()),
                  static_cast<int>(numbers.size()));
  XSync(display_, False);
}

// Gives an empty list when the property is missing or its items are not 32 bits wide.
std::vector<long> XObserver::Numbers(Window w, const char* property) {
  const Property p{display_, w, XInternAtom(display_, property, False), AnyPropertyType, 4096};
  return {p.Longs(), p.Longs() + p.Count(32)};
}

// Plays the window manager's part: sends _NET_WM_PING to the program and waits for the same
// message to come back on the root window. With a timeout of 0 the loop never runs and the result
// is false.
bool XObserver::Ping(Window w, std::chrono::milliseconds timeout) {
  const Window root = DefaultRootWindow(display_);
  // The answer is sent to the root window, so this connection must select events there before the
  // ping goes out, or a quick answer would be missed.
  XSelectInput(display_, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  constexpr long kStamp = 4242;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = kStamp;
  event.xclient.data.l[2] = static_cast<long>(w);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever that client has selected.
  XSendEvent(display_, w, False, NoEventMask, &event);
  XSync(display_, False);
  bool answered = false;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!answered && std::chrono::steady_clock::now() < end) {
    while (!answered && XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      // Other root traffic arrives here too, so the protocol, the stamp and the window must all
      // match before it counts as the answer.
      answered = e.type == ClientMessage && e.xclient.window == root &&
                 e.xclient.message_type == protocols &&
                 e.xclient.data.l[0] == static_cast<long>(ping) && e.xclient.data.l[1] == kStamp &&
                 e.xclient.data.l[2] == static_cast<long>(w);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XSelectInput(display_, root, NoEventMask);
  return answered;
}

// Walks the icons stored back to back, each as width, height and then width * height pixels. For
// 16x16 followed by 32x32 the count is 1284, and i goes from 0 to 258 to 1284.
std::vector<std::pair<long, long>> XObserver::IconSizes(Window w) {
  const Property icon{display_, w, XInternAtom(display_, "_NET_WM_ICON", False), XA_CARDINAL,
                      1L << 20};
  std::vector<std::pair<long, long>> sizes;
  const unsigned long count = icon.Count(32);
  for (unsigned long i = 0; i + 2 <= count;) {
    const long width = icon.Longs()[i];
    const long height = icon.Longs()[i + 1];
    i += 2 + static_cast<unsigned long>(width * height);
    // An icon whose pixels run past the items received is not listed, and the walk ends there.
    if (width <= 0 || height <= 0 || i > count) break;
    sizes.emplace_back(width, height);
  }
  return sizes;
}

bool XObserver::Exists(Window w) {
  XWindowAttributes a;
  // Errors from earlier requests must reach the usual handler, so they are drawn out before the
  // ignoring one is set.
  XSync(display_, False);
  const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const bool exists = XGetWindowAttributes(display_, w, &a) != 0;
  XSync(display_, False);
  XSetErrorHandler(previous);
  return exists;
}

// Returns the pixels row by row from the top as 0xRRGGBB, so (x, y) is at y * width + x. If no
// image can be had, the list is empty although width and height are set.
std::vector<std::uint32_t> XObserver::Capture(Window w, int& width, int& height) {
  const WindowGeometry g = Geometry(w);
  width = g.Width;
  height = g.Height;
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(g.Width),
                            static_cast<unsigned>(g.Height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height));
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, w, &attributes);
  const bool eight_bit_true_colour =
      attributes.visual->c_class == TrueColor && attributes.visual->red_mask == 0xFF0000 &&
      attributes.visual->green_mask == 0xFF00 && attributes.visual->blue_mask == 0xFF;
  // Any other visual: what the colour map says each pixel value shows, asked once a value.
  std::map<unsigned long, std::uint32_t> shown;
  for (int y = 0; y < g.Height; ++y) {
    for (int x = 0; x < g.Width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // With these masks the pixel value already is 0xRRGGBB; the mask only drops bits above the
      // colour.
      if (eight_bit_true_colour) {
        pixels.push_back(static_cast<std::uint32_t>(pixel & 0xFFFFFFU));
        continue;
      }
      // XQueryColor is a round trip to the server, so asking again for each pixel would be very
      // slow.
      auto found = shown.find(pixel);
      if (found == shown.end()) {
        XColor colour{};
        colour.pixel = pixel;
        XQueryColor(display_, attributes.colormap, &colour);
        // X gives 16 bits a channel and the high byte is kept: red 0xABAB, green 0 and blue 0xFFFF
        // become 0xAB00FF.
        found = shown
                    .emplace(pixel, (colour.red >> 8U) << 16U | (colour.green >> 8U) << 8U |
                                        (colour.blue >> 8U))
                    .first;
      }
      pixels.push_back(found->second);
    }
  }
  XDestroyImage(image);
  return pixels;
}

// XTest feeds the motion in as if it came from the device. The last argument of these calls is a
// delay, and CurrentTime is 0, so there is none.
void XObserver::MovePointer(int root_x, int root_y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XSync(display_, False);
}

// Press and release are separate calls; a button stays down until the caller releases it.
void XObserver::Button(unsigned button, bool press) {
  XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
  XSync(display_, False);
}

// Presses the keys in the order given and releases them in reverse, so modifiers listed first are
// held around the last key: Control, S goes down as Control, S and up as S, Control.
void XObserver::Chord(std::initializer_list<unsigned long> keysyms) {
  for (const unsigned long k : keysyms) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
  }
  for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *k), False, CurrentTime);
  }
  XSync(display_, False);
}

// Only asks, as a window manager does for its close button: the program gets the message and
// decides, so the window may still exist on return.
void XObserver::RequestClose(Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &event);
  XSync(display_, False);
}

void XObserver::Unmap(Window w) {
  XUnmapWindow(display_, w);
  XSync(display_, False);
}

void XObserver::DestroyWindow(Window w) {
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

// The window only names the client: the server closes the connection of whichever program created
// it.
void XObserver::KillClient(Window w) {
  XKillClient(display_, w);
  XSync(display_, False);
}

// Here x and y count from the corner of `w`. The sum is used as a root position, which fits a
// window whose parent is the root.
void XObserver::Cover(Window w, int x, int y, int width, int height) {
  const WindowGeometry g = Geometry(w);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x00FF00;
  const Window cover =
      XCreateWindow(display_, DefaultRootWindow(display_), g.X + x, g.Y + y,
                    static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  // The cover must really have been on the screen before it goes, so the server handles the
  // mapping first.
  XSync(display_, False);
  XUnmapWindow(display_, cover);
  XDestroyWindow(display_, cover);
  XSync(display_, False);
}

// override_redirect keeps a window manager from moving or framing the window. It belongs to this
// connection and goes away when the observer closes it.
Window XObserver::MakeWindow(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x203040;
  const Window w =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, w);
  XSync(display_, False);
  return w;
}

void XObserver::MoveWindow(Window w, int x, int y) {
  XMoveWindow(display_, w, x, y);
  XSync(display_, False);
}

// Sends the notice without resizing anything, so the program is told a size that its window does
// not have. It reaches clients that selected StructureNotify on `w`.
void XObserver::ForgeConfigure(Window w, int width, int height) {
  XEvent event{};
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.event = w;
  event.xconfigure.window = w;
  event.xconfigure.width = width;
  event.xconfigure.height = height;
  XSendEvent(display_, w, False, StructureNotifyMask, &event);
  XSync(display_, False);
}

void XObserver::FreeGraphicsContextsOf(Window w) {
  // A client's resources are numbered from its base; a program of a few has them near it.
  xcb_connection_t* c = XGetXCBConnection(display_);
  const std::uint32_t mask = xcb_get_setup(c)->resource_id_mask;
  // With a mask of 0x1FFFFF, window 0x400003 gives base 0x400000, and the loop below tries ids up
  // to 0x40003F.
  const auto base = static_cast<std::uint32_t>(w) & ~mask;
  XSync(display_, False);
  // The ids that are no graphics context are refused: BadGC, which is ignored here.
  const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  for (std::uint32_t id = base; id < base + 64; ++id) xcb_free_gc(c, id);
  // xcb_free_gc has no reply, so its errors arrive later; they must be collected while the
  // ignoring handler is still set.
  XSync(display_, False);
  XSetErrorHandler(previous);
}

// The request goes to the root window, where a window manager listens; without one nothing
// changes. `second` allows two states in one request, and null sends 0, meaning no second state.
void XObserver::AddWmState(Window w, const char* state, const char* second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, state, False));
  event.xclient.data.l[2] =
      second != nullptr ? static_cast<long>(XInternAtom(display_, second, False)) : 0;
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display_, False);
}

// Climbs until the parent is the root, so a window without a frame comes back as itself. If a
// query fails, the last window reached is returned.
Window XObserver::FrameOf(Window w) {
  Window frame = w;
  for (;;) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, frame, &root, &parent, &children, &count) == 0) return frame;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return frame;
    frame = parent;
  }
}

void XObserver::Sync() {
  XSync(display_, False);
}

// Keeps the server busy from a thread with its own connection, so no Display is shared between
// threads. If the display cannot be opened, the thread ends at once and the destructor still joins
// it.
ServerLoad::ServerLoad(const std::string& display)
    : thread_([this, display] {
        ::Display* d = XOpenDisplay(display.c_str());
        if (d == nullptr) return;
        const Window root = DefaultRootWindow(d);
        XWindowAttributes a;
        XGetWindowAttributes(d, root, &a);
        GC gc = XCreateGC(d, root, 0, nullptr);
        // Subwindows are left alone, so no program's window shows any of it.
        for (unsigned long i = 0; !stop_; ++i) {
          // Runs through the 256 greys: i = 5 gives 0x050505.
          XSetForeground(d, gc, (i % 256) * 0x010101UL);
          XFillRectangle(d, root, gc, 0, 0, static_cast<unsigned>(a.width),
                         static_cast<unsigned>(a.height));
          if (i % 32 == 31) XSync(d, False);  // a bounded backlog
        }
        XFreeGC(d, gc);
        XCloseDisplay(d);
      }) {}

// The flag must be set before the join, as the drawing loop ends on nothing else.
ServerLoad::~ServerLoad() {
  stop_ = true;
  thread_.join();
}

// `pixels` must hold at least width * height values of 0xRRGGBB, since libpng reads that many from
// the buffer. Returns false when the file cannot be written.
bool WriteRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                 int height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes;
  bytes.reserve(pixels.size() * 3);
  for (const std::uint32_t p : pixels) {
    // The bytes go out in the order red, green, blue: 0x123456 becomes 0x12, 0x34, 0x56.
    bytes.push_back(static_cast<png_byte>(p >> 16U));
    bytes.push_back(static_cast<png_byte>(p >> 8U));
    bytes.push_back(static_cast<png_byte>(p));
  }
  // A row stride of 0 tells libpng that the rows follow each other without padding.
  return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

}  // namespace velmira::test
