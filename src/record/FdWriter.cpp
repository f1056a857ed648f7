// SPDX-License-Identifier: MIT
// FdWriter.cpp: write(2) until every byte is out; EINTR only stops it when asked to stop.
#include "FdWriter.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velmira {

TFdWriter::TFdWriter(int fd, std::string subject, const std::atomic<int>* stop)
    : fd_(fd), subject_(std::move(subject)), stop_(stop) {}

bool TFdWriter::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0 && errno_ == 0) {
    if (stop_ != nullptr && stop_->load() != 0) {
      errno_ = EINTR;
      break;
    }
    const ssize_t written = ::write(fd_, bytes, size);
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
