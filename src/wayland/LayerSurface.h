// SPDX-License-Identifier: MIT
// LayerSurface.h: one output's surface on wlroots' layer shell (zwlr_layer_shell_v1): on the
// overlay layer over everything, taking the keyboard, or on the background layer below the
// windows, taking no input; anchored to every edge so that the compositor gives it the whole
// output. It keeps what the compositor says of it (its size, its preferred fractional scale,
// that it was closed) and whether the frame it last showed was displayed (wl_surface.frame), so
// that the next one is drawn then.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "SurfaceSize.h"
#include "WaylandConnection.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace velmira {

enum class TLayer { Overlay, Background };

// The buffers' size for a layer surface of `width` × `height` of the compositor's pixels on an
// output of `output_scale` (wl_output.scale), or at `preferred120`, the fractional scale in
// 120ths (0 where there is none), through a viewport.
TSurfaceSize LayerSizeFor(int width, int height, int output_scale, int preferred120);

class TLayerSurface {
 public:
  TLayerSurface() = default;
  ~TLayerSurface();
  TLayerSurface(const TLayerSurface&) = delete;
  TLayerSurface& operator=(const TLayerSurface&) = delete;
  TLayerSurface(TLayerSurface&&) = delete;
  TLayerSurface& operator=(TLayerSurface&&) = delete;

  // Makes the surface on `output` and commits it without a buffer, which asks the compositor
  // for its size; false if a proxy could not be made.
  bool Create(const TWaylandConnection& connection, zwlr_layer_shell_v1* shell, wl_output* output,
              TLayer layer);

  wl_surface* Surface() const { return surface_; }
  // Whether the compositor has given it a size (and it was acknowledged).
  bool Configured() const { return width_ > 0 && height_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int PreferredScale120() const { return preferred120_; }
  // The compositor took it away (its output went, say): it is to be destroyed.
  bool Closed() const { return closed_; }

  // Sets the buffers' scale, or the viewport's size, for buffers of `size`; shown from the next
  // commit.
  void Resize(const TSurfaceSize& size);
  // Asks to be told when the next commit is displayed, before that commit; once it is made
  // (Committed), Ready() is false until then.
  void RequestFrame();
  void Committed() { waiting_ = frame_ != nullptr; }
  bool Ready() const { return !waiting_; }

 private:
  static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                        std::uint32_t width, std::uint32_t height);
  static void Close(void* data, zwlr_layer_surface_v1* layer);
  static void PreferredScale(void* data, wp_fractional_scale_v1* scale, std::uint32_t scale120);
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);

  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  wl_callback* frame_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int preferred120_ = 0;
  bool closed_ = false;
  bool waiting_ = false;  // for the frame callback of a commit made
};

}  // namespace velmira
