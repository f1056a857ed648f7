// SPDX-License-Identifier: MIT
// LayerApplication.cpp: the layer shell bound, a field per output, and the one wait for them
// all.
#include "LayerApplication.h"

#include <algorithm>

#include "LayerShellProtocol.h"

namespace velmira {

namespace {
// Version 3 (KWin 5.27) has what the back end uses; 4 (sway 1.7) changes nothing for it.
constexpr std::uint32_t kLayerShellVersion = 3;
}  // namespace

TLayerApplication::~TLayerApplication() {
  fields_.clear();
  if (shell_ != nullptr) zwlr_layer_shell_v1_destroy(shell_);
}

TOutcome TLayerApplication::Connect() {
  std::string error;
  if (!connection_.Open(error)) return TOutcome::Failed(error);
  for (const auto& global : connection_.OtherGlobals()) {
    if (global.Interface == zwlr_layer_shell_v1_interface.name && shell_ == nullptr &&
        global.Version >= kLayerShellVersion) {
      shell_ = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
          connection_.Registry(), global.Name, &zwlr_layer_shell_v1_interface, kLayerShellVersion));
    }
  }
  return TOutcome::Ok();
}

TOutcome TLayerApplication::Show(TMainForm& form, TLiveLoop& loop) {
  loop_ = &loop;
  // SIGINT or SIGTERM came while it connected: the loop's first wait ends it.
  if (connection_.Interrupted()) return TOutcome::Ok();
  if (shell_ == nullptr) {
    return TOutcome::Failed(
        "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1, "
        "version 3)");
  }
  // Its form is shown nowhere, so its timers have nothing to do.
  for (TTimer* timer : form.Timers()) timer->Enabled = false;
  FollowSeat();
  return FollowOutputs();
}

void TLayerApplication::FollowSeat() {
  if (layer_ != TLayer::Overlay) return;
  if (connection_.SeatRemoved()) {
    input_.Detach();
    connection_.DropSeat();
  }
  if (connection_.Seat() != nullptr && !input_.Attached()) input_.Attach(connection_.Seat());
}

TOutcome TLayerApplication::FollowOutputs() {
  const auto& outputs = connection_.Outputs();
  // An output gone, or the compositor took its surface away: its field goes.
  std::erase_if(fields_, [&outputs](const std::unique_ptr<TOutputField>& field) {
    return field->Closed() ||
           std::none_of(outputs.begin(), outputs.end(),
                        [&field](const auto& output) { return output->Name == field->Name(); });
  });
  for (const auto& output : outputs) {
    if (!output->Done) continue;
    const auto field = std::find_if(fields_.begin(), fields_.end(),
                                    [&output](const auto& f) { return f->Name() == output->Name; });
    if (field == fields_.end()) {
      const TWaylandConnection::TLogSection section{connection_};
      fields_.push_back(
          std::make_unique<TOutputField>(connection_, output->Name, output->X, output->Y));
      if (TOutcome made = fields_.back()->Create(shell_, output->Output, layer_); !made.IsOk()) {
        return made;
      }
      continue;
    }
    if (TOutcome followed = (*field)->Follow(output->Scale); !followed.IsOk()) return followed;
  }
  return TOutcome::Ok();
}

void TLayerApplication::WaitAndDispatch(std::optional<TClockTime> until) {
  for (const auto& field : fields_) {
    const auto at = field->WakeAt();
    if (at && (!until || *at < *until)) until = at;
  }
  const TFdWake wake = connection_.WaitAndDispatch(until);
  if (const std::string fatal = connection_.Failure(); !fatal.empty()) {
    loop_->Fail(fatal);
    return;
  }
  if (wake == TFdWake::Signal || connection_.Interrupted() || input_.Ended()) {
    loop_->Quit(0);
    return;
  }
  FollowSeat();
  if (TOutcome followed = FollowOutputs(); !followed.IsOk()) {
    loop_->Fail(followed.Why());
    return;
  }
  // A loop with nothing due does nothing; one whose last frame is still on its way waits for it.
  for (const auto& field : fields_) {
    field->AfterRelease();
    field->Step();
  }
}

}  // namespace velmira
