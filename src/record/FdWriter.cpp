// SPDX-License-Identifier: MIT
// FdWriter.cpp: write(2) until every byte is out; EINTR only stops it when asked to stop.
#include "FdWriter.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>

namespace velmira {

TFdWriter::TFdWriter(int fd, std::string subject, const std::atomic<int>* stop)
    : fd_(fd), subject_(std::move(subject)), stop_(stop) {}

namespace {
// A stop signal must never find the writer between its look at the flag and a write that
// blocks. So the signals wait, blocked, while the flag is read, and are let in only by a ppoll
// that sleeps until the descriptor takes more; a write then takes at most PIPE_BUF bytes, which
// a pipe that polls writable always has room for, so it cannot block.
class TQuitBlocked {
 public:
  TQuitBlocked() {
    sigemptyset(&quit_);
    sigaddset(&quit_, SIGINT);
    sigaddset(&quit_, SIGTERM);
    blocked_ = pthread_sigmask(SIG_BLOCK, &quit_, &before_) == 0;
  }
  ~TQuitBlocked() {
    if (blocked_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  TQuitBlocked(const TQuitBlocked&) = delete;
  TQuitBlocked& operator=(const TQuitBlocked&) = delete;
  TQuitBlocked(TQuitBlocked&&) = delete;
  TQuitBlocked& operator=(TQuitBlocked&&) = delete;

  // Sleeps until `fd` can be written, with the signals let in; false when one came.
  bool WaitWritable(int fd) const {
    sigset_t let_in = before_;
    sigdelset(&let_in, SIGINT);
    sigdelset(&let_in, SIGTERM);
    pollfd out{fd, POLLOUT, 0};
    return ::ppoll(&out, 1, nullptr, blocked_ ? &let_in : nullptr) >= 0 || errno != EINTR;
  }

 private:
  sigset_t quit_{};
  sigset_t before_{};
  bool blocked_ = false;
};
}  // namespace

bool TFdWriter::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0 && errno_ == 0) {
    const TQuitBlocked quiet;
    if (stop_ != nullptr && stop_->load() != 0) {
      errno_ = EINTR;
      break;
    }
    if (stop_ != nullptr && !quiet.WaitWritable(fd_)) continue;  // the flag tells why
    const ssize_t written = ::write(fd_, bytes, std::min<std::size_t>(size, PIPE_BUF));
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (written == 0) {
      errno_ = EIO;  // a write that takes nothing and says nothing
    } else if (errno != EINTR) {
      errno_ = errno;
    }
  }
  return errno_ == 0;
}

void TFdWriter::Abandon() {
  if (errno_ == 0) errno_ = ECANCELED;
}

TRecordError TFdWriter::Error(const char* doing) const {
  return TRecordError::System(subject_, doing, errno_);
}

}  // namespace velmira
