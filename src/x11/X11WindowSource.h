// SPDX-License-Identifier: MIT
// X11WindowSource.h: which window the X11 back end shows the form in, and what only that kind
// of window does: a window of the program's own (made at the screen's scale, its title the
// form's, closed and pinged by the window manager), a window another program gave (the field
// alone at its size, followed when it changes), or the screen saver daemon's. The application
// does the rest, once for them all: the connection, the wait, the picture and its presenter,
// the buttons, exposes, errors and the window's end.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "MainForm_unit.h"
#include "Outcome.h"
#include "WindowPicture.h"
#include "X11Connection.h"
#include "X11Target.h"

namespace velmira {

struct TX11Event;

// What a window source may ask of the application when an event concerns it.
class TX11SourceHost {
 public:
  TX11SourceHost() = default;
  virtual ~TX11SourceHost() = default;
  TX11SourceHost(const TX11SourceHost&) = delete;
  TX11SourceHost& operator=(const TX11SourceHost&) = delete;
  TX11SourceHost(TX11SourceHost&&) = delete;
  TX11SourceHost& operator=(TX11SourceHost&&) = delete;

  // The loop ends with code 0.
  virtual void Quit() = 0;
  // A held button's grab is gone: the form is told, at the last place a button went.
  virtual void LoseCapture() = 0;
  // The window has a new size: a picture for it.
  virtual void Resize(int width, int height) = 0;
};

class TX11WindowSource {
 public:
  TX11WindowSource() = default;
  virtual ~TX11WindowSource() = default;
  TX11WindowSource(const TX11WindowSource&) = delete;
  TX11WindowSource& operator=(const TX11WindowSource&) = delete;
  TX11WindowSource(TX11WindowSource&&) = delete;
  TX11WindowSource& operator=(TX11WindowSource&&) = delete;

  // Makes the window for `form`, or finds and adopts it: the drawable the picture goes to, its
  // size and pixel format. A failure ends the program. Waits for the server.
  virtual TResult<TX11Target> Open(TX11Connection& connection, const TMainForm& form) = 0;
  // How the form lands in the picture; `field` is the star field's place in the form's images.
  virtual TPictureLayout Layout(std::size_t field) const = 0;
  // Once the first picture is there.
  virtual void Shown() {}
  // Whether the form's title is the window's; and setting it (the request is only queued).
  virtual bool ShowsCaption() const { return false; }
  virtual void SetTitle(const std::string& /*title*/) {}
  // An event only some kinds of window answer: a close, a ping, the window taken off the
  // screen, a new size. `raw` is the event as the server sent it.
  virtual void Take(const TX11Event& event, const xcb_generic_event_t& raw,
                    TX11SourceHost& host) = 0;
  // A point of the window outside the picture's client area, in the form's pixels (beyond its
  // client area), for the mouse.
  virtual TPixelPos Outside(int x, int y) const {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  }
  // TLiveBackEnd::SeedSalt.
  virtual std::uint64_t SeedSalt() const { return 0; }
};

// A window of the program's own: 529 × 401 pixels at (194, 117), both at the scale s given
// (VELMIRA_SCALE's, which the front end reads) or else from Xft.dpi (see X11Scale.h), but never
// larger than the screen's work area, and moved into it.
std::unique_ptr<TX11WindowSource> MakeOwnWindow(std::optional<int> scale = std::nullopt);
// The window `id`, made by another program.
std::unique_ptr<TX11WindowSource> MakeGivenWindow(xcb_window_t id);
// The one $XSCREENSAVER_WINDOW names, else the root window.
std::unique_ptr<TX11WindowSource> MakeSaverWindow();

}  // namespace velmira
