// SPDX-License-Identifier: MIT
// WaylandApplication.cpp: what the live loop asks of a window, on Wayland.
#include "WaylandApplication.h"

namespace velmira {

// The members go in reverse: the picture, the pointer, the buffers, the window, the connection.
TWaylandApplication::~TWaylandApplication() = default;

TOutcome TWaylandApplication::Connect() {
  std::string error;
  if (!connection_.Open(error)) return TOutcome::Failed(error);
  return TOutcome::Ok();
}

TOutcome TWaylandApplication::Show(TMainForm& form, TLiveLoop& loop) {
  form_ = &form;
  loop_ = &loop;
  // SIGINT or SIGTERM came while it connected: the loop's first wait ends it.
  if (connection_.Interrupted()) return TOutcome::Ok();
  std::string error;
  if (!window_.Create(connection_, form, scale_, error)) return TOutcome::Failed(error);
  pointer_.emplace(form);
  FollowSeat();
  // libdecor finds its plugin and the compositor's shell in this round.
  if (connection_.Roundtrip() == TFdWake::Signal) return TOutcome::Ok();
  FollowSize();
  if (const std::string fatal = Fatal(); !fatal.empty()) return TOutcome::Failed(fatal);
  return TOutcome::Ok();
}

void TWaylandApplication::FollowSeat() {
  // A seat may come at any time, and none may be there at all.
  if (connection_.Seat() != nullptr && !pointer_->Attached()) {
    pointer_->Attach(connection_.Seat(), connection_.Compositor(), connection_.Shm(),
                     window_.Surface());
  }
}

void TWaylandApplication::FollowSize() {
  if (!window_.Configured() || !failure_.empty()) return;
  const TSurfaceSize size = window_.Size();
  if (shown_ == size) return;
  picture_.reset();
  if (!buffers_.Make(connection_.Shm(), size.DeviceWidth, size.DeviceHeight, failure_)) return;
  picture_.emplace(*form_, TPictureLayout::Window(size.Scale), size.DeviceWidth, size.DeviceHeight,
                   TShmBuffers::kPacking, form_->Color);
  shown_ = size;
  resized_ = true;
  // Only a new size paints everything.
  loop_->Repaint();
}

std::string TWaylandApplication::Fatal() const {
  std::string fatal = connection_.Failure();
  if (fatal.empty()) fatal = window_.Failure();
  if (fatal.empty()) fatal = failure_;
  return fatal;
}

void TWaylandApplication::WaitAndDispatch(std::optional<TClockTime> until) {
  const TFdWake wake = connection_.WaitAndDispatch(until);
  if (const std::string fatal = Fatal(); !fatal.empty()) {
    loop_->Fail(fatal);
    return;
  }
  if (wake == TFdWake::Signal || connection_.Interrupted() || window_.TakeCloseRequest()) {
    loop_->Quit(0);
    return;
  }
  if (connection_.SeatRemoved()) {
    pointer_->Detach();
    connection_.DropSeat();
  }
  FollowSeat();
  FollowSize();
  // A frame that found every buffer held is shown whole once one is free.
  if (buffers_.TakeReleaseAfterRefusal()) loop_->Repaint();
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
  if (resized_) {
    window_.Resize(*shown_);
    resized_ = false;
  }
  if (buffers_.Show(form, *picture_, damage, window_.Surface())) return TOutcome::Ok();
  if (std::string fatal = Fatal(); !fatal.empty()) return TOutcome::Failed(std::move(fatal));
  return TOutcome::Failed("the compositor holds every buffer");
}

}  // namespace velmira
