// SPDX-License-Identifier: MIT
// FdWriter.cpp: write(2) until every byte is out, each piece after the wait says there is room.
#include "FdWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "FdWait.h"

namespace velmira {

TFdWriter::TFdWriter(int fd, std::string subject, bool stoppable)
    : fd_(fd), subject_(std::move(subject)), stoppable_(stoppable) {}

// The signals stay blocked but in the wait, so none can come between a look at them and a write
// that blocks. A piece of at most PIPE_BUF bytes, which a pipe that polls writable always has
// room for, cannot block.
bool TFdWriter::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0 && errno_ == 0) {
    if (stoppable_ && WaitForFd(fd_, std::nullopt, TFdReady::Writable) == TFdWake::Signal) {
      stopped_ = true;
      errno_ = EINTR;
      break;
    }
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
