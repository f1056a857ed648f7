// SPDX-License-Identifier: MIT
// X11Connection.cpp: xcb_connect, a batch of InternAtom requests, the names of X's errors and
// of the requests that cause them here.
#include "X11Connection.h"

#include <xcb/shm.h>

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ShellQuote.h"

namespace velmira {

namespace {

// The core protocol's errors, by code.
constexpr std::array<const char*, 18> kErrorNames = {
    nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

// The core requests this back end makes, by major opcode.
const char* RequestName(std::uint8_t major) {
  // A null result is no failure: ErrorLine then tries the shared memory extension's opcode and,
  // failing that, prints the bare numbers.
  switch (major) {
    case XCB_CREATE_WINDOW:
      return "CreateWindow";
    case XCB_GET_WINDOW_ATTRIBUTES:
      return "GetWindowAttributes";
    case XCB_DESTROY_WINDOW:
      return "DestroyWindow";
    case XCB_MAP_WINDOW:
      return "MapWindow";
    case XCB_GET_GEOMETRY:
      return "GetGeometry";
    case XCB_INTERN_ATOM:
      return "InternAtom";
    case XCB_CHANGE_PROPERTY:
      return "ChangeProperty";
    case XCB_SEND_EVENT:
      return "SendEvent";
    case XCB_FREE_PIXMAP:
      return "FreePixmap";
    case XCB_CREATE_GC:
      return "CreateGC";
    case XCB_FREE_GC:
      return "FreeGC";
    case XCB_POLY_FILL_RECTANGLE:
      return "PolyFillRectangle";
    case XCB_PUT_IMAGE:
      return "PutImage";
    default:
      return nullptr;
  }
}

}  // namespace

// Failures come back as text for the user. Until the connection object exists, every early return
// has to disconnect by hand; after that its destructor does.
TResult<std::unique_ptr<TX11Connection>> TX11Connection::Open(const char* name) {
  const std::string shown = name != nullptr ? name : "";
  // A null name and an empty one both end here, so xcb_connect is not left to pick a display
  // itself.
  if (shown.empty()) {
    return TOutcome::Failed("DISPLAY is not set");
  }
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(name, &screen_number);
  // xcb_connect returns an object even when it fails, never null, so the error must be asked for,
  // and the failed connection still has to be released.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return TOutcome::Failed("cannot open X display " + ShellQuoted(shown));
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The server lists its screens in order and the iterator can only step forward. With ":0.1"
  // screen_number is 1, so one step is taken; if the server has a single screen, rem drops to 0
  // and the check below refuses it.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(c);
    return TOutcome::Failed("X display " + ShellQuoted(shown) + " has no such screen");
  }
  // From here the object owns the connection, so a failed reply below closes it on return. The
  // screen pointer leads into setup data that belongs to the connection and is valid exactly as
  // long.
  std::unique_ptr<TX11Connection> connection{new TX11Connection{c, screens.data, shown}};

  TX11Atoms& a = connection->atoms_;
  const std::array<std::pair<xcb_atom_t*, std::string_view>, 8> wanted = {{
      {&a.WmProtocols, "WM_PROTOCOLS"},
      {&a.WmDeleteWindow, "WM_DELETE_WINDOW"},
      {&a.NetWmPing, "_NET_WM_PING"},
      {&a.NetWmName, "_NET_WM_NAME"},
      {&a.NetWmIcon, "_NET_WM_ICON"},
      {&a.NetWmPid, "_NET_WM_PID"},
      {&a.Utf8String, "UTF8_STRING"},
      {&a.MotifWmHints, "_MOTIF_WM_HINTS"},
  }};
  // All requests first, then all replies: one round trip.
  std::array<xcb_intern_atom_cookie_t, wanted.size()> cookies{};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // The 0 means the atom is created when no client has named it yet, so a good reply carries a
    // usable atom. Names go with their length, as the protocol wants no terminator.
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(wanted[i].second.size()),
                                 wanted[i].second.data());
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // The first reply wait also flushes the requests queued above. Replies are matched by cookie,
    // so index i must mean the same atom in both loops.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
    if (reply == nullptr) {
      return TOutcome::Failed("X display " + ShellQuoted(shown) + " does not answer");
    }
    *wanted[i].first = reply->atom;
    // XCB hands each reply over to the caller, allocated with malloc.
    std::free(reply);
  }
  return connection;
}

