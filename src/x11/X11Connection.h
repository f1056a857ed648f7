// SPDX-License-Identifier: MIT
// X11Connection.h: the connection to the X server: opening it, the atoms the back end names,
// the one wait on it, and its errors in words, each kind said once. A call into XCB may block
// for good when the server stops (a full socket, a reply that never comes): the back end lets
// SIGINT and SIGTERM in (TLetSignalsIn) for as long as it is connected, so that they still end
// the program.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FdWait.h"
#include "Outcome.h"
#include "ReportOnce.h"

namespace velmira {

struct TX11Atoms {
  xcb_atom_t WmProtocols = XCB_ATOM_NONE;
  xcb_atom_t WmDeleteWindow = XCB_ATOM_NONE;
  xcb_atom_t NetWmPing = XCB_ATOM_NONE;
  xcb_atom_t NetWmName = XCB_ATOM_NONE;
  xcb_atom_t NetWmIcon = XCB_ATOM_NONE;
  xcb_atom_t NetWmPid = XCB_ATOM_NONE;
  xcb_atom_t Utf8String = XCB_ATOM_NONE;
  xcb_atom_t MotifWmHints = XCB_ATOM_NONE;
};

// Who takes the server's events: an application, while its loop is not quitting.
class TX11EventSink {
 public:
  TX11EventSink() = default;
  virtual ~TX11EventSink() = default;
  TX11EventSink(const TX11EventSink&) = delete;
  TX11EventSink& operator=(const TX11EventSink&) = delete;
  TX11EventSink(TX11EventSink&&) = delete;
  TX11EventSink& operator=(TX11EventSink&&) = delete;

  virtual void Dispatch(const xcb_generic_event_t& event) = 0;
  virtual bool Quitting() const = 0;
};

class TX11Connection {
 public:
  // Connects to the display `name` (null: $DISPLAY's) and interns the atoms in one round trip;
  // why not, when the server cannot be reached. Waits for the server.
  static TResult<std::unique_ptr<TX11Connection>> Open(const char* name);
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;
  TX11Connection(TX11Connection&&) = delete;
  TX11Connection& operator=(TX11Connection&&) = delete;

  xcb_connection_t* Get() const { return connection_; }
  const xcb_screen_t& Screen() const { return *screen_; }
  const TX11Atoms& Atoms() const { return atoms_; }

  // A live loop's whole wait: hands `sink` the events XCB holds already; when there were none,
  // sleeps until the server sent something, a quit signal came or `until` passed, and hands
  // `sink` what then arrived. Signal when a quit signal came; the caller also looks at Lost().
  // It sends nothing: whoever queues requests sends them, inside the section they were made
  // in.
  TFdWake WaitAndDispatch(std::optional<TClockTime> until, TX11EventSink& sink);

  // The connection broke: the server went away or closed it on us.
  bool Lost() const { return xcb_connection_has_error(connection_) != 0; }
  // "lost the connection to X display ':0'".
  std::string LostWhy() const;

  // The line that reports `error`, newline included; empty when its kind (the error code and
  // the request that caused it, major and minor) was reported before, since a failing request
  // tends to recur every frame, and after TReportOnce's kinds.
  std::string ErrorLine(const xcb_generic_error_t& error);

 private:
  TX11Connection(xcb_connection_t* connection, const xcb_screen_t* screen, std::string name);

  xcb_connection_t* connection_;
  const xcb_screen_t* screen_;
  std::string name_;
  TX11Atoms atoms_;
  TReportOnce reported_;
};

}  // namespace velmira
