// SPDX-License-Identifier: MIT
// LayerSurface.cpp: the layer surface's requests, its configure and close, and its frames.
#include "LayerSurface.h"

#include "LayerShellProtocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace velmira {

namespace {
// Anchoring to opposite edges on both axes lets the compositor pick the size. Create sends no size
// of its own, which the layer shell accepts only with such anchors.
constexpr std::uint32_t kEveryEdge =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
constexpr const char* kNamespace = "velmira";
}  // namespace

// A positive `preferred120` wins over `output_scale`, which then plays no part. The fraction
// counts in 120ths, so 180 means 1.5.
TSurfaceSize LayerSizeFor(int width, int height, int output_scale, int preferred120) {
  TSurfaceSize size;
  size.Width = width;
  size.Height = height;
  if (preferred120 > 0) {
    // wp_fractional_scale_v1: the buffer's size is the surface's times the scale, rounded half
    // away from zero.
    size.Viewport = true;
    size.Scale = {preferred120, 120};
    // Adding 60, half the divisor, before the integer division rounds to nearest. A width of 1001
    // at 180 gives (180180 + 60) / 120 = 1502, where the exact value is 1501.5.
    size.DeviceWidth = (width * preferred120 + 60) / 120;
    size.DeviceHeight = (height * preferred120 + 60) / 120;
    return size;
  }
  // An output scale of zero or less counts as 1, so the device size never collapses to nothing.
  const int scale = output_scale > 1 ? output_scale : 1;
  size.Scale = {scale, 1};
  size.BufferScale = scale;
  size.DeviceWidth = width * scale;
  size.DeviceHeight = height * scale;
  return size;
}

// The objects made from the surface go before the surface itself, as the protocols expect. Each
// null check lets this also clean up after a Create that stopped halfway.
TLayerSurface::~TLayerSurface() {
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
}

// On false, whatever was already made stays in the members for the destructor to destroy.
bool TLayerSurface::Create(const TWaylandConnection& connection, zwlr_layer_shell_v1* shell,
                           wl_output* output, TLayer layer) {
  surface_ = wl_compositor_create_surface(connection.Compositor());
  if (surface_ == nullptr) return false;
  const bool overlay = layer == TLayer::Overlay;
  layer_ = zwlr_layer_shell_v1_get_layer_surface(
      shell, surface_, output,
      overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
      kNamespace);
  if (layer_ == nullptr) return false;
  static constexpr zwlr_layer_surface_v1_listener kLayerListener{&TLayerSurface::Configure,
                                                                 &TLayerSurface::Close};
  zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
  zwlr_layer_surface_v1_set_anchor(layer_, kEveryEdge);
  // -1: over the panels too, whatever room they keep for themselves.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      layer_, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                      : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  if (!overlay) {
    // An empty input region: the pointer and touches go through to the desktop.
    wl_region* none = wl_compositor_create_region(connection.Compositor());
    if (none == nullptr) return false;
    wl_surface_set_input_region(surface_, none);
    // The surface copied the region when it was set, so the region can go at once.
    wl_region_destroy(none);
  }
  // Both globals are needed: a fractional buffer size reaches the surface's logical size only
  // through a viewport.
  if (connection.Viewporter() != nullptr && connection.FractionalScales() != nullptr) {
    viewport_ = wp_viewporter_get_viewport(connection.Viewporter(), surface_);
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection.FractionalScales(),
                                                                      surface_);
    if (viewport_ == nullptr || fractional_ == nullptr) return false;
    static constexpr wp_fractional_scale_v1_listener kScaleListener{&TLayerSurface::PreferredScale};
    wp_fractional_scale_v1_add_listener(fractional_, &kScaleListener, this);
  }
  // This first commit carries no buffer. It asks the compositor for the first configure, and the
  // layer shell forbids attaching a buffer before that one is acknowledged.
  wl_surface_commit(surface_);
  return true;
}

// Acknowledges and records the size, but draws nothing. The acknowledgement applies to the
// surface's next commit.
void TLayerSurface::Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                              std::uint32_t width, std::uint32_t height) {
  auto* self = static_cast<TLayerSurface*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  self->width_ = static_cast<int>(width);
  self->height_ = static_cast<int>(height);
}

// Only sets a flag; the protocol objects live on until the destructor.
void TLayerSurface::Close(void* data, zwlr_layer_surface_v1* /*layer*/) {
  static_cast<TLayerSurface*>(data)->closed_ = true;
}

void TLayerSurface::PreferredScale(void* data, wp_fractional_scale_v1* /*scale*/,
                                   std::uint32_t scale120) {
  static_cast<TLayerSurface*>(data)->preferred120_ = static_cast<int>(scale120);
}

// A destination of -1 by -1 unsets the viewport's scaling. Both settings are pending state and
// take effect at the next commit.
void TLayerSurface::Resize(const TSurfaceSize& size) {
  if (viewport_ != nullptr) {
    wp_viewport_set_destination(viewport_, size.Viewport ? size.Width : -1,
                                size.Viewport ? size.Height : -1);
  }
  wl_surface_set_buffer_scale(surface_, size.BufferScale);
}

// At most one callback is outstanding, so repeated calls are harmless. The request belongs to the
// next commit and must precede it.
void TLayerSurface::RequestFrame() {
  if (frame_ != nullptr) return;
  frame_ = wl_surface_frame(surface_);
  static constexpr wl_callback_listener kFrameListener{&TLayerSurface::FrameDone};
  if (frame_ != nullptr) wl_callback_add_listener(frame_, &kFrameListener, this);
}

void TLayerSurface::FrameDone(void* data, wl_callback* callback, std::uint32_t /*time*/) {
  auto* self = static_cast<TLayerSurface*>(data);
  wl_callback_destroy(callback);
  // A frame callback fires once. Clearing the pointer lets RequestFrame ask again and keeps the
  // destructor from destroying it twice.
  self->frame_ = nullptr;
  self->waiting_ = false;
}

}  // namespace velmira
