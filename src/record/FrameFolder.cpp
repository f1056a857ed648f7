// SPDX-License-Identifier: MIT
// FrameFolder.cpp: fstatat and openat with O_NOFOLLOW, a directory read whole before it is
// changed, mkdirat under random names, renameat2 with RENAME_EXCHANGE and its fallbacks.
#include "FrameFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "FolderNames.h"

namespace velmira {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 64;
// How many entries of a directory are read between two looks at a quit signal.
constexpr std::size_t kEntriesBetweenLooks = 4096;

TOwnedFd OpenDirectoryAt(int parent, const char* name) {
  return TOwnedFd{::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
}

// Calls `each` with the name of every entry of the directory `fd` but "." and "..", until it
// returns false; false with errno when the directory cannot be read. `fd` stays open.
bool ForEachEntry(int fd, const std::function<bool(const char*)>& each) {
  TOwnedFd copy{::dup(fd)};
  DIR* dir = copy.IsOpen() ? ::fdopendir(copy.Get()) : nullptr;
  if (dir == nullptr) return false;  // errno from dup or fdopendir; the copy is closed
  copy.Release();                    // the stream's now, closed with it
  const std::unique_ptr<DIR, int (*)(DIR*)> closed{dir, ::closedir};
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && !each(entry->d_name)) break;
  }
  return true;
}

// Removes the frames of the directory `name` in `parent` (a recording's, that --force replaced)
// and the directory itself; anything else in it is kept, and the directory with it. 0, or the
// errno of what could not be removed.
int RemoveFrames(int parent, const std::string& name) {
  const TOwnedFd fd = OpenDirectoryAt(parent, name.c_str());
  if (!fd.IsOpen()) {
    // Not a directory: what took the frames' place meanwhile, and --force replaces it too.
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  }
  // Read whole before anything is removed: a folder read while it changes may skip entries.
  std::vector<std::string> entries;
  int failed = ForEachEntry(fd.Get(),
                            [&](const char* entry) {
                              entries.emplace_back(entry);
                              return true;
                            })
                   ? 0
                   : errno;
  for (const std::string& entry : entries) {
    if (!IsFrameName(entry)) {
      failed = ENOTEMPTY;
    } else if (::unlinkat(fd.Get(), entry.c_str(), 0) != 0 && failed == 0) {
      failed = errno;
    }
  }
  if (failed != 0) return failed;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool Appeared(int error) {
  return error == EEXIST || error == ENOTEMPTY || error == ENOTDIR || error == EISDIR;
}

}  // namespace

TRecordResult<TOwnedFd> OpenFolder(const std::string& path, const std::string& shown, bool own_name,
                                   bool search_only) {
  const int flags = O_DIRECTORY | O_CLOEXEC | (own_name ? O_NOFOLLOW : 0);
  TOwnedFd fd{::open(path.c_str(), O_RDONLY | flags)};
  if (!fd.IsOpen() && errno == EACCES && search_only)
    fd = TOwnedFd{::open(path.c_str(), O_PATH | flags)};
  if (!fd.IsOpen()) {
    return TRecordError::System(
        shown, own_name ? "cannot open the directory" : "cannot open the folder it is to go in",
        errno);
  }
  return fd;
}

