// SPDX-License-Identifier: MIT
// Recorder.cpp: frame k of a recording is drawn at the time of day start + (k - 1) × 50 ms;
// every output (a GIF, a directory of frames) appears under its own name only once it is
// complete, and never over one that was there first unless --force says so.
#include "Recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "FdWriter.h"
#include "FolderNames.h"
#include "ImageFiles.h"
#include "OffscreenApplication.h"
#include "OutputFile.h"
#include "QuitSignals.h"
#include "RecordError.h"

namespace velmira {

namespace fs = std::filesystem;

namespace {

constexpr int kGifDelayCs = 5;
constexpr int kWidth = 512;
constexpr int kHeight = 384;

bool EndsWithGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".gif";
}

// An open folder, closed with the object.
class Folder {
 public:
  // With `own_name`, a symbolic link at the folder's own name is not followed. With
  // `search_only`, a folder that may be written to but not read is opened to find names in.
  Folder(const std::string& path, const std::string& shown, bool own_name, bool search_only) {
    const int flags = O_DIRECTORY | O_CLOEXEC | (own_name ? O_NOFOLLOW : 0);
    fd_ = ::open(path.c_str(), O_RDONLY | flags);
    if (fd_ < 0 && errno == EACCES && search_only) fd_ = ::open(path.c_str(), O_PATH | flags);
    if (fd_ < 0) {
      throw TRecordError::System(
          shown, own_name ? "cannot open the directory" : "cannot open the folder it is to go in",
          errno);
    }
  }
  ~Folder() { ::close(fd_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&&) = delete;
  Folder& operator=(Folder&&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A line on standard error, through a writer that a quit signal stops: a terminal held with
// ^S, or a pipe nobody reads, never keeps SIGINT and SIGTERM out. What it could not say is lost;
// false only when a signal stopped it.
bool Say(const TRecordReport& report, const std::string& line) {
  TFdWriter err{report.StandardError, "standard error", report.StopOnSignals};
  return err.Write(line.data(), line.size()) || !err.Stopped();
}

// The line that says why it ended, once nothing is left to clean up: written with the signals
// let in, so that one more ends the process at once if standard error blocks for good.
void SayLast(const TRecordReport& report, const std::string& line) {
  std::optional<TLetSignalsIn> let_in;
  if (report.StopOnSignals) let_in.emplace();
  TFdWriter{report.StandardError, "standard error"}.Write(line.data(), line.size());
}

int Stopped(const TRecordReport& report) {
  return report.StopOnSignals ? TQuitSignals::TakePending() : 0;
}

void ThrowIfStopped(const TRecordReport& report) {
  if (const int signal = Stopped(report)) throw TRecordError::Stopped(signal);
}

class Progress {
 public:
  Progress(const TRecordReport& report, std::int64_t total) : report_(report), total_(total) {}
  void Frame(std::int64_t k) {
    if (!report_.Progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_ && k != total_) return;
    next_ = now + std::chrono::milliseconds(250);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(k) / seconds : 0.0;
    const auto left = rate > 0 ? std::llround(static_cast<double>(total_ - k) / rate) : 0LL;
    const std::string line = "\rrecording frame " + std::to_string(k) + " of " +
                             std::to_string(total_) + " (" + std::to_string(k * 100 / total_) +
                             " %), " + std::to_string(static_cast<std::int64_t>(rate)) +
                             " frames/s, " + std::to_string(left) + " s left  " +
                             (k == total_ ? "\n" : "");
    if (!Say(report_, line)) ThrowIfStopped(report_);
    open_ = k != total_;
  }
  // Ends a line it left open, for a message to follow on a line of its own: said even once a
  // signal has come, on a terminal that does not hold its output for good.
  void Break() {
    if (open_) TFdWriter{report_.StandardError, "standard error"}.Write("\n", 1);
    open_ = false;
  }

 private:
  const TRecordReport& report_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_{};
  bool open_ = false;
};

// Runs the form and calls `write` with the surface after each frame; `write` and this throw
// TRecordError.
void RunFrames(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
               bool progress, const std::function<void(std::int64_t, TBitmap&)>& write) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  Progress shown{report, options.Frames};
  try {
    for (std::int64_t k = 1; k <= options.Frames; ++k) {
      ThrowIfStopped(report);
      app.RunUntilNextTick(form.RenderTimer);
      TBitmap& surface = *form.RenderAreaImage.Picture();
      write(k, surface);
      surface.ClearDamage();
      if (progress) shown.Frame(k);
    }
  } catch (const TRecordError&) {
    shown.Break();
    throw;
  }
}

// Every colour the recording will show, from a first run of the frames with nothing written:
// the frame step is cheap beside encoding, and the palette must be known before the first frame.
TGifPalette CollectPalette(const TRecordOptions& options, std::uint32_t start,
                           const TRecordReport& report) {
  TGifPalette palette;
  RunFrames(options, start, report, false,
            [&](std::int64_t k, const TBitmap& surface) { palette.Add(surface, k > 1); });
  return palette;
}

void WriteGif(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
              TFdWriter& out) {
  const TGifPalette palette = CollectPalette(options, start, report);
  TGifWriter gif{out, kWidth, kHeight, kGifDelayCs, palette};
  RunFrames(options, start, report, true,
            [&](std::int64_t, const TBitmap& surface) { gif.AddFrame(surface); });
  gif.Close();
}

// Refused before anything is recorded: standard output closed, or open for reading only.
void CheckWritable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) throw TRecordError::System(TRecordError::kStandardOutput, "cannot write", errno);
  if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH) != 0) {
    throw TRecordError::System(TRecordError::kStandardOutput, "cannot write", EBADF);
  }
}

