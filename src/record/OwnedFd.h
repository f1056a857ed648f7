// SPDX-License-Identifier: MIT
// OwnedFd.h: a file descriptor the recorder opened, closed with the object that owns it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velmira {

class TOwnedFd {
 public:
  TOwnedFd() = default;
  // Takes `fd` (negative: none).
  explicit TOwnedFd(int fd) : fd_(fd) {}
  ~TOwnedFd() { Close(); }
  TOwnedFd(TOwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TOwnedFd& operator=(TOwnedFd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Gives the descriptor up to a caller that closes it (fdopendir).
  int Release() { return std::exchange(fd_, -1); }
  // Closes it, keeping errno as it was: a close that fails says nothing a caller could act on.
  void Close() {
    if (fd_ < 0) return;
    const int saved = errno;
    ::close(fd_);
    errno = saved;
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace velmira
