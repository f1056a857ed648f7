// SPDX-License-Identifier: MIT
// LayerApplication.h: the live back end for the screen saver and the live background on
// Wayland, on wlroots' layer shell: a surface on every output (the overlay layer, taking the
// keyboard, the pointer hidden; or the background layer, taking no input), each a star field of
// its own (TOutputField). Outputs that come get a field, outputs that go lose theirs. The
// application's own form is shown nowhere: its loop only waits, and each wait steps the fields
// whose last frame was displayed. The saver ends with code 0 on a key, a button, a touch or a
// pointer moved (TSaverInput); both end with code 0 on SIGINT or SIGTERM.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LayerSurface.h"
#include "LiveApplication.h"
#include "OutputField.h"
#include "SaverInput.h"
#include "WaylandConnection.h"

struct zwlr_layer_shell_v1;

namespace velmira {

class TLayerApplication final : public TLiveBackEnd, public TLiveWait {
 public:
  explicit TLayerApplication(TLayer layer) : layer_(layer) {}
  ~TLayerApplication() override;
  TLayerApplication(const TLayerApplication&) = delete;
  TLayerApplication& operator=(const TLayerApplication&) = delete;
  TLayerApplication(TLayerApplication&&) = delete;
  TLayerApplication& operator=(TLayerApplication&&) = delete;

  // A compositor without the layer shell is reached, but refused: Show says so.
  TOutcome Connect() override;
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  // The application's own form is shown nowhere.
  TOutcome ShowCaption(const std::string& /*caption*/) override { return TOutcome::Ok(); }
  TOutcome Present(const TForm& /*form*/, const TFrameDamage& /*damage*/) override {
    return TOutcome::Ok();
  }

  const std::vector<std::unique_ptr<TOutputField>>& Fields() const { return fields_; }

 private:
  // A field for every output that has none, none for an output that went; each brought up to
  // its surface's size and its output's scale.
  TOutcome FollowOutputs();
  void FollowSeat();

  TLayer layer_;
  TWaylandConnection connection_;
  zwlr_layer_shell_v1* shell_ = nullptr;
  TSaverInput input_;
  TLiveLoop* loop_ = nullptr;
  std::vector<std::unique_ptr<TOutputField>> fields_;  // they go before the shell and connection
};

}  // namespace velmira