void RecordGifToStandardOutput(const TRecordOptions& options, std::uint32_t start,
                               const TRecordReport& report) {
  if (report.StandardOutputIsTerminal) {
    throw TRecordError::Of(TRecordError::TKind::Terminal, TRecordError::kStandardOutput);
  }
  CheckWritable(report.StandardOutput);
  TFdWriter out{report.StandardOutput, TRecordError::kStandardOutput, report.StopOnSignals};
  WriteGif(options, start, report, out);
}

// What is at the GIF's name now: nothing, or a file that --force may replace. A name the
// folder cannot take is refused here, before any frame is recorded.
void CheckGifName(int folder, const std::string& name, bool force, const std::string& shown) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw TRecordError::System(shown, "cannot use the name", errno);
  }
  if (S_ISDIR(existing.st_mode)) throw TRecordError::Of(TRecordError::TKind::IsDirectory, shown);
  if (!force) throw TRecordError::Of(TRecordError::TKind::Exists, shown);
}

void RecordGif(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const std::string shown = TRecordError::Quoted(options.Output);
  const fs::path output{options.Output};
  const std::string name = output.filename().string();
  if (name.empty() || name == "." || name == "..") {
    throw TRecordError::Of(TRecordError::TKind::IsDirectory, shown);
  }
  const std::string parent = output.has_parent_path() ? output.parent_path().string() : ".";
  const Folder folder{parent, shown, false, true};
  CheckGifName(folder.Fd(), name, options.Force, shown);
  TOutputFile file{folder.Fd(), name, shown};
  TFdWriter out{file.Descriptor(), shown, report.StopOnSignals};
  WriteGif(options, start, report, out);
  file.Publish(options.Force, report.StopOnSignals);
}

