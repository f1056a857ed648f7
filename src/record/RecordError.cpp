// SPDX-License-Identifier: MIT
// RecordError.cpp: each kind of failure in the words the user reads.
#include "RecordError.h"

#include <cstring>
#include <utility>

#include "ShellQuote.h"

namespace velmira {

// Builds a failure through static factories and later turns it into the user's line and the exit
// code. The factories fill the same four fields, so what doing_ and errno_ hold depends on kind_,
// and Message and ExitCode switch on the kind before they read either. A new kind needs its own
// case in Message, and one in ExitCode unless 1 suits it.
TRecordError::TRecordError(TKind kind, std::string subject, std::string doing, int error)
    : kind_(kind), subject_(std::move(subject)), doing_(std::move(doing)), errno_(error) {}

TRecordError TRecordError::System(std::string subject, const char* doing, int error) {
  return {TKind::System, std::move(subject), doing, error};
}

TRecordError TRecordError::Library(std::string subject, std::string said) {
  return {TKind::Library, std::move(subject), std::move(said), 0};
}

TRecordError TRecordError::Of(TKind kind, std::string subject) {
  return {kind, std::move(subject), {}, 0};
}

TRecordError TRecordError::Stopped(int signal) {
  // The signal travels in the errno slot; Message must not pass it to strerror, and ExitCode adds
  // it to 128.
  return {TKind::Stopped, {}, {}, signal};
}

TRecordError TRecordError::Unflushed(std::string subject, int error) {
  return {TKind::Unflushed, std::move(subject), {}, error};
}

TRecordError TRecordError::OldKept(std::string subject, std::string left_as, int error) {
  return {TKind::OldKept, std::move(subject), std::move(left_as), error};
}

std::string TRecordError::Quoted(const std::string& path) {
  return ShellQuoted(path);
}

std::string TRecordError::Message() const {
  // Without a default, a compiler that checks switches over enums can point out a kind that has no
  // words here.
  switch (kind_) {
    case TKind::System:
      // With EBADF on standard output: "standard output: cannot write: Bad file descriptor".
      return subject_ + ": " + doing_ + ": " + std::strerror(errno_);
    case TKind::Library:
      return subject_ + ": " + doing_;
    case TKind::Exists:
      return subject_ + " exists; --force replaces it";
    case TKind::Appeared:
      return subject_ + " appeared while recording; it is kept";
    case TKind::IsDirectory:
      return subject_ + " is a directory";
    case TKind::NotDirectory:
      return subject_ + " exists and is not a directory";
    case TKind::Link:
      return subject_ + " is a symbolic link; name the directory itself";
    case TKind::Terminal:
      return "will not write a GIF to a terminal; redirect standard output or name a file "
             "(try --help)";
    case TKind::Stopped:
      return "interrupted";
    case TKind::NotFrames:
      return subject_ + " holds other files than frames; name a new or empty directory";
    case TKind::Unflushed:
      return subject_ +
             ": complete and in place, but cannot flush its folder: " + std::strerror(errno_) +
             "; run sync before trusting it to a power cut";
    case TKind::OldKept:
      // Here doing_ is the name the old frames were left under, not an action.
      return subject_ + ": complete and in place, but the frames it replaced are left in " +
             doing_ + ": " + std::strerror(errno_);
  }
  return {};
}

int TRecordError::ExitCode() const {
  switch (kind_) {
    case TKind::Terminal:
      return 2;
    case TKind::Stopped:
      // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143, as a shell reports them.
      return 128 + errno_;
    case TKind::Unflushed:
    case TKind::OldKept:
      return 3;
    default:
      return 1;
  }
}

}  // namespace velmira
