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
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "ImageFiles.h"
#include "OffscreenApplication.h"
#include "OutputFile.h"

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
  // With `own_name`, a symbolic link at the folder's own name is not followed.
  explicit Folder(const std::string& path, bool own_name = false)
      : fd_(::open(path.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | (own_name ? O_NOFOLLOW : 0))) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&&) = delete;
  Folder& operator=(Folder&&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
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
  }

 private:
  const TRecordReport& report_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_{};
};

int Stopped(const TRecordReport& report) {
  return report.Signal != nullptr ? report.Signal->load() : 0;
}

int Fail(const TRecordReport& report, const std::string& message) {
  report.Err << "velmira-record: " << message << "\n";
  return 1;
}

int Interrupted(const TRecordReport& report, int signal) {
  report.Err << (report.Progress ? "\n" : "") << "velmira-record: interrupted\n";
  return 128 + signal;
}

// Runs the form and calls `write` with the surface after each frame; stops on false. Returns
// the exit code so far.
int RunFrames(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
              bool progress, const std::function<bool(std::int64_t, TBitmap&)>& write) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  Progress shown{report, options.Frames};
  for (std::int64_t k = 1; k <= options.Frames; ++k) {
    if (const int signal = Stopped(report)) return Interrupted(report, signal);
    app.RunUntilNextTick(form.RenderTimer);
    TBitmap& surface = *form.RenderAreaImage.Picture();
    if (!write(k, surface)) return 1;
    surface.ClearDamage();
    if (progress) shown.Frame(k);
  }
  return 0;
}

// Every colour the recording will show, from a first run of the frames with nothing written:
// the frame step is cheap beside encoding, and the palette must be known before the first frame.
int CollectPalette(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
                   TGifPalette& palette) {
  return RunFrames(options, start, report, false, [&](std::int64_t k, TBitmap& surface) {
    palette.Add(surface, k > 1);
    return true;
  });
}

int WriteGif(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
             int fd, const std::string& shown_name) {
  TGifPalette palette;
  if (const int code = CollectPalette(options, start, report, palette)) return code;
  TGifWriter gif{fd, kWidth, kHeight, kGifDelayCs, palette};
  if (!gif.Error().empty()) return Fail(report, "'" + shown_name + "': " + gif.Error());
  int code = RunFrames(options, start, report, true, [&](std::int64_t, TBitmap& surface) {
    if (gif.AddFrame(surface)) return true;
    Fail(report, "'" + shown_name + "': " + gif.Error());
    return false;
  });
  if (code == 0 && !gif.Close()) code = Fail(report, "'" + shown_name + "': " + gif.Error());
  return code;
}

int RecordGifToStandardOutput(const TRecordOptions& options, std::uint32_t start,
                              const TRecordReport& report) {
  if (report.StandardOutputIsTerminal) {
    report.Err << "velmira-record: will not write a GIF to a terminal; redirect standard output "
                  "or name a file (try --help)\n";
    return 2;
  }
  return WriteGif(options, start, report, report.StandardOutput, "standard output");
}

int RecordGif(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const fs::path output{options.Output};
  const std::string name = output.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return Fail(report, "'" + options.Output + "' is a directory");
  }
  const std::string parent = output.has_parent_path() ? output.parent_path().string() : ".";
  const Folder folder{parent};
  if (folder.Fd() < 0) {
    return Fail(report, "cannot open folder '" + parent + "': " + std::strerror(errno));
  }
  struct stat existing {};
  if (::fstatat(folder.Fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return Fail(report, "'" + options.Output + "' is a directory");
    if (!options.Force) return Fail(report, "'" + options.Output + "' exists; --force replaces it");
  }
  std::string error;
  std::optional<TOutputFile> file = TOutputFile::Create(folder.Fd(), name, error);
  if (!file) return Fail(report, "'" + options.Output + "': " + error);
  if (const int code = WriteGif(options, start, report, file->Descriptor(), options.Output)) {
    return code;
  }
  if (!file->Publish(options.Force, error)) {
    return Fail(report, error == "exists" ? "'" + options.Output +
                                                "' appeared while recording; it is kept and the "
                                                "recording discarded"
                                          : "'" + options.Output + "': " + error);
  }
  return 0;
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

// The first frame file of this recording that is already there, read from the folder once.
int CheckNoFrameExists(const TRecordOptions& options, const TRecordReport& report, int folder) {
  const int fd = ::dup(folder);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) ::close(fd);
    return Fail(report, "cannot read directory '" + options.Output + "': " + std::strerror(errno));
  }
  int code = 0;
  std::size_t seen = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++seen % 4096 == 0) {
      if (const int signal = Stopped(report)) {
        code = Interrupted(report, signal);
        break;
      }
    }
    if (FrameNumberOf(entry->d_name, options.Frames)) {
      code = Fail(report, "'" + (fs::path{options.Output} / entry->d_name).string() +
                              "' exists; --force replaces it");
      break;
    }
  }
  ::closedir(dir);
  return code;
}

int RecordPngs(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const fs::path directory{options.Output};
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(directory, ec))) {
    // Planted in a shared folder, it would send the frames wherever it points.
    return Fail(report, "'" + options.Output + "' is a symbolic link; name the directory itself");
  }
  if (fs::exists(fs::symlink_status(directory, ec))) {
    if (!fs::is_directory(fs::symlink_status(directory, ec))) {
      return Fail(report, "'" + options.Output + "' exists and is not a directory");
    }
  } else if (!fs::create_directories(directory, ec)) {
    return Fail(report, "cannot create directory '" + options.Output + "': " + ec.message());
  }
  const Folder folder{options.Output, true};
  if (folder.Fd() < 0) {
    return Fail(report, "cannot open directory '" + options.Output + "': " + std::strerror(errno));
  }
  if (!options.Force) {
    if (const int code = CheckNoFrameExists(options, report, folder.Fd())) return code;
  }
  return RunFrames(options, start, report, true, [&](std::int64_t k, const TBitmap& surface) {
    const std::string name = FrameFileName(k, options.Frames);
    const std::string shown = (directory / name).string();
    std::string error;
    std::optional<TOutputFile> file = TOutputFile::Create(folder.Fd(), name, error);
    if (file) error = WritePng(file->Descriptor(), surface);
    if (file && error.empty() && file->Publish(options.Force, error)) return true;
    Fail(report, error == "exists" ? "'" + shown + "' appeared while recording; it is kept"
                                   : "'" + shown + "': " + error);
    return false;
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
  if (options.Output == "-")
    return RecordGifToStandardOutput(options, start_time_of_day_ms, report);
  const bool gif = EndsWithGif(options.Output);
  const int code = gif ? RecordGif(options, start_time_of_day_ms, report)
                       : RecordPngs(options, start_time_of_day_ms, report);
  if (code == 0) {
    report.Out << "wrote " << options.Frames << (options.Frames == 1 ? " frame" : " frames")
               << (gif ? " to " : " into ") << options.Output << "\n";
  }
  return code;
}

}  // namespace velmira