// "frame-" and five digits or more and ".png": a name some recording writes.
bool IsFrameName(std::string_view name) {
  constexpr std::string_view kHead = "frame-";
  constexpr std::string_view kTail = ".png";
  if (name.size() < kHead.size() + 5 + kTail.size() || !name.starts_with(kHead) ||
      !name.ends_with(kTail)) {
    return false;
  }
  const std::string_view digits =
      name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What is at a frame directory's name before the recording: nothing, an empty directory (taken
// as it is), or the frames of a recording (which --force replaces). Anything else is refused.
enum class TExisting { Nothing, Empty, Frames };

struct TDirectoryFound {
  TExisting What = TExisting::Nothing;
  mode_t Mode = 0;  // of the directory there
};

// Calls `each` with the name of every entry of the directory `fd` but "." and ".."; false with
// errno when it cannot be read. `fd` stays open.
bool ForEachEntry(int fd, const std::function<void(const char*)>& each) {
  const int copy = ::dup(fd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    const int error = errno;
    if (copy >= 0) ::close(copy);
    errno = error;
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closed{dir, ::closedir};
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(entry->d_name);
  }
  return true;
}

// A frame directory is never a link planted at its name, which would send the frames wherever
// it points; a name its folder cannot take is refused here, before any frame is recorded.
TDirectoryFound InspectDirectory(int parent, const std::string& name, const std::string& shown,
                                 const TRecordReport& report) {
  struct stat found {};
  if (::fstatat(parent, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    throw TRecordError::System(shown, "cannot use the name", errno);
  }
  if (S_ISLNK(found.st_mode)) throw TRecordError::Of(TRecordError::TKind::Link, shown);
  if (!S_ISDIR(found.st_mode)) throw TRecordError::Of(TRecordError::TKind::NotDirectory, shown);
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw TRecordError::System(shown, "cannot read the directory", errno);
  std::size_t seen = 0;
  bool others = false;
  const bool read = ForEachEntry(fd, [&](const char* entry) {
    if (++seen % 4096 == 0) ThrowIfStopped(report);
    others = others || !IsFrameName(entry);
  });
  const int error = errno;
  ::close(fd);
  if (!read) throw TRecordError::System(shown, "cannot read the directory", error);
  if (others) throw TRecordError::Of(TRecordError::TKind::NotFrames, shown);
  return {seen == 0 ? TExisting::Empty : TExisting::Frames, found.st_mode & 07777};
}

// Removes the frames of the directory `name` in `parent` (a recording's, that --force replaced)
// and the directory itself; anything else in it is kept, and the directory with it. 0, or the
// errno of what could not be removed.
int RemoveFrames(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Not a directory: what took the frames' place meanwhile, and --force replaces it too.
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  }
  // Read whole before anything is removed: a folder read while it changes may skip entries.
  std::vector<std::string> entries;
  int failed =
      ForEachEntry(fd, [&](const char* entry) { entries.emplace_back(entry); }) ? 0 : errno;
  for (const std::string& entry : entries) {
    if (!IsFrameName(entry)) {
      failed = ENOTEMPTY;
    } else if (::unlinkat(fd, entry.c_str(), 0) != 0 && failed == 0) {
      failed = errno;
    }
  }
  ::close(fd);
  if (failed != 0) return failed;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// The folder the frames are written into, under a random name beside the directory they are
// to become, readable by its owner alone until it is put in place. Removed with what it holds
// unless put in place.
class TFrameFolder {
 public:
  TFrameFolder(int parent, const std::string& shown) : parent_(parent) {
    for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
      std::string name = RandomName();
      if (::mkdirat(parent_, name.c_str(), 0700) == 0) {
        name_ = std::move(name);
        fd_ = ::openat(parent_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) break;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (fd_ < 0) {
      const int error = errno;
      Remove();
      throw TRecordError::System(shown, "cannot create the directory", error);
    }
  }
  ~TFrameFolder() { Remove(); }
  TFrameFolder(const TFrameFolder&) = delete;
  TFrameFolder& operator=(const TFrameFolder&) = delete;
  TFrameFolder(TFrameFolder&&) = delete;
  TFrameFolder& operator=(TFrameFolder&&) = delete;

  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }
  // Put in place: its name is no longer its own.
  void Placed() {
    ::close(fd_);
    fd_ = -1;
    name_.clear();
  }

 private:
  void Remove() {
    if (fd_ >= 0) {
      std::vector<std::string> entries;
      ForEachEntry(fd_, [&](const char* entry) { entries.emplace_back(entry); });
      for (const std::string& entry : entries) ::unlinkat(fd_, entry.c_str(), 0);
      ::close(fd_);
      fd_ = -1;
    }
    if (!name_.empty()) ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    name_.clear();
  }

  int parent_;
  int fd_ = -1;
  std::string name_;
};

// Frame k into the folder, flushed to disk.
void WriteFrame(const TFrameFolder& folder, const std::string& name, const std::string& shown,
                const TBitmap& surface, const TRecordReport& report) {
  struct TOpened {
    int Fd;
    ~TOpened() {
      if (Fd >= 0) ::close(Fd);
    }
  } const file{::openat(folder.Fd(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
  if (file.Fd < 0) throw TRecordError::System(shown, "cannot create", errno);
  TFdWriter out{file.Fd, shown, report.StopOnSignals};
  WritePng(out, surface);
  if (::fsync(file.Fd) != 0) throw TRecordError::System(shown, "cannot write", errno);
}

bool Appeared(int error) {
  return error == EEXIST || error == ENOTEMPTY || error == ENOTDIR || error == EISDIR;
}

// Puts the complete folder in place of `name`, and removes what it replaced: the frames of a
// recording, or the empty directory that was there. Without --force, anything that appeared at
// the name meanwhile is kept. Throws OldKept when what it replaced stays, under its own name.
void PutInPlace(int parent, const fs::path& parent_path, TFrameFolder& folder,
                const std::string& name, const std::string& shown, const TDirectoryFound& found,
                bool force) {
  const char* from = folder.Name().c_str();
  std::string replaced;  // where what was at the name is now
  int exchanged = -1;
  if (force) {
    exchanged = ::renameat2(parent, from, parent, name.c_str(), RENAME_EXCHANGE);
    if (exchanged != 0 && errno != ENOENT && errno != EINVAL && errno != ENOSYS) {
      throw TRecordError::System(shown, "cannot name the directory", errno);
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
      throw TRecordError::System(shown, "cannot move it aside", errno);
    }
    if (moved == 0) replaced = aside;
    if (RenameFolderNoReplace(parent, from, name.c_str()) != 0) {
      const int error = errno;
      if (moved == 0) ::renameat(parent, aside.c_str(), parent, name.c_str());
      throw TRecordError::System(shown, "cannot name the directory", error);
    }
  } else {
    // Nothing there (with --force, nothing there any more), or an empty directory, which a
    // rename replaces only while it is empty.
    const int moved = found.What == TExisting::Empty && !force
                          ? ::renameat(parent, from, parent, name.c_str())
                          : RenameFolderNoReplace(parent, from, name.c_str());
    if (moved != 0) {
      if (Appeared(errno)) throw TRecordError::Of(TRecordError::TKind::Appeared, shown);
      throw TRecordError::System(shown, "cannot name the directory", errno);
    }
  }
  folder.Placed();
  if (replaced.empty()) return;
  if (const int error = RemoveFrames(parent, replaced)) {
    throw TRecordError::OldKept(shown, TRecordError::Quoted((parent_path / replaced).string()),
                                error);
  }
}

void RecordPngs(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const std::string shown = TRecordError::Quoted(options.Output);
  fs::path directory{options.Output};
  while (directory.has_relative_path() && directory.filename().empty()) {
    directory = directory.parent_path();  // "frames/" names "frames"
  }
  const std::string name = directory.filename().string();
  if (name.empty() || name == "." || name == "..") {
    throw TRecordError::System(shown, "cannot replace the directory", EINVAL);
  }
  const fs::path parent = directory.has_parent_path() ? directory.parent_path() : ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) throw TRecordError::System(shown, "cannot create the directory", ec.value());
  const Folder folder{parent.string(), shown, false, true};
  const TDirectoryFound found = InspectDirectory(folder.Fd(), name, shown, report);
  if (found.What == TExisting::Frames && !options.Force) {
    throw TRecordError::Of(TRecordError::TKind::Exists, shown);
  }
  // The mode of the directory it replaces, or of one made now.
  mode_t mode = found.Mode;
  if (found.What == TExisting::Nothing) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0777 & ~mask;
  }
  TFrameFolder frames{folder.Fd(), shown};
  RunFrames(options, start, report, true, [&](std::int64_t k, const TBitmap& surface) {
    const std::string file = FrameFileName(k, options.Frames);
    WriteFrame(frames, file, TRecordError::Quoted((directory / file).string()), surface, report);
  });
  if (::fchmod(frames.Fd(), mode) != 0 || !FlushFolder(frames.Fd())) {
    throw TRecordError::System(shown, "cannot write", errno);
  }
  // The last moment to stop, as for a single file.
  ThrowIfStopped(report);
  PutInPlace(folder.Fd(), parent, frames, name, shown, found, options.Force);
  if (!FlushFolder(folder.Fd())) throw TRecordError::Unflushed(shown, errno);
}

}  // namespace

std::string FrameFileName(std::int64_t frame, std::int64_t frames) {
  const std::string digits = std::to_string(frame);
  const std::size_t width = std::max<std::size_t>(5, std::to_string(frames).size());
  return "frame-" + std::string(width - std::min(width, digits.size()), '0') + digits + ".png";
}

int Record(const TRecordOptions& options, std::uint32_t start_time_of_day_ms,
           const TRecordReport& report) {
  const bool gif = EndsWithGif(options.Output);
  const bool to_standard_output = options.Output == "-";
  const std::string shown =
      to_standard_output ? TRecordError::kStandardOutput : TRecordError::Quoted(options.Output);
  std::optional<TRecordError> failed;
  try {
    if (to_standard_output) {
      RecordGifToStandardOutput(options, start_time_of_day_ms, report);
    } else if (gif) {
      RecordGif(options, start_time_of_day_ms, report);
    } else {
      RecordPngs(options, start_time_of_day_ms, report);
    }
  } catch (const TRecordError& error) {
    failed = error;
  } catch (const std::bad_alloc&) {
    failed = TRecordError::System(shown, "cannot record", ENOMEM);
  }
  if (failed) {
    // A signal that ended a write shows there as EINTR: the signal is what happened, unless
    // the output was in place by then.
    const int signal = failed->InPlace() ? 0 : Stopped(report);
    const TRecordError what = signal != 0 ? TRecordError::Stopped(signal) : *failed;
    SayLast(report, "velmira-record: " + what.Message() + "\n");
    return what.ExitCode();
  }
  // Said on a terminal only, beside the progress: the exit code tells a script.
  if (report.Progress && !to_standard_output) {
    Say(report, "wrote " + std::to_string(options.Frames) +
                    (options.Frames == 1 ? " frame" : " frames") + (gif ? " to " : " into ") +
                    shown + "\n");
  }
  return 0;
}

}  // namespace velmira
