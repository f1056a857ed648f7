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
#include "QuitSignals.h"
#include "WindowPicture.h"
#include "X11Connection.h"
#include "X11Presenter.h"
#include "X11Target.h"
#include "X11WindowSource.h"

namespace velmira {

class TX11Application final : public TLiveBackEnd,
                              public TLiveWait,
                              private TX11EventSink,
                              private TX11SourceHost {
 public:
  explicit TX11Application(std::unique_ptr<TX11WindowSource> source = MakeOwnWindow());
  ~TX11Application() override;
  TX11Application(const TX11Application&) = delete;
  TX11Application& operator=(const TX11Application&) = delete;
  TX11Application(TX11Application&&) = delete;
  TX11Application& operator=(TX11Application&&) = delete;

  // Connects to $DISPLAY. From then on, SIGINT and SIGTERM end the process at once wherever
  // they come (TLetSignalsIn, for as long as the back end lives): any call into XCB may block
  // for good on a server that stopped, and no frame then pays for letting them in and out.
  TOutcome Connect() override;
  // In the window its source gives (see X11WindowSource.h). VELMIRA_PRESENT=put-image presents
  // without shared memory even where the server has it.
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
  // A signal still ends the program if standard error is a pipe nobody reads.
  void Report(std::string_view line) override;

  // For tests, once shown.
  const char* PresenterName() const { return presenter_ ? presenter_->Name() : ""; }
  TScale Scale() const { return picture_ ? picture_->Layout().Scale : TScale{}; }
  xcb_window_t Window() const { return target_.Drawable; }

 private:
  // One event or error from the server: a button to the form, an expose (or a drawing the
  // server refused) as a repaint of everything, a close or the window's end as a quit, a given
  // window's new size as a new picture, a ping answered, an error said once for its kind.
  void Dispatch(const xcb_generic_event_t& event) override;
  bool Quitting() const override;
  // TX11SourceHost: what a window source asks for.
  void Quit() override;
  void LoseCapture() override;
  void Resize(int width, int height) override;
  // The picture and its presenter for the target's size, the old ones gone first (at a
  // screen's size they are large). A failure says what could not be had.
  TOutcome MakePicture();
  // A point of the window in the form's client area, for the mouse; beyond it when outside.
  TPixelPos ClientPointOf(int x, int y) const;
  void SendCaption();

  // Let in from connecting on; let out last, after the connection has closed.
  std::optional<TLetSignalsIn> signals_;
  TMainForm* form_ = nullptr;
  TLiveLoop* loop_ = nullptr;
  // In the order of making; they go in reverse.
  std::unique_ptr<TX11Connection> connection_;
  std::unique_ptr<TX11WindowSource> source_;
  TX11Target target_;
  std::unique_ptr<TX11Presenter> presenter_;
  std::optional<TWindowPicture> picture_;
  std::string caption_;
  bool caption_unsent_ = false;
  // Where the last button went down or up, in the client area.
  TPixelPos pointer_;
};

}  // namespace velmira
