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
#include <cstring>
#include <utility>

namespace velmira {

namespace {

std::string Reason(const char* what) {
  return std::string{what} + ": " + std::strerror(errno);
}

// ".vr-" and twelve random letters or digits: short beside any name a folder allows, and
// unguessable, so that nothing can be planted there in advance.
std::string RandomName() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 12> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // Without the kernel's randomness the name is merely unlikely, and O_EXCL still holds.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>((::getpid() * 2654435761U) >> (i % 4 * 8));
    }
  }
  std::string name = ".vr-";
  for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name;
}

// Creates a file under a new random name in `directory`; never opens anything that exists.
int CreateRandom(int directory, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    name = RandomName();
    const int fd = ::openat(directory, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

}  // namespace

std::optional<TOutputFile> TOutputFile::Create(int directory, const std::string& name,
                                               std::string& error, TKind kind) {
  if (kind == TKind::Unnamed) {
    const int fd = ::openat(directory, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd >= 0) return TOutputFile{directory, name, fd, TKind::Unnamed, {}};
    // Refused by the file system (or the kernel): fall back to a random name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      error = Reason("cannot create");
      return std::nullopt;
    }
  }
  std::string temporary;
  const int fd = CreateRandom(directory, temporary);
  if (fd < 0) {
    error = Reason("cannot create");
    return std::nullopt;
  }
  return TOutputFile{directory, name, fd, TKind::RandomName, temporary};
}

TOutputFile::TOutputFile(int directory, std::string name, int fd, TKind kind, std::string temporary)
    : directory_(directory),
      name_(std::move(name)),
      fd_(fd),
      kind_(kind),
      temporary_(std::move(temporary)) {}

TOutputFile::TOutputFile(TOutputFile&& other) noexcept
    : directory_(other.directory_),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      kind_(other.kind_),
      temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

TOutputFile::~TOutputFile() {
  Discard();
}

void TOutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(directory_, temporary_.c_str(), 0);
  temporary_.clear();
}

bool TOutputFile::Publish(bool replace, std::string& error) {
  if (::fsync(fd_) != 0) {
    error = Reason("cannot write");
    return false;
  }
  int linked = 0;
  if (kind_ == TKind::Unnamed && !replace) {
    linked = LinkUnnamed(fd_, directory_, name_.c_str());
  } else {
    if (kind_ == TKind::Unnamed) {
      // A name of its own first, from which it replaces the old file in one step.
      for (int attempt = 0; attempt < 64; ++attempt) {
        temporary_ = RandomName();
        linked = LinkUnnamed(fd_, directory_, temporary_.c_str());
        if (linked == 0 || errno != EEXIST) break;
      }
      if (linked != 0) {
        temporary_.clear();
        error = Reason("cannot name the file");
        return false;
      }
    }
    if (replace) {
      linked = ::renameat(directory_, temporary_.c_str(), directory_, name_.c_str());
    } else {
      linked =
          ::renameat2(directory_, temporary_.c_str(), directory_, name_.c_str(), RENAME_NOREPLACE);
      if (linked != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without RENAME_NOREPLACE: a hard link never replaces either.
        linked = ::linkat(directory_, temporary_.c_str(), directory_, name_.c_str(), 0);
        if (linked == 0) ::unlinkat(directory_, temporary_.c_str(), 0);
      }
    }
    if (linked == 0) temporary_.clear();
  }
  if (linked != 0) {
    error = errno == EEXIST ? std::string{"exists"} : Reason("cannot name the file");
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  if (::fsync(directory_) != 0 && errno != EINVAL) {
    error = Reason("cannot flush the folder");
    return false;
  }
  return true;
}

}  // namespace velmira