// Takes over the connection; the destructor is what closes it.
TX11Connection::TX11Connection(xcb_connection_t* connection, const xcb_screen_t* screen,
                               std::string name)
    : connection_(connection), screen_(screen), name_(std::move(name)) {}

TX11Connection::~TX11Connection() {
  xcb_disconnect(connection_);
}

std::string TX11Connection::LostWhy() const {
  return "lost the connection to X display " + ShellQuoted(name_);
}

std::string TX11Connection::ErrorLine(const xcb_generic_error_t& error) {
  // Packs the three codes into one number without overlap, since the minor code has 16 bits and
  // the major 8. BadDrawable (9) from PutImage (72, minor 0) gives 0x09480000; the same error from
  // another request is another kind and gets its own line.
  const std::uint64_t kind = std::uint64_t{error.error_code} << 24U |
                             std::uint64_t{error.major_code} << 16U | error.minor_code;
  if (!reported_.First(kind)) return {};

  std::string line = "velmira: X error: ";
  // Codes from 18 up belong to extensions and would run past the table, and entry 0 is null; both
  // are printed as a number.
  if (error.error_code < kErrorNames.size() && kErrorNames[error.error_code] != nullptr) {
    line += kErrorNames[error.error_code];
  } else {
    line += "error " + std::to_string(error.error_code);
  }
  line += " in request ";
  // Extension opcodes are handed out by each server, so this one can't be a constant in
  // RequestName. XCB caches the answer and owns it: it must not be freed.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
  if (const char* request = RequestName(error.major_code)) {
    line += request;
    line += ' ';
  } else if (shm != nullptr && shm->present != 0 && error.major_code == shm->major_opcode) {
    line += "MIT-SHM ";
  }
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "(%u.%u) on resource 0x%" PRIx32 "\n",
                static_cast<unsigned>(error.major_code), static_cast<unsigned>(error.minor_code),
                error.resource_id);
  // With a known name the whole reads like "velmira: X error: BadDrawable in request PutImage
  // (72.0) on resource 0x1c00003".
  return line + numbers;
}

namespace {
// Every event XCB holds (`incoming`: and what the descriptor has, read now), each handed on.
bool DispatchAll(xcb_connection_t* connection, bool incoming, TX11EventSink& sink) {
  bool any = false;
  // Asked before each event, since the one just handed on may have made the loop quit; those
  // behind it are then left in the queue.
  while (!sink.Quitting()) {
    xcb_generic_event_t* event =
        incoming ? xcb_poll_for_event(connection) : xcb_poll_for_queued_event(connection);
    if (event == nullptr) break;
    any = true;
    sink.Dispatch(*event);
    // The event is freed as soon as the sink returns, so a sink must copy what it wants to keep.
    std::free(event);
  }
  return any;
}
}  // namespace

TFdWake TX11Connection::WaitAndDispatch(std::optional<TClockTime> until, TX11EventSink& sink) {
  // Events already read into XCB's queue no longer make the descriptor readable, so sleeping first
  // could leave them unseen until the deadline. Having handed some on, it returns at once to let
  // the loop act on them.
  if (DispatchAll(connection_, false, sink)) return TFdWake::Ready;
  // Taken before the wait, because after one that ran to its deadline the test would be true every
  // time. It tells a deadline already 5 ms past on entry from one reached by sleeping.
  const bool late = until && *until <= std::chrono::steady_clock::now();
  const TFdWake wake = WaitForFd(xcb_get_file_descriptor(connection_), until);
  // A loop that is always late still reads what the server sent.
  if (wake == TFdWake::Ready || (wake == TFdWake::Deadline && late)) {
    // A signal skips this, so the caller can quit without handling more events.
    DispatchAll(connection_, true, sink);
  }
  return wake;
}

}  // namespace velmira
