// SPDX-License-Identifier: MIT
// WaylandApplication.cpp: what the live loop asks of a window, on Wayland.
#include "WaylandApplication.h"

namespace velmira {

// The members go in reverse: the picture, the pointer, the buffers, the window, the connection.
TWaylandApplication::~TWaylandApplication() = default;

TOutcome TWaylandApplication::Connect() {
  return connection_.Open();
}

TOutcome TWaylandApplication::Show(TMainForm& form, TLiveLoop& loop) {
  form_ = &form;
  loop_ = &loop;
  // SIGINT or SIGTERM came while it connected: the loop's first wait ends it.
  if (connection_.Interrupted()) return TOutcome::Ok();
  if (TOutcome created = window_.Create(connection_, form, scale_); !created.IsOk()) {
    return created;
  }
  pointer_.emplace(form);
  FollowSeat();
  // libdecor finds its plugin and the compositor's shell in this round.
  const TResult<TFdWake> round = connection_.Roundtrip();
  if (!round.IsOk()) return round.Outcome();
  if (round.Value() == TFdWake::Signal) return TOutcome::Ok();
  return FollowSize();
}

void TWaylandApplication::FollowSeat() {
  // A seat may come at any time, and none may be there at all.
  if (connection_.Seat() != nullptr && !pointer_->Attached()) {
    pointer_->Attach(connection_.Seat(), connection_.Compositor(), connection_.Shm(),
                     window_.Surface());
  }
  // The cursor at the scale of the outputs the window is on now.
  pointer_->FollowScale(connection_.LargestScale());
}

TOutcome TWaylandApplication::FollowSize() {
  if (!window_.Configured()) return TOutcome::Ok();
  const TSurfaceSize size = window_.Size();
  if (shown_ == size) return TOutcome::Ok();
  picture_.reset();
  shown_.reset();
  if (TOutcome made = buffers_.Make(connection_.Shm(), size.DeviceWidth, size.DeviceHeight);
      !made.IsOk()) {
    return made;
  }
  picture_.emplace(*form_, TPictureLayout::Window(size.Scale), size.DeviceWidth, size.DeviceHeight,
                   TShmBuffers::kPacking, form_->Color);
  shown_ = size;
  pointer_->FollowSurface(size.FormPerSurface);
  resized_ = true;
  // Only a new size paints everything.
  loop_->Repaint();
  return TOutcome::Ok();
}

void TWaylandApplication::WaitAndDispatch(std::optional<TClockTime> until) {
  const TResult<TFdWake> wake = connection_.WaitAndDispatch(until);
  if (!wake.IsOk()) {
    loop_->Fail(wake.Why());
    return;
  }
  if (wake.Value() == TFdWake::Signal || connection_.Interrupted() || window_.TakeCloseRequest()) {
    loop_->Quit(0);
    return;
  }
  if (connection_.SeatRemoved()) {
    pointer_->Detach();
    connection_.DropSeat();
  }
  FollowSeat();
  if (TOutcome followed = FollowSize(); !followed.IsOk()) {
    loop_->Fail(followed.Why());
    return;
  }
  // Frames made while the compositor asked for none are shown once it asks.
  if (picture_ && !resized_) {
    const TWaylandConnection::TLogSection section{connection_};
    buffers_.ShowHeld(*form_, *picture_, window_.Surface());
  }
}

TOutcome TWaylandApplication::ShowCaption(const std::string& caption) {
  if (connection_.Interrupted()) return TOutcome::Ok();
  const TWaylandConnection::TLogSection section{connection_};
  window_.SetTitle(caption);
  return TOutcome::Ok();
}

TOutcome TWaylandApplication::Present(const TForm& form, const TFrameDamage& damage) {
  // Until the first configure there is nothing to draw on; the first buffers are made then, and
  // everything is shown in them.
  if (!picture_) return TOutcome::Ok();
  const TWaylandConnection::TLogSection section{connection_};
  const bool resized = resized_;
  if (resized_) {
    window_.Resize(*shown_);
    resized_ = false;
  }
  buffers_.Show(form, *picture_, damage, window_.Surface(), resized);
  return TOutcome::Ok();
}

}  // namespace velmira
