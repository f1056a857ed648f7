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
}  // namespace

TShmBuffers::~TShmBuffers() {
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

bool TShmBuffers::Make(wl_shm* shm, int width, int height, std::string& error) {
  Free();
  const std::size_t one = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const std::size_t bytes = one * TBufferRing::kCount;
  const int fd = memfd_create("velmira-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    error = std::string{"cannot make the window's picture: "} + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  // Pages are the system's only once drawn: a buffer the compositor never makes wait for costs
  // nothing.
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    error = std::string{"cannot map the window's picture: "} + std::strerror(errno);
    close(fd);
    return false;
  }
  memory_ = memory;
  bytes_ = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  close(fd);  // the compositor has its own descriptor once the request is sent
  if (pool == nullptr) {
    error = "cannot share the window's picture with the compositor";
    return false;
  }
  for (std::size_t i = 0; i < TBufferRing::kCount; ++i) {
    TBuffer& b = buffers_[i];
    b.Owner = this;
    b.Index = i;
    b.Pixels = static_cast<std::uint32_t*>(memory_) + one / 4 * i;
    b.Buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * i), width, height,
                                         width * 4, WL_SHM_FORMAT_XRGB8888);
    if (b.Buffer == nullptr || wl_buffer_add_listener(b.Buffer, &kBufferListener, &b) != 0) {
      error = "cannot share the window's picture with the compositor";
      wl_shm_pool_destroy(pool);
      return false;
    }
  }
  wl_shm_pool_destroy(pool);  // the buffers keep what they need of it
  width_ = width;
  height_ = height;
  ring_ = TBufferRing{width, height};
  refused_ = false;
  return true;
}

void TShmBuffers::Released(void* data, wl_buffer* /*buffer*/) {
  auto* buffer = static_cast<TBuffer*>(data);
  TShmBuffers& owner = *buffer->Owner;
  owner.ring_.Release(buffer->Index);
  if (owner.refused_) {
    owner.refused_ = false;
    owner.released_after_refusal_ = true;
  }
}

bool TShmBuffers::TakeReleaseAfterRefusal() {
  const bool released = released_after_refusal_;
  released_after_refusal_ = false;
  return released;
}

bool TShmBuffers::Show(const TForm& form, TWindowPicture& picture, const TFrameDamage& damage,
                       wl_surface* surface) {
  const auto chosen = ring_.Choose();
  if (!chosen) {
    refused_ = true;
    return false;
  }
  TBuffer& b = buffers_[*chosen];
  const auto boxes = ring_.Draw(*chosen, form, picture, damage, b.Pixels, width_);
  wl_surface_attach(surface, b.Buffer, 0, 0);
  for (const TRect r : boxes) {
    wl_surface_damage_buffer(surface, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  wl_surface_commit(surface);
  return true;
}

}  // namespace velmira
