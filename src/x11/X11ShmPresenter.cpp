// SPDX-License-Identifier: MIT
// X11ShmPresenter.cpp: MIT-SHM pixmap, tiled fills, and why no round trip is needed.
//
// Presenting waits for nothing from the server. The segment is written for frame k before
// frame k's fill is sent, and the server runs requests in order, so a fill never reads a pixel
// older than its own frame. If the server lags, a fill may read a newer value than its frame
// had (we have already written the next frame): that is the value the pixel is about to have
// anyway. A fill read while we write can mix two frames for one frame's time, and the next
// frame's fill, sent after its writes, covers every pixel that changed. So no torn or stale
// pixel outlives the frame after it.
#include "X11ShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DamageTiles.h"

namespace velmira {

namespace {

// The reply or error XCB hands over, freed with the object.
template <class T>
struct TReply {
  T* p = nullptr;
  explicit TReply(T* reply) : p(reply) {}
  ~TReply() { std::free(p); }
  TReply(const TReply&) = delete;
  TReply& operator=(const TReply&) = delete;
  TReply(TReply&&) = delete;
  TReply& operator=(TReply&&) = delete;
};

bool Succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  const TReply<xcb_generic_error_t> error{xcb_request_check(c, cookie)};
  return error.p == nullptr;
}

}  // namespace

TResult<std::unique_ptr<TX11ShmPresenter>> TX11ShmPresenter::Create(xcb_connection_t* c,
                                                                    const TX11Target& target) {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || shm->present == 0) {
    return TOutcome::Failed("the X server has no MIT-SHM");
  }
  const TReply<xcb_shm_query_version_reply_t> version{
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)};
  if (version.p == nullptr || version.p->shared_pixmaps == 0 ||
      version.p->pixmap_format != XCB_IMAGE_FORMAT_Z_PIXMAP) {
    return TOutcome::Failed("the X server's MIT-SHM makes no shared pixmaps");
  }

  const std::size_t bytes =
      target.Format->RowBytes(target.Width) * static_cast<std::size_t>(target.Height);
  // Our own picture, when the server's pixels are not ours, taken before anything is shared:
  // when memory runs out, nothing is left to give back.
  std::vector<std::uint32_t> own;
  if (!target.Format->Direct()) {
    own.resize(static_cast<std::size_t>(target.Width) * static_cast<std::size_t>(target.Height));
  }
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) {
    return TOutcome::Failed(std::string{"cannot make shared memory: "} + std::strerror(errno));
  }
  void* memory = ::shmat(id, nullptr, 0);
  void* const failed = reinterpret_cast<void*>(-1);  // NOLINT(performance-no-int-to-ptr): shmat's
  const int attach_errno = errno;
  const std::uint32_t segment = xcb_generate_id(c);
  // A server on another machine cannot attach: that is the round trip that tells.
  const bool attached =
      memory != failed &&
      Succeeded(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
  // Marked for removal at once: it goes when both sides have detached, even after a crash.
  ::shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    if (memory != failed) ::shmdt(memory);
    return TOutcome::Failed(memory == failed ? std::string{"cannot map shared memory: "} +
                                                   std::strerror(attach_errno)
                                             : std::string{"the X server cannot share our memory"});
  }
  const std::uint32_t pixmap = xcb_generate_id(c);
  const std::uint32_t gc = xcb_generate_id(c);
  const std::uint32_t gc_values[] = {XCB_FILL_STYLE_TILED, pixmap, 0};
  const bool ready =
      Succeeded(c, xcb_shm_create_pixmap_checked(
                       c, pixmap, target.Drawable, static_cast<std::uint16_t>(target.Width),
                       static_cast<std::uint16_t>(target.Height), target.Depth, segment, 0)) &&
      Succeeded(c, xcb_create_gc_checked(
                       c, gc, target.Drawable,
                       XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_GRAPHICS_EXPOSURES, gc_values));
  if (!ready) {
    xcb_free_pixmap(c, pixmap);
    xcb_shm_detach(c, segment);
    xcb_flush(c);
    ::shmdt(memory);
    return TOutcome::Failed("the X server refused a shared pixmap");
  }
  return std::unique_ptr<TX11ShmPresenter>{new TX11ShmPresenter{
      c, target, static_cast<std::uint8_t*>(memory), std::move(own), segment, pixmap, gc}};
}

TX11ShmPresenter::TX11ShmPresenter(xcb_connection_t* connection, const TX11Target& target,
                                   std::uint8_t* shared, std::vector<std::uint32_t> own,
                                   std::uint32_t segment, std::uint32_t pixmap, std::uint32_t gc)
    : connection_(connection),
      target_(target),
      shared_(shared),
      own_(std::move(own)),
      // The segment itself holds our 32-bit pixels, page-aligned as shmat maps it.
      pixels_(target.Format->Direct() ? reinterpret_cast<std::uint32_t*>(shared) : own_.data()),
      segment_(segment),
      pixmap_(pixmap),
      gc_(gc) {
  // A box at most for each tile of the picture.
  const auto tiles = [](int length) {
    return static_cast<std::size_t>((length + TDamageTiles::kTileSize - 1) /
                                    TDamageTiles::kTileSize);
  };
  rects_.reserve(tiles(target.Width) * tiles(target.Height));
}

TX11ShmPresenter::~TX11ShmPresenter() {
  // The server keeps its own mapping until it has taken the detach, or the connection closed.
  ::shmdt(shared_);
}

void TX11ShmPresenter::FreeOnServer() {
  xcb_free_gc(connection_, gc_);
  xcb_free_pixmap(connection_, pixmap_);
  xcb_shm_detach(connection_, segment_);
}

void TX11ShmPresenter::Show(std::span<const TRect> boxes) {
  // The tile repeats beyond the pixmap: only the picture's own part is filled.
  rects_.clear();
  for (const TRect a : boxes) {
    const int left = std::max(a.Left, 0);
    const int top = std::max(a.Top, 0);
    const int right = std::min(a.Right, target_.Width);
    const int bottom = std::min(a.Bottom, target_.Height);
    if (left >= right || top >= bottom) continue;
    rects_.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(right - left),
                      static_cast<std::uint16_t>(bottom - top)});
  }
  if (rects_.empty()) return;
  if (!target_.Format->Direct()) Convert(rects_);
  xcb_poly_fill_rectangle(connection_, target_.Drawable, gc_,
                          static_cast<std::uint32_t>(rects_.size()), rects_.data());
}

void TX11ShmPresenter::Convert(std::span<const xcb_rectangle_t> boxes) {
  const TX11PixelFormat& format = *target_.Format;
  const std::size_t row_bytes = format.RowBytes(target_.Width);
  const auto bytes = static_cast<std::size_t>(format.BytesPerPixel());
  for (const xcb_rectangle_t& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const auto row = static_cast<std::size_t>(y);
      format.Write(own_.data() + row * static_cast<std::size_t>(target_.Width) + box.x, box.width,
                   shared_ + row * row_bytes + static_cast<std::size_t>(box.x) * bytes);
    }
  }
}

}  // namespace velmira
