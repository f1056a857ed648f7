// SPDX-License-Identifier: MIT
// X11Application.h: the live back end on X11 through XCB. The main form is shown in a window of
// its own (the windowed program: the client area at the screen's scale, the margin beyond), or
// on a window it is given (a screen saver's hack: the star field alone, scaled to the window,
// following its size and ending with it). Either way it only waits on the connection, turns the
// server's events into calls on the form and the loop, and presents what the loop hands it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LiveApplication.h"
#include "WindowPicture.h"
#include "X11Connection.h"
#include "X11Presenter.h"
#include "X11Target.h"
#include "X11Window.h"

namespace velmira {

// Which window the form is shown in.
struct TX11WindowSource {
  enum class TKind {
    OwnWindow,    // one of its own
    GivenWindow,  // Window, made by another program
    ScreenSaver,  // the one $XSCREENSAVER_WINDOW names, else the root window
  };
  TKind Kind = TKind::OwnWindow;
  xcb_window_t Window = XCB_NONE;

  static TX11WindowSource Own() { return {}; }
  static TX11WindowSource Given(xcb_window_t id) { return {TKind::GivenWindow, id}; }
  static TX11WindowSource ScreenSaver() { return {TKind::ScreenSaver, XCB_NONE}; }
};

class TX11Application final : public TLiveBackEnd, public TLiveWait, private TX11EventSink {
 public:
  explicit TX11Application(TX11WindowSource source = TX11WindowSource::Own());
  ~TX11Application() override;
  TX11Application(const TX11Application&) = delete;
  TX11Application& operator=(const TX11Application&) = delete;
  TX11Application(TX11Application&&) = delete;
  TX11Application& operator=(TX11Application&&) = delete;

  // Connects to $DISPLAY.
  TOutcome Connect() override;
  // A window of its own: 529 × 401 pixels at (194, 117), each a block of s × s device pixels,
  // s from VELMIRA_SCALE or else Xft.dpi (see X11Scale.h). A given window: the field alone, at
  // the window's size. VELMIRA_PRESENT=put-image presents without shared memory even where the
  // server has it.
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  // A given window's id, mixed with its place on the screen; 0 for a window of its own.
  std::uint64_t SeedSalt() const override;

  void WaitAndDispatch(std::optional<TClockTime> until) override;
  // Sent with the next frame, or by the next wait.
  TOutcome ShowCaption(const std::string& caption) override;
  // Queues the frame's boxes and sends them. A request the server refuses comes back later as
  // an error, which is reported once for its kind; when it was one that draws, the next frame
  // shows the whole picture, as after a refused present.
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;
  // Inside a TLetSignalsIn section: standard error may be a pipe nobody reads.
  void Report(std::string_view line) override;

  // For tests, once shown.
  const char* PresenterName() const { return presenter_ ? presenter_->Name() : ""; }
  int Scale() const { return scale_; }
  xcb_window_t Window() const { return target_.Drawable; }

 private:
  // One event or error from the server: a button to the form, an expose (or a drawing the
  // server refused) as a repaint of everything, a close or the window's end as a quit, a given
  // window's new size as a new picture, a ping answered, an error said once for its kind.
  void Dispatch(const xcb_generic_event_t& event) override;
  bool Quitting() const override;
  TOutcome ShowInOwnWindow();
  TOutcome ShowInGivenWindow();
  // The picture and its presenter for the target's size, the old ones gone first (at a
  // screen's size they are large). A failure says what could not be had.
  TOutcome MakePicture();
  // The given window has a new size.
  void Resize(int width, int height);
  void AnswerPing(const xcb_generic_event_t& event);
  // A point of the window in the form's client area, for the mouse; beyond it when outside.
  TPixelPos ClientPointOf(int x, int y) const;
  void SendCaption();

  TX11WindowSource source_;
  TMainForm* form_ = nullptr;
  TLiveLoop* loop_ = nullptr;
  // In the order of making; they go in reverse.
  std::unique_ptr<TX11Connection> connection_;
  std::unique_ptr<TX11Window> window_;  // a window of its own
  TX11Target target_;
  int scale_ = 1;
  int screen_x_ = 0;  // a given window's place
  int screen_y_ = 0;
  std::unique_ptr<TX11Presenter> presenter_;
  std::optional<TWindowPicture> picture_;
  std::string caption_;
  bool caption_unsent_ = false;
  // Where the last button went down or up, in the client area.
  TPixelPos pointer_;
};

}  // namespace velmira
