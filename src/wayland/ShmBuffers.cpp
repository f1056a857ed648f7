// SPDX-License-Identifier: MIT
// ShmBuffers.cpp: one memfd, three buffers, release tracking and the damage of each.
#include "ShmBuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "WindowPicture.h"

namespace velmira {

namespace {
constexpr wl_buffer_listener kBufferListener{&TShmBuffers::Released};
// A buffer unused for longer than this many frames of stars is redrawn whole instead.
constexpr std::size_t kStaleCapacity = 2 * TBitmap::kDamageCapacity;
}  // namespace

TShmBuffers::~TShmBuffers() {
  for (TBuffer& b : buffers_) {
    if (b.Buffer != nullptr) wl_buffer_destroy(b.Buffer);
  }
  if (memory_ != nullptr) munmap(memory_, bytes_);
}

bool TShmBuffers::Create(wl_shm* shm, const TForm& form, std::string& error) {
  width_ = form.ClientWidth;
  height_ = form.ClientHeight;
  const std::size_t one = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  bytes_ = one * kCount;
  const int fd = memfd_create("velmira-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
    error = std::string{"cannot make the window's picture: "} + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    error = std::string{"cannot map the window's picture: "} + std::strerror(errno);
    close(fd);
    return false;
  }
  memory_ = memory;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes_));
  close(fd);  // the compositor has its own descriptor once the request is sent
  if (pool == nullptr) {
    error = "cannot share the window's picture with the compositor";
    return false;
  }
  const auto images = form.Images().size();
  for (int i = 0; i < kCount; ++i) {
    TBuffer& b = buffers_[static_cast<std::size_t>(i)];
    b.Owner = this;
    b.Pixels = static_cast<std::uint32_t*>(memory_) + one / 4 * static_cast<std::size_t>(i);
    b.Buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one) * i, width_, height_,
                                         width_ * 4, WL_SHM_FORMAT_XRGB8888);
    if (b.Buffer == nullptr || wl_buffer_add_listener(b.Buffer, &kBufferListener, &b) != 0) {
      error = "cannot share the window's picture with the compositor";
      wl_shm_pool_destroy(pool);
      return false;
    }
    b.Stale.resize(images);
    for (auto& s : b.Stale) s.reserve(kStaleCapacity);
  }
  wl_shm_pool_destroy(pool);  // the buffers keep what they need of it
  tiles_ = TDamageTiles{width_, height_};
  return true;
}

void TShmBuffers::Released(void* data, wl_buffer* /*buffer*/) {
  static_cast<TBuffer*>(data)->Busy = false;
}

void TShmBuffers::Note(const TForm& form, const TFrameDamage& damage) {
  if (damage.Everything()) {
    for (TBuffer& b : buffers_) b.WhollyStale = true;
    unshown_whole_ = true;
    return;
  }
  const auto images = form.Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto pixels = damage.Pixels(i);
    if (pixels.empty()) continue;
    for (TBuffer& b : buffers_) {
      if (b.WhollyStale) continue;
      std::vector<TPixelPos>& stale = b.Stale[i];
      if (stale.size() + pixels.size() > stale.capacity()) {
        b.WhollyStale = true;
        continue;
      }
      stale.insert(stale.end(), pixels.begin(), pixels.end());
    }
    const TImage& image = *images[i];
    for (const TPixelPos p : pixels) {
      tiles_.Add({static_cast<std::int16_t>(image.Left + p.X),
                  static_cast<std::int16_t>(image.Top + p.Y)});
    }
    unshown_ = true;
  }
}

void TShmBuffers::Refresh(const TForm& form, TBuffer& buffer) const {
  if (buffer.WhollyStale) {
    PaintWindow(form, form.Color, kPacking, buffer.Pixels, width_, height_, width_);
  } else {
    const auto images = form.Images();
    for (std::size_t i = 0; i < images.size(); ++i) {
      const TImage& image = *images[i];
      const TBitmap* picture = image.Picture();
      if (picture == nullptr) continue;
      const std::ptrdiff_t stride = width_;
      std::uint32_t* origin = buffer.Pixels + image.Top * stride + image.Left;
      for (const TPixelPos p : buffer.Stale[i]) {
        origin[p.Y * stride + p.X] = kPacking.Pack(picture->Pixel(p.X, p.Y));
      }
    }
  }
  buffer.WhollyStale = false;
  for (auto& s : buffer.Stale) s.clear();
}

bool TShmBuffers::Show(const TForm& form, wl_surface* surface) {
  if (!Unshown()) return true;
  TBuffer* free = nullptr;
  for (TBuffer& b : buffers_) {
    if (!b.Busy) {
      free = &b;
      break;
    }
  }
  if (free == nullptr) return false;
  Refresh(form, *free);
  wl_surface_attach(surface, free->Buffer, 0, 0);
  if (unshown_whole_) {
    wl_surface_damage_buffer(surface, 0, 0, width_, height_);
  } else {
    for (const TRect r : tiles_.Rects()) {
      wl_surface_damage_buffer(surface, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
  }
  wl_surface_commit(surface);
  free->Busy = true;
  tiles_.Clear();
  unshown_whole_ = false;
  unshown_ = false;
  return true;
}

}  // namespace velmira
