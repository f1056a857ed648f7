// SPDX-License-Identifier: MIT
// OutputField.h: the star field on one output, on a layer surface of its own: a live
// application of its own (its form, its seed from the output's place, its loop), its buffers at
// the output's scale, the field alone placed as a screen saver places it (the largest whole
// scale that fits, centred on black). The layer back end's wait is its wait too: the back end
// steps its loop only once the frame it last showed was displayed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "LayerSurface.h"
#include "LiveApplication.h"
#include "ShmBuffers.h"
#include "WaylandConnection.h"
#include "WindowPicture.h"

namespace velmira {

class TOutputField final : public TLiveBackEnd {
 public:
  // The field for the output announced as global `name` at (x, y) of the compositor's space.
  TOutputField(const TWaylandConnection& connection, std::uint32_t name, int x, int y);
  ~TOutputField() override;
  TOutputField(const TOutputField&) = delete;
  TOutputField& operator=(const TOutputField&) = delete;
  TOutputField(TOutputField&&) = delete;
  TOutputField& operator=(TOutputField&&) = delete;

  // Makes its surface on `output`.
  TOutcome Create(zwlr_layer_shell_v1* shell, wl_output* output, TLayer layer);
  std::uint32_t Name() const { return name_; }
  const TLayerSurface& Surface() const { return surface_; }
  bool Closed() const { return surface_.Closed(); }
  // What its buffers measure, once the compositor gave the surface a size.
  std::optional<TSurfaceSize> Shown() const { return shown_; }

  // After events: buffers (and, the first time, the form and its loop) for the size and scale
  // the surface has now, when they changed; `output_scale` is its output's wl_output.scale.
  TOutcome Follow(int output_scale);
  // When its loop would wake; nothing while a frame is on its way or before it started.
  std::optional<TClockTime> WakeAt() const;
  // Runs what is due of its loop, once the last frame was displayed.
  void Step();
  // A buffer the compositor held was released after a frame found all of them held.
  void AfterRelease();

  // TLiveBackEnd.
  TOutcome Connect() override { return TOutcome::Ok(); }
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  std::uint64_t SeedSalt() const override;
  // No wait of its own: the layer back end's wait is this loop's too, and steps it.
  TOutcome ShowCaption(const std::string& /*caption*/) override { return TOutcome::Ok(); }
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;

 private:
  const TWaylandConnection& connection_;
  std::uint32_t name_;
  int x_;
  int y_;
  TLayerSurface surface_;
  TShmBuffers buffers_;
  std::optional<TWindowPicture> picture_;
  std::optional<TSurfaceSize> shown_;
  bool resized_ = false;  // the next frame goes into buffers of a new size
  TForm* form_ = nullptr;
  TLiveLoop* loop_ = nullptr;
  std::optional<TLiveApplication> application_;  // last: it goes first
};

}  // namespace velmira
