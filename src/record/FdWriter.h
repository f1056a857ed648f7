// SPDX-License-Identifier: MIT
// FdWriter.h: every byte of an image file onto a descriptor with write(2), for libraries that
// take a write function: no FILE* to be opened (or to fail to open) on the descriptor, and the
// system's own reason when a write fails. A stoppable writer waits for room through the POSIX
// programs' one wait, so SIGINT or SIGTERM ends a write that would block (a full pipe) at once,
// whenever it comes.
#pragma once

#include <cstddef>
#include <string>

#include "RecordError.h"

namespace velmira {

class TFdWriter {
 public:
  // Writes to `fd`, which it leaves open. `subject` names it in errors (TRecordError::Quoted or
  // kStandardOutput). `stoppable`: SIGINT and SIGTERM are blocked (TQuitSignals), and one that
  // comes fails the write with Stopped() set.
  TFdWriter(int fd, std::string subject, bool stoppable = false);

  // All of `size` bytes, or false with Error() saying why; after a failure every write fails.
  bool Write(const void* data, std::size_t size);
  // From now on writes fail at once: for writing what a library would add when it is abandoned.
  void Abandon();
  bool Failed() const { return errno_ != 0; }
  // A quit signal ended the writing.
  bool Stopped() const { return stopped_; }
  // What went wrong, as the user reads it; `doing` is what the recorder was writing.
  TRecordError Error(const char* doing = "cannot write") const;
  const std::string& Subject() const { return subject_; }

 private:
  int fd_;
  std::string subject_;
  bool stoppable_;
  bool stopped_ = false;
  int errno_ = 0;
};

}  // namespace velmira
