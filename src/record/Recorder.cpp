// SPDX-License-Identifier: MIT
// Recorder.cpp: frame k of a recording is drawn at the time of day start + (k - 1) × 50 ms;
// every file appears under its own name only once it is complete, and never over a file that
// was there first unless --force says so.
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
#include <optional>
#include <string>
#include <system_error>

#include "FdWriter.h"
#include "ImageFiles.h"
#include "OffscreenApplication.h"
#include "OutputFile.h"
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
    report_.Err << "\rrecording frame " << k << " of " << total_ << " (" << k * 100 / total_
                << " %), " << static_cast<std::int64_t>(rate) << " frames/s, " << left
                << " s left  " << (k == total_ ? "\n" : "") << std::flush;
    open_ = k != total_;
  }
  // Ends a line it left open, for a message to follow on a line of its own.
  void Break() {
    if (open_) report_.Err << "\n";
    open_ = false;
  }

 private:
  const TRecordReport& report_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_{};
  bool open_ = false;
};

int Stopped(const TRecordReport& report) {
  return report.Signal != nullptr ? report.Signal->load() : 0;
}

void ThrowIfStopped(const TRecordReport& report) {
  if (const int signal = Stopped(report)) throw TRecordError::Stopped(signal);
}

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
  TFdWriter out{report.StandardOutput, TRecordError::kStandardOutput, report.Signal};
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
  TFdWriter out{file.Descriptor(), shown, report.Signal};
  WriteGif(options, start, report, out);
  file.Publish(options.Force);
}

// Frame k's number, when `name` is one of the names a recording of `frames` frames writes.
std::optional<std::int64_t> FrameNumberOf(std::string_view name, std::int64_t frames) {
  const std::size_t digits = FrameFileName(frames, frames).size() - std::strlen("frame-.png");
  if (name.size() != digits + std::strlen("frame-.png") || !name.starts_with("frame-") ||
      !name.ends_with(".png")) {
    return std::nullopt;
  }
  std::int64_t k = 0;
  for (const char c : name.substr(6, digits)) {
    if (c < '0' || c > '9') return std::nullopt;
    k = k * 10 + (c - '0');
  }
  if (k < 1 || k > frames) return std::nullopt;
  return k;
}

// Refuses the recording when one of its frame files is already there, read from the folder once.
void CheckNoFrameExists(const TRecordOptions& options, const TRecordReport& report, int folder) {
  const int fd = ::dup(folder);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw TRecordError::System(TRecordError::Quoted(options.Output), "cannot read the directory",
                               error);
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closed{dir, ::closedir};
  std::size_t seen = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++seen % 4096 == 0) ThrowIfStopped(report);
    if (FrameNumberOf(entry->d_name, options.Frames)) {
      throw TRecordError::Of(
          TRecordError::TKind::Exists,
          TRecordError::Quoted((fs::path{options.Output} / entry->d_name).string()));
    }
  }
}

// The frame directory: there already, or made now; never a link planted at its name, which
// would send the frames wherever it points.
void PrepareDirectory(const fs::path& directory, const std::string& shown) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(directory, ec);
  if (fs::is_symlink(status)) throw TRecordError::Of(TRecordError::TKind::Link, shown);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw TRecordError::Of(TRecordError::TKind::NotDirectory, shown);
    return;
  }
  if (!fs::create_directories(directory, ec)) {
    throw TRecordError::System(shown, "cannot create the directory", ec.value());
  }
}

void RecordPngs(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const fs::path directory{options.Output};
  const std::string shown = TRecordError::Quoted(options.Output);
  PrepareDirectory(directory, shown);
  // Without --force it reads the directory, to find frames already there.
  const Folder folder{options.Output, shown, true, options.Force};
  if (!options.Force) CheckNoFrameExists(options, report, folder.Fd());
  RunFrames(options, start, report, true, [&](std::int64_t k, const TBitmap& surface) {
    const std::string name = FrameFileName(k, options.Frames);
    TOutputFile file{folder.Fd(), name, TRecordError::Quoted((directory / name).string())};
    TFdWriter out{file.Descriptor(), file.Shown(), report.Signal};
    WritePng(out, surface);
    file.Publish(options.Force);
  });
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
  try {
    if (options.Output == "-") {
      RecordGifToStandardOutput(options, start_time_of_day_ms, report);
      return 0;
    }
    if (gif) {
      RecordGif(options, start_time_of_day_ms, report);
    } else {
      RecordPngs(options, start_time_of_day_ms, report);
    }
  } catch (const TRecordError& error) {
    // A signal that ended a write shows there as EINTR: the signal is what happened.
    const int signal = Stopped(report);
    const TRecordError& what = signal != 0 ? TRecordError::Stopped(signal) : error;
    report.Err << "velmira-record: " << what.Message() << "\n";
    return what.ExitCode();
  }
  report.Out << "wrote " << options.Frames << (options.Frames == 1 ? " frame" : " frames")
             << (gif ? " to " : " into ") << options.Output << "\n";
  return 0;
}

}  // namespace velmira
