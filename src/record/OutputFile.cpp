// SPDX-License-Identifier: MIT
// OutputFile.cpp: O_TMPFILE and linkat, or O_EXCL | O_NOFOLLOW and a rename that replaces
// nothing; fsync before a name is given and after.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "FolderNames.h"
#include "QuitSignals.h"

namespace velmira {

namespace {

constexpr int kNameAttempts = 64;

// Links the unnamed file `fd` as `name` in `directory`; fails with EEXIST if that name exists.
int LinkUnnamed(int fd, int directory, const char* name) {
  if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  // Without CAP_DAC_READ_SEARCH, through the descriptor's entry in /proc.
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path.data(), directory, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

TOutputFile::TOutputFile(int directory, std::string name, std::string shown, TKind kind)
    : directory_(directory), name_(std::move(name)), shown_(std::move(shown)), kind_(kind) {}

TRecordResult<std::unique_ptr<TOutputFile>> TOutputFile::Make(int directory, std::string name,
                                                              std::string shown, TKind kind) {
  std::unique_ptr<TOutputFile> file{
      new TOutputFile(directory, std::move(name), std::move(shown), kind)};
  if (kind == TKind::Unnamed) {
    file->fd_ = TOwnedFd{::openat(directory, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666)};
    if (file->fd_.IsOpen()) return file;
    // Refused by the file system (or the kernel): fall back to a random name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      return TRecordError::System(file->shown_, "cannot create", errno);
    }
    file->kind_ = TKind::RandomName;
  }
  if (TRecordOutcome made = file->CreateUnderRandomName(); !made.IsOk()) return made;
  return file;
}

TOutputFile::~TOutputFile() {
  Discard();
}

// Never opens anything that exists: a name planted in the folder is passed over.
TRecordOutcome TOutputFile::CreateUnderRandomName() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName();
    fd_ = TOwnedFd{::openat(directory_, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (fd_.IsOpen()) {
      temporary_ = std::move(name);
      return TRecordOutcome::Ok();
    }
    if (errno != EEXIST) break;
  }
  return TRecordError::System(shown_, "cannot create", errno);
}

void TOutputFile::Discard() {
  fd_.Close();
  if (!temporary_.empty()) ::unlinkat(directory_, temporary_.c_str(), 0);
  temporary_.clear();
}

TRecordOutcome TOutputFile::Publish(bool replace, bool stoppable) {
  if (::fsync(fd_.Get()) != 0) return TRecordError::System(shown_, "cannot write", errno);
  // The last moment to stop: a signal that came while the file was flushed (it waits, blocked)
  // ends the recording with nothing under the name; one that comes later finds it there.
  if (const int signal = stoppable ? TQuitSignals::TakePending() : 0) {
    return TRecordError::Stopped(signal);
  }
  if (kind_ == TKind::Unnamed && !replace) {
    if (TRecordOutcome linked = LinkUnnamedAs(name_.c_str()); !linked.IsOk()) return linked;
  } else {
    // Replacing is a rename, which takes a name to start from.
    if (kind_ == TKind::Unnamed) {
      if (TRecordOutcome named = NameUnnamedAtRandom(); !named.IsOk()) return named;
    }
    if (TRecordOutcome moved = MoveToName(replace); !moved.IsOk()) return moved;
  }
  fd_.Close();
  if (!FlushFolder(directory_)) return TRecordError::Unflushed(shown_, errno);
  return TRecordOutcome::Ok();
}

TRecordOutcome TOutputFile::LinkUnnamedAs(const char* name) const {
  if (LinkUnnamed(fd_.Get(), directory_, name) == 0) return TRecordOutcome::Ok();
  if (errno == EEXIST) return TRecordError::Of(TRecordError::TKind::Appeared, shown_);
  return TRecordError::System(shown_, "cannot name the file", errno);
}

TRecordOutcome TOutputFile::NameUnnamedAtRandom() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName();
    if (LinkUnnamed(fd_.Get(), directory_, name.c_str()) == 0) {
      temporary_ = std::move(name);
      return TRecordOutcome::Ok();
    }
    if (errno != EEXIST) break;
  }
  return TRecordError::System(shown_, "cannot name the file", errno);
}

TRecordOutcome TOutputFile::MoveToName(bool replace) {
  const int moved = replace ? ::renameat(directory_, temporary_.c_str(), directory_, name_.c_str())
                            : RenameFileNoReplace(directory_, temporary_.c_str(), name_.c_str());
  if (moved == 0) {
    temporary_.clear();
    return TRecordOutcome::Ok();
  }
  if (errno == EEXIST) return TRecordError::Of(TRecordError::TKind::Appeared, shown_);
  return TRecordError::System(shown_, "cannot name the file", errno);
}

}  // namespace velmira
