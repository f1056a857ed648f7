// SPDX-License-Identifier: MIT
// X11ShmPresenter.cpp: MIT-SHM pixmap, tiled fills, and why no round trip is needed.
//
// Nothing here waits for the server. The segment is written for frame k before frame k's fill
// is sent, and the server runs requests in order, so a fill never reads a pixel older than its
// own frame. If the server lags, a fill may read a newer value than its frame had (we have
// already written the next frame): that is the value the pixel is about to have anyway. A fill
// read while we write can mix two frames for one frame's time, and the next frame's fill, sent
// after its writes, covers every pixel that changed. So no torn or stale pixel outlives the
// frame after it.
#include "X11ShmPresenter.h"

#include <X11/Xlib-xcb.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstdlib>

#include "WindowPicture.h"

namespace velmira {

namespace {

// Frees a reply or an error from xcb.
struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freer>;

const xcb_visualtype_t* FindVisual(xcb_connection_t* c, xcb_visualid_t id, std::uint8_t& depth) {
  for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem != 0;
       xcb_screen_next(&screen)) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem != 0; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem != 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == id) {
          depth = d.data->depth;
          return v.data;
        }
      }
    }
  }
  return nullptr;
}

bool ThirtyTwoBitsPerPixel(xcb_connection_t* c, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f)) {
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
  }
  return false;
}

bool Succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  return Reply<xcb_generic_error_t>{xcb_request_check(c, cookie)} == nullptr;
}

}  // namespace

std::unique_ptr<TX11ShmPresenter> TX11ShmPresenter::Create(_XDisplay* display, unsigned long window,
                                                           const TForm& form) {
  xcb_connection_t* c = XGetXCBConnection(display);
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || shm->present == 0) return nullptr;

  // The window's visual says where red, green and blue go in a pixel.
  const Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
      c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr)};
  if (!attributes) return nullptr;
  std::uint8_t depth = 0;
  const xcb_visualtype_t* visual = FindVisual(c, attributes->visual, depth);
  // SDL gives a DirectColor window an identity colormap, so its pixels read as TrueColor.
  if (visual == nullptr ||
      (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
       visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
      !TPixelPacking::Fits(visual->red_mask, visual->green_mask, visual->blue_mask) ||
      !ThirtyTwoBitsPerPixel(c, depth)) {
    return nullptr;
  }

  const int width = form.ClientWidth;
  const int height = form.ClientHeight;
  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = ::shmat(id, nullptr, 0);
  void* const failed = reinterpret_cast<void*>(-1);  // NOLINT(performance-no-int-to-ptr): shmat's
  const std::uint32_t segment = xcb_generate_id(c);
  // A server on another machine cannot attach: that is the round trip that tells.
  const bool attached =
      memory != failed &&
      Succeeded(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
  // Marked for removal at once: it goes when both sides have detached, even after a crash.
  ::shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    if (memory != failed) ::shmdt(memory);
    return nullptr;
  }
  const std::uint32_t pixmap = xcb_generate_id(c);
  const std::uint32_t gc = xcb_generate_id(c);
  const auto w = static_cast<xcb_window_t>(window);
  const std::uint32_t gc_values[] = {XCB_FILL_STYLE_TILED, pixmap, 0};
  const bool ready =
      Succeeded(c, xcb_shm_create_pixmap_checked(c, pixmap, w, static_cast<std::uint16_t>(width),
                                                 static_cast<std::uint16_t>(height), depth, segment,
                                                 0)) &&
      Succeeded(
          c, xcb_create_gc_checked(
                 c, gc, w, XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_GRAPHICS_EXPOSURES, gc_values));
  if (!ready) {
    xcb_free_pixmap(c, pixmap);
    xcb_shm_detach(c, segment);
    xcb_flush(c);
    ::shmdt(memory);
    return nullptr;
  }
  return std::unique_ptr<TX11ShmPresenter>{
      new TX11ShmPresenter{display, c, w, width, height,
                           TPixelPacking{visual->red_mask, visual->green_mask, visual->blue_mask},
                           static_cast<std::uint32_t*>(memory), segment, pixmap, gc}};
}

TX11ShmPresenter::TX11ShmPresenter(_XDisplay* display, xcb_connection_t* connection,
                                   xcb_window_t window, int width, int height,
                                   TPixelPacking packing, std::uint32_t* pixels,
                                   std::uint32_t segment, std::uint32_t pixmap, std::uint32_t gc)
    : display_(display),
      connection_(connection),
      window_(window),
      width_(width),
      height_(height),
      packing_(packing),
      pixels_(pixels),
      segment_(segment),
      pixmap_(pixmap),
      gc_(gc) {
  rects_.reserve(4096);
}

TX11ShmPresenter::~TX11ShmPresenter() {
  xcb_free_gc(connection_, gc_);
  xcb_free_pixmap(connection_, pixmap_);
  xcb_shm_detach(connection_, segment_);
  xcb_flush(connection_);
  // The server keeps its own mapping until it has taken the detach.
  ::shmdt(pixels_);
}

bool TX11ShmPresenter::Present(const TForm& form, bool everything) {
  rects_.clear();
  for (TImage* image : form.Images()) {
    TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;
    if (picture->WhollyDamaged()) everything = true;
    if (everything) break;
    for (const TPixelPos p : picture->DamagedPixels()) {
      const int x = image->Left + p.X;
      const int y = image->Top + p.Y;
      At(x, y) = packing_.Pack(picture->Pixel(p.X, p.Y));
      rects_.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1});
    }
    picture->ClearDamage();
  }
  if (everything) {
    PaintWindow(form, form.Color, packing_, pixels_, width_, height_, width_);
    for (TImage* image : form.Images()) {
      if (TBitmap* picture = image->Picture()) picture->ClearDamage();
    }
    rects_.assign(1,
                  {0, 0, static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_)});
  }
  if (rects_.empty()) return true;
  xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<std::uint32_t>(rects_.size()),
                          rects_.data());
  if (xcb_flush(connection_) > 0) return true;
  // The connection is gone: through Xlib, which reports a lost display and ends the program.
  XNoOp(display_);
  XFlush(display_);
  return false;
}

}  // namespace velmira
