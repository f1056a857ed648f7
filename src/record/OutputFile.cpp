// SPDX-License-Identifier: MIT
// OutputFile.cpp: O_TMPFILE and linkat, or O_EXCL | O_NOFOLLOW and renameat2; fsync before a
// name is given and after.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "RecordError.h"

namespace velmira {

namespace {

constexpr int kNameAttempts = 64;

// kRandomPrefix and twelve random letters or digits: short beside any name a folder allows,
// and unguessable, so that nothing can be planted there in advance.
std::string RandomName() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 12> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // Without the kernel's randomness the name is merely unlikely, and O_EXCL still holds.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>((::getpid() * 2654435761U) >> (i % 4 * 8));
    }
  }
  std::string name = TOutputFile::kRandomPrefix;
  for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name;
}

// Links the unnamed file `fd` as `name` in `directory`; fails with EEXIST if that name exists.
int LinkUnnamed(int fd, int directory, const char* name) {
  if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  // Without CAP_DAC_READ_SEARCH, through the descriptor's entry in /proc.
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path.data(), directory, name, AT_SYMLINK_FOLLOW);
}

// Renames `from` to `to` in `directory` unless `to` exists (EEXIST then).
int RenameNoReplace(int directory, const char* from, const char* to) {
  if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link never replaces either.
  if (::linkat(directory, from, directory, to, 0) != 0) return -1;
  ::unlinkat(directory, from, 0);
  return 0;
}

// A folder opened only to find names in (O_PATH: one its user may write to but not read)
// cannot be flushed itself; its new entry reaches the disk with the file system's next commit.
bool FlushFolder(int directory) {
  if (::fsync(directory) == 0 || errno == EINVAL) return true;
  if (errno != EBADF) return false;
  const int flags = ::fcntl(directory, F_GETFL);
  errno = EBADF;
  return flags >= 0 && (flags & O_PATH) != 0;
}

}  // namespace

TOutputFile::TOutputFile(int directory, std::string name, std::string shown, TKind kind)
    : directory_(directory), name_(std::move(name)), shown_(std::move(shown)), kind_(kind) {
  if (kind_ == TKind::Unnamed) {
    fd_ = ::openat(directory_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    // Refused by the file system (or the kernel): fall back to a random name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      throw TRecordError::System(shown_, "cannot create", errno);
    }
    kind_ = TKind::RandomName;
  }
  CreateUnderRandomName();
}

TOutputFile::~TOutputFile() {
  Discard();
}

// Never opens anything that exists: a name planted in the folder is passed over.
void TOutputFile::CreateUnderRandomName() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName();
    fd_ = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw TRecordError::System(shown_, "cannot create", errno);
}

void TOutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(directory_, temporary_.c_str(), 0);
  temporary_.clear();
}

void TOutputFile::Publish(bool replace) {
  if (::fsync(fd_) != 0) throw TRecordError::System(shown_, "cannot write", errno);
  if (kind_ == TKind::Unnamed && !replace) {
    LinkUnnamedAs(name_.c_str());
  } else {
    // Replacing is a rename, which takes a name to start from.
    if (kind_ == TKind::Unnamed) NameUnnamedAtRandom();
    MoveToName(replace);
  }
  ::close(fd_);
  fd_ = -1;
  if (!FlushFolder(directory_)) {
    throw TRecordError::System(shown_, "cannot flush the folder", errno);
  }
}

void TOutputFile::LinkUnnamedAs(const char* name) const {
  if (LinkUnnamed(fd_, directory_, name) == 0) return;
  if (errno == EEXIST) throw TRecordError::Of(TRecordError::TKind::Appeared, shown_);
  throw TRecordError::System(shown_, "cannot name the file", errno);
}

void TOutputFile::NameUnnamedAtRandom() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName();
    if (LinkUnnamed(fd_, directory_, name.c_str()) == 0) {
      temporary_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw TRecordError::System(shown_, "cannot name the file", errno);
}

void TOutputFile::MoveToName(bool replace) {
  const int moved = replace ? ::renameat(directory_, temporary_.c_str(), directory_, name_.c_str())
                            : RenameNoReplace(directory_, temporary_.c_str(), name_.c_str());
  if (moved == 0) {
    temporary_.clear();
    return;
  }
  if (errno == EEXIST) throw TRecordError::Of(TRecordError::TKind::Appeared, shown_);
  throw TRecordError::System(shown_, "cannot name the file", errno);
}

}  // namespace velmira
