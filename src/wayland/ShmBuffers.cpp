// SPDX-License-Identifier: MIT
// ShmBuffers.cpp: one memfd, its buffers, and what the ring says of each.
#include "ShmBuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmira {

namespace {
constexpr wl_buffer_listener kBufferListener{&TShmBuffers::Released};
constexpr wl_callback_listener kFrameListener{&TShmBuffers::FrameDone};
}  // namespace

TShmBuffers::~TShmBuffers() {
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  Free();
}

void TShmBuffers::Free() {
  // A buffer the compositor still shows stays on the surface until the next is attached.
  for (TBuffer& b : buffers_) {
    if (b.Buffer != nullptr) wl_buffer_destroy(b.Buffer);
    b = TBuffer{};
  }
  if (memory_ != nullptr) munmap(memory_, bytes_);
  memory_ = nullptr;
  width_ = 0;
  height_ = 0;
}

TOutcome TShmBuffers::Make(wl_shm* shm, int width, int height) {
  Free();
  const std::size_t one = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const std::size_t bytes = one * TBufferRing::kCount;
  const int fd = memfd_create("velmira-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    TOutcome failed =
        TOutcome::Failed(std::string{"cannot make the window's picture: "} + std::strerror(errno));
    if (fd >= 0) close(fd);
    return failed;
  }
  // Pages are the system's only once drawn: a buffer the compositor never makes wait for costs
  // nothing.
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    TOutcome failed =
        TOutcome::Failed(std::string{"cannot map the window's picture: "} + std::strerror(errno));
    close(fd);
    return failed;
  }
  memory_ = memory;
  bytes_ = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  close(fd);  // the compositor has its own descriptor once the request is sent
  if (pool == nullptr) {
    return TOutcome::Failed("cannot share the window's picture with the compositor");
  }
  for (std::size_t i = 0; i < TBufferRing::kCount; ++i) {
    TBuffer& b = buffers_[i];
    b.Owner = this;
    b.Index = i;
    b.Pixels = static_cast<std::uint32_t*>(memory_) + one / 4 * i;
    b.Buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * i), width, height,
                                         width * 4, WL_SHM_FORMAT_XRGB8888);
    if (b.Buffer == nullptr || wl_buffer_add_listener(b.Buffer, &kBufferListener, &b) != 0) {
      wl_shm_pool_destroy(pool);
      return TOutcome::Failed("cannot share the window's picture with the compositor");
    }
  }
  wl_shm_pool_destroy(pool);  // the buffers keep what they need of it
  width_ = width;
  height_ = height;
  ring_ = TBufferRing{width, height};
  return TOutcome::Ok();
}

void TShmBuffers::Released(void* data, wl_buffer* /*buffer*/) {
  auto* buffer = static_cast<TBuffer*>(data);
  buffer->Owner->ring_.Release(buffer->Index);
}

void TShmBuffers::FrameDone(void* data, wl_callback* callback, std::uint32_t /*time*/) {
  auto* self = static_cast<TShmBuffers*>(data);
  wl_callback_destroy(callback);
  if (self->frame_ == callback) self->frame_ = nullptr;
}

bool TShmBuffers::Show(const TForm& form, TWindowPicture& picture, const TFrameDamage& damage,
                       wl_surface* surface, bool at_once) {
  const auto chosen = ring_.Choose();
  if (!chosen || (frame_ != nullptr && !at_once)) {
    ring_.Hold(form, picture, damage);
    return false;
  }
  TBuffer& b = buffers_[*chosen];
  Commit(*chosen, ring_.Draw(*chosen, form, picture, damage, b.Pixels, width_), surface);
  return true;
}

bool TShmBuffers::ShowHeld(const TForm& form, TWindowPicture& picture, wl_surface* surface) {
  if (!ring_.Holding() || frame_ != nullptr) return false;
  const auto chosen = ring_.Choose();
  if (!chosen) return false;
  TBuffer& b = buffers_[*chosen];
  Commit(*chosen, ring_.DrawHeld(*chosen, form, picture, b.Pixels, width_), surface);
  return true;
}

void TShmBuffers::Commit(std::size_t i, std::span<const TRect> damage, wl_surface* surface) {
  wl_surface_attach(surface, buffers_[i].Buffer, 0, 0);
  for (const TRect r : damage) {
    wl_surface_damage_buffer(surface, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  // The next frame waits for this callback: the compositor sends it when it would show one.
  if (pacing_ == TPacing::FrameCallback) {
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    frame_ = wl_surface_frame(surface);
    if (frame_ != nullptr) wl_callback_add_listener(frame_, &kFrameListener, this);
  }
  wl_surface_commit(surface);
}

}  // namespace velmira
