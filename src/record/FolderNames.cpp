// SPDX-License-Identifier: MIT
// FolderNames.cpp: getrandom, renameat2 and its fallbacks, fsync of a folder.
#include "FolderNames.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velmira {

namespace {
bool LacksNoReplace(int error) {
  return error == EINVAL || error == ENOSYS;
}
}  // namespace

std::string RandomName() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 12> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // Without the kernel's randomness the name is merely unlikely; what is made under it is
    // still made only where nothing is.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>((::getpid() * 2654435761U) >> (i % 4 * 8));
    }
  }
  std::string name = kRandomPrefix;
  for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name;
}

int RenameFileNoReplace(int directory, const char* from, const char* to) {
  if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (!LacksNoReplace(errno)) return -1;
  if (::linkat(directory, from, directory, to, 0) != 0) return -1;
  ::unlinkat(directory, from, 0);
  return 0;
}

int RenameFolderNoReplace(int directory, const char* from, const char* to) {
  if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (!LacksNoReplace(errno)) return -1;
  if (::mkdirat(directory, to, 0700) != 0) return -1;
  if (::renameat(directory, from, directory, to) == 0) return 0;
  const int error = errno;
  ::unlinkat(directory, to, AT_REMOVEDIR);  // ours, unless something went into it meanwhile
  errno = error;
  return -1;
}

bool FlushFolder(int directory) {
  if (::fsync(directory) == 0 || errno == EINVAL) return true;
  if (errno != EBADF) return false;
  const int flags = ::fcntl(directory, F_GETFL);
  errno = EBADF;
  return flags >= 0 && (flags & O_PATH) != 0;
}

}  // namespace velmira