bool IsFrameName(std::string_view name) {
  constexpr std::string_view kHead = "frame-";
  constexpr std::string_view kTail = ".png";
  constexpr std::size_t kFewestDigits = 5;
  if (name.size() < kHead.size() + kFewestDigits + kTail.size() || !name.starts_with(kHead) ||
      !name.ends_with(kTail)) {
    return false;
  }
  const std::string_view digits =
      name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A frame directory is never a link planted at its name, which would send the frames wherever
// it points.
TRecordResult<TDirectoryFound> InspectDirectory(int parent, const std::string& name,
                                                const std::string& shown,
                                                const std::function<int()>& stopped) {
  struct stat found {};
  if (::fstatat(parent, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return TDirectoryFound{};
    return TRecordError::System(shown, "cannot use the name", errno);
  }
  if (S_ISLNK(found.st_mode)) return TRecordError::Of(TRecordError::TKind::Link, shown);
  if (!S_ISDIR(found.st_mode)) return TRecordError::Of(TRecordError::TKind::NotDirectory, shown);
  const TOwnedFd fd = OpenDirectoryAt(parent, name.c_str());
  if (!fd.IsOpen()) return TRecordError::System(shown, "cannot read the directory", errno);
  std::size_t seen = 0;
  bool others = false;
  int signal = 0;
  const bool read = ForEachEntry(fd.Get(), [&](const char* entry) {
    if (++seen % kEntriesBetweenLooks == 0) signal = stopped();
    others = others || !IsFrameName(entry);
    return signal == 0;
  });
  if (!read) return TRecordError::System(shown, "cannot read the directory", errno);
  if (signal != 0) return TRecordError::Stopped(signal);
  if (others) return TRecordError::Of(TRecordError::TKind::NotFrames, shown);
  return TDirectoryFound{seen == 0 ? TExisting::Empty : TExisting::Frames, found.st_mode & 07777};
}

TRecordResult<std::unique_ptr<TFrameFolder>> TFrameFolder::Make(int parent,
                                                                const std::string& shown) {
  std::unique_ptr<TFrameFolder> folder{new TFrameFolder(parent)};
  for (int attempt = 0; attempt < kNameAttempts && !folder->fd_.IsOpen(); ++attempt) {
    std::string name = RandomName();
    if (::mkdirat(parent, name.c_str(), 0700) == 0) {
      folder->name_ = std::move(name);
      folder->fd_ = OpenDirectoryAt(parent, folder->name_.c_str());
      if (!folder->fd_.IsOpen()) break;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!folder->fd_.IsOpen()) {
    const int error = errno;
    folder->Remove();
    return TRecordError::System(shown, "cannot create the directory", error);
  }
  return folder;
}

TFrameFolder::~TFrameFolder() {
  Remove();
}

void TFrameFolder::Placed() {
  fd_.Close();
  name_.clear();
}

void TFrameFolder::Remove() {
  if (fd_.IsOpen()) {
    std::vector<std::string> entries;
    ForEachEntry(fd_.Get(), [&](const char* entry) {
      entries.emplace_back(entry);
      return true;
    });
    for (const std::string& entry : entries) ::unlinkat(fd_.Get(), entry.c_str(), 0);
    fd_.Close();
  }
  if (!name_.empty()) ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
  name_.clear();
}

TRecordOutcome PutInPlace(int parent, const fs::path& parent_path, TFrameFolder& folder,
                          const std::string& name, const std::string& shown,
                          const TDirectoryFound& found, bool force) {
  const char* from = folder.Name().c_str();
  std::string replaced;  // where what was at the name is now
  int exchanged = -1;
  if (force) {
    exchanged = ::renameat2(parent, from, parent, name.c_str(), RENAME_EXCHANGE);
    if (exchanged != 0 && errno != ENOENT && errno != EINVAL && errno != ENOSYS) {
      return TRecordError::System(shown, "cannot name the directory", errno);
    }
  }
  if (exchanged == 0) {
    replaced = folder.Name();  // the old one, exchanged in one step
  } else if (force && errno != ENOENT) {
    // A file system without RENAME_EXCHANGE: the old one is moved aside first, so for a moment
    // nothing is at the name; if the new one cannot take its place, the old one goes back.
    std::string aside = RandomName();
    int moved = ::renameat2(parent, name.c_str(), parent, aside.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      moved = ::renameat(parent, name.c_str(), parent, aside.c_str());
    }
    if (moved != 0 && errno != ENOENT) {
      return TRecordError::System(shown, "cannot move it aside", errno);
    }
    if (moved == 0) replaced = aside;
    if (RenameFolderNoReplace(parent, from, name.c_str()) != 0) {
      const int error = errno;
      if (moved == 0) ::renameat(parent, aside.c_str(), parent, name.c_str());
      return TRecordError::System(shown, "cannot name the directory", error);
    }
  } else {
    // Nothing there (with --force, nothing there any more), or an empty directory, which a
    // rename replaces only while it is empty.
    const int moved = found.What == TExisting::Empty && !force
                          ? ::renameat(parent, from, parent, name.c_str())
                          : RenameFolderNoReplace(parent, from, name.c_str());
    if (moved != 0) {
      if (Appeared(errno)) return TRecordError::Of(TRecordError::TKind::Appeared, shown);
      return TRecordError::System(shown, "cannot name the directory", errno);
    }
  }
  folder.Placed();
  if (replaced.empty()) return TRecordOutcome::Ok();
  if (const int error = RemoveFrames(parent, replaced)) {
    return TRecordError::OldKept(shown, TRecordError::Quoted((parent_path / replaced).string()),
                                 error);
  }
  return TRecordOutcome::Ok();
}

}  // namespace velmira
