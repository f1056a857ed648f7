// SPDX-License-Identifier: MIT
// FrameFolder.h: the folders of a recording of PNG frames: the folder it goes in, what is at
// the directory's name before (nothing, an empty directory, or a recording's frames), the folder
// the frames are written into under a random name beside it, and putting that in place of the
// name, removing what it replaced. Every descriptor a TOwnedFd; every failure a value.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "OwnedFd.h"
#include "RecordError.h"

namespace velmira {

// Opens the folder `path`; `shown` names the output in errors. With `own_name`, a symbolic link
// at the folder's own name is not followed. With `search_only`, a folder that may be written to
// but not read is opened to find names in (O_PATH).
TRecordResult<TOwnedFd> OpenFolder(const std::string& path, const std::string& shown, bool own_name,
                                   bool search_only);

// "frame-" and five digits or more and ".png": a name some recording writes.
bool IsFrameName(std::string_view name);

// What is at a frame directory's name before the recording: nothing, an empty directory (taken
// as it is), or the frames of a recording (which --force replaces).
enum class TExisting { Nothing, Empty, Frames };

struct TDirectoryFound {
  TExisting What = TExisting::Nothing;
  mode_t Mode = 0;  // of the directory there
};

// What is at `name` in the folder `parent`. A symbolic link, anything but a directory, or a
// directory that holds other files than frames is refused, as is a name the folder cannot take.
// `stopped` is asked now and then while a large directory is read: a quit signal that came, or
// 0; one ends it as Stopped.
TRecordResult<TDirectoryFound> InspectDirectory(int parent, const std::string& name,
                                                const std::string& shown,
                                                const std::function<int()>& stopped);

// The folder the frames are written into, under a random name beside the directory they are
// to become, readable by its owner alone until it is put in place. Removed with what it holds
// unless put in place.
class TFrameFolder {
 public:
  // Makes it in the folder `parent`, which outlives it.
  static TRecordResult<std::unique_ptr<TFrameFolder>> Make(int parent, const std::string& shown);
  ~TFrameFolder();
  TFrameFolder(const TFrameFolder&) = delete;
  TFrameFolder& operator=(const TFrameFolder&) = delete;
  TFrameFolder(TFrameFolder&&) = delete;
  TFrameFolder& operator=(TFrameFolder&&) = delete;

  int Fd() const { return fd_.Get(); }
  const std::string& Name() const { return name_; }
  // Put in place: its name is no longer its own.
  void Placed();

 private:
  explicit TFrameFolder(int parent) : parent_(parent) {}
  void Remove();

  int parent_;
  TOwnedFd fd_;
  std::string name_;
};

// Puts the complete `folder` in place of `name` in `parent` (the folder `parent_path`), and
// removes what it replaced: the frames of a recording, or the empty directory found there.
// Without `force`, anything that appeared at the name meanwhile is kept (Appeared). OldKept when
// what it replaced stays, under a name of its own.
TRecordOutcome PutInPlace(int parent, const std::filesystem::path& parent_path,
                          TFrameFolder& folder, const std::string& name, const std::string& shown,
                          const TDirectoryFound& found, bool force);

}  // namespace velmira
