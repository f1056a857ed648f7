// SPDX-License-Identifier: MIT
// Recorder.cpp: frame k of a recording is drawn at the time of day start + (k - 1) × 50 ms;
// every output (a GIF, a directory of frames) appears under its own name only once it is
// complete, and never over one that was there first unless --force says so.
#include "Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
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
#include "FrameFolder.h"
#include "ImageFiles.h"
#include "LiveLoop.h"
#include "OffscreenApplication.h"
#include "OutputFile.h"
#include "OwnedFd.h"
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

// The quit signal that came, or 0.
int Stopped(const TRecordReport& report) {
  return report.StopOnSignals ? TQuitSignals::TakePending() : 0;
}

TRecordOutcome UnlessStopped(const TRecordReport& report) {
  if (const int signal = Stopped(report)) return TRecordError::Stopped(signal);
  return TRecordOutcome::Ok();
}

class Progress {
 public:
  Progress(const TRecordReport& report, std::int64_t total) : report_(report), total_(total) {}
  TRecordOutcome Frame(std::int64_t k) {
    if (!report_.Progress) return TRecordOutcome::Ok();
    const auto now = std::chrono::steady_clock::now();
    if (now < next_ && k != total_) return TRecordOutcome::Ok();
    next_ = now + std::chrono::milliseconds(250);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(k) / seconds : 0.0;
    const auto left = rate > 0 ? std::llround(static_cast<double>(total_ - k) / rate) : 0LL;
    const std::string line = "\rrecording frame " + std::to_string(k) + " of " +
                             std::to_string(total_) + " (" + std::to_string(k * 100 / total_) +
                             " %), " + std::to_string(static_cast<std::int64_t>(rate)) +
                             " frames/s, " + std::to_string(left) + " s left  " +
                             (k == total_ ? "\n" : "");
    if (!Say(report_, line)) return UnlessStopped(report_);
    open_ = k != total_;
    return TRecordOutcome::Ok();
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

// What the recording's window would have shown of the field since the last frame was written:
// the pixels each present changed, or everything.
class TFieldDamage final : public TLiveView {
 public:
  explicit TFieldDamage(const TImage& field) : field_(field) { pixels_.reserve(kCapacity); }

  bool Everything() const { return everything_; }
  std::span<const TPixelPos> Pixels() const { return pixels_; }
  void Clear() {
    everything_ = false;
    pixels_.clear();
  }

  TOutcome ShowCaption(const std::string& /*caption*/) override { return TOutcome::Ok(); }
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override {
    const auto images = form.Images();
    const auto at = std::find(images.begin(), images.end(), &field_);
    if (damage.Everything() || at == images.end()) {
      everything_ = true;
      return TOutcome::Ok();
    }
    const auto changed = damage.Pixels(static_cast<std::size_t>(at - images.begin()));
    if (pixels_.size() + changed.size() > kCapacity) everything_ = true;
    if (!everything_) pixels_.insert(pixels_.end(), changed.begin(), changed.end());
    return TOutcome::Ok();
  }

 private:
  // Two frames' worth: a frame presents once.
  static constexpr std::size_t kCapacity = 2 * TBitmap::kDamageCapacity;
  const TImage& field_;
  bool everything_ = true;
  std::vector<TPixelPos> pixels_;
};

using TFrameWrite =
    std::function<TRecordOutcome(std::int64_t, const TBitmap&, const TFieldDamage&)>;

// Runs the form offscreen and calls `write` with the field's bitmap after each frame, and what
// changed in it since the frame before; the first failure, of `write` or a quit signal, ends it.
TRecordOutcome RunFrames(const TRecordOptions& options, std::uint32_t start,
                         const TRecordReport& report, bool progress, const TFrameWrite& write) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  TFieldDamage damage{form.RenderAreaImage};
  app.SetScreen(&damage);
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  Progress shown{report, options.Frames};
  for (std::int64_t k = 1; k <= options.Frames; ++k) {
    TRecordOutcome done = UnlessStopped(report);
    if (done.IsOk()) {
      app.RunUntilNextTick(form.RenderTimer);
      done = write(k, *form.RenderAreaImage.Picture(), damage);
      damage.Clear();
    }
    if (done.IsOk() && progress) done = shown.Frame(k);
    if (!done.IsOk()) {
      shown.Break();
      return done;
    }
  }
  return TRecordOutcome::Ok();
}

// Every colour the recording will show, from a first run of the frames with nothing written:
// the frame step is cheap beside encoding, and the palette must be known before the first frame.
TRecordResult<TGifPalette> CollectPalette(const TRecordOptions& options, std::uint32_t start,
                                          const TRecordReport& report) {
  TGifPalette palette;
  const TRecordOutcome run =
      RunFrames(options, start, report, false,
                [&](std::int64_t k, const TBitmap& surface, const TFieldDamage& damage) {
                  if (k == 1 || damage.Everything()) {
                    palette.Add(surface);
                  } else {
                    palette.AddPixels(surface, damage.Pixels());
                  }
                  return TRecordOutcome::Ok();
                });
  if (!run.IsOk()) return run;
  return palette;
}

TRecordOutcome WriteGif(const TRecordOptions& options, std::uint32_t start,
                        const TRecordReport& report, TFdWriter& out) {
  TRecordResult<TGifPalette> palette = CollectPalette(options, start, report);
  if (!palette.IsOk()) return palette.Outcome();
  TRecordResult<std::unique_ptr<TGifWriter>> gif =
      TGifWriter::Start(out, kWidth, kHeight, kGifDelayCs, palette.Value());
  if (!gif.IsOk()) return gif.Outcome();
  TGifWriter& writer = *gif.Value();
  TRecordOutcome frames = RunFrames(options, start, report, true,
                                    [&](std::int64_t, const TBitmap& surface, const TFieldDamage&) {
                                      return writer.AddFrame(surface);
                                    });
  if (!frames.IsOk()) return frames;
  return writer.Close();
}

// Refused before anything is recorded: standard output closed, or open for reading only.
TRecordOutcome CheckWritable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return TRecordError::System(TRecordError::kStandardOutput, "cannot write", errno);
  if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH) != 0) {
    return TRecordError::System(TRecordError::kStandardOutput, "cannot write", EBADF);
  }
  return TRecordOutcome::Ok();
}

TRecordOutcome RecordGifToStandardOutput(const TRecordOptions& options, std::uint32_t start,
                                         const TRecordReport& report) {
  if (report.StandardOutputIsTerminal) {
    return TRecordError::Of(TRecordError::TKind::Terminal, TRecordError::kStandardOutput);
  }
  if (TRecordOutcome writable = CheckWritable(report.StandardOutput); !writable.IsOk()) {
    return writable;
  }
  TFdWriter out{report.StandardOutput, TRecordError::kStandardOutput, report.StopOnSignals};
  return WriteGif(options, start, report, out);
}

// What is at the GIF's name now: nothing, or a file that --force may replace. A name the
// folder cannot take is refused here, before any frame is recorded.
TRecordOutcome CheckGifName(int folder, const std::string& name, bool force,
                            const std::string& shown) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return TRecordOutcome::Ok();
    return TRecordError::System(shown, "cannot use the name", errno);
  }
  if (S_ISDIR(existing.st_mode)) return TRecordError::Of(TRecordError::TKind::IsDirectory, shown);
  if (!force) return TRecordError::Of(TRecordError::TKind::Exists, shown);
  return TRecordOutcome::Ok();
}

TRecordOutcome RecordGif(const TRecordOptions& options, std::uint32_t start,
                         const TRecordReport& report) {
  const std::string shown = TRecordError::Quoted(options.Output);
  const fs::path output{options.Output};
  const std::string name = output.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return TRecordError::Of(TRecordError::TKind::IsDirectory, shown);
  }
  const std::string parent = output.has_parent_path() ? output.parent_path().string() : ".";
  TRecordResult<TOwnedFd> folder = OpenFolder(parent, shown, false, true);
  if (!folder.IsOk()) return folder.Outcome();
  if (TRecordOutcome free = CheckGifName(folder.Value().Get(), name, options.Force, shown);
      !free.IsOk()) {
    return free;
  }
  TRecordResult<std::unique_ptr<TOutputFile>> file =
      TOutputFile::Make(folder.Value().Get(), name, shown);
  if (!file.IsOk()) return file.Outcome();
  TFdWriter out{file.Value()->Descriptor(), shown, report.StopOnSignals};
  if (TRecordOutcome written = WriteGif(options, start, report, out); !written.IsOk()) {
    return written;
  }
  return file.Value()->Publish(options.Force, report.StopOnSignals);
}

// Frame k into the folder, flushed to disk.
TRecordOutcome WriteFrame(const TFrameFolder& folder, const std::string& name,
                          const std::string& shown, const TBitmap& surface,
                          const TRecordReport& report) {
  const TOwnedFd file{::openat(folder.Fd(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
  if (!file.IsOpen()) return TRecordError::System(shown, "cannot create", errno);
  TFdWriter out{file.Get(), shown, report.StopOnSignals};
  if (TRecordOutcome written = WritePng(out, surface); !written.IsOk()) return written;
  if (::fsync(file.Get()) != 0) return TRecordError::System(shown, "cannot write", errno);
  return TRecordOutcome::Ok();
}

TRecordOutcome RecordPngs(const TRecordOptions& options, std::uint32_t start,
                          const TRecordReport& report) {
  const std::string shown = TRecordError::Quoted(options.Output);
  fs::path directory{options.Output};
  while (directory.has_relative_path() && directory.filename().empty()) {
    directory = directory.parent_path();  // "frames/" names "frames"
  }
  const std::string name = directory.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return TRecordError::System(shown, "cannot replace the directory", EINVAL);
  }
  const fs::path parent = directory.has_parent_path() ? directory.parent_path() : ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return TRecordError::System(shown, "cannot create the directory", ec.value());
  TRecordResult<TOwnedFd> opened = OpenFolder(parent.string(), shown, false, true);
  if (!opened.IsOk()) return opened.Outcome();
  const int folder = opened.Value().Get();
  TRecordResult<TDirectoryFound> inspected =
      InspectDirectory(folder, name, shown, [&report] { return Stopped(report); });
  if (!inspected.IsOk()) return inspected.Outcome();
  const TDirectoryFound found = inspected.Value();
  if (found.What == TExisting::Frames && !options.Force) {
    return TRecordError::Of(TRecordError::TKind::Exists, shown);
  }
  // The mode of the directory it replaces, or of one made now.
  mode_t mode = found.Mode;
  if (found.What == TExisting::Nothing) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0777 & ~mask;
  }
  TRecordResult<std::unique_ptr<TFrameFolder>> made = TFrameFolder::Make(folder, shown);
  if (!made.IsOk()) return made.Outcome();
  TFrameFolder& frames = *made.Value();
  TRecordOutcome recorded =
      RunFrames(options, start, report, true,
                [&](std::int64_t k, const TBitmap& surface, const TFieldDamage&) {
                  const std::string file = FrameFileName(k, options.Frames);
                  return WriteFrame(frames, file, TRecordError::Quoted((directory / file).string()),
                                    surface, report);
                });
  if (!recorded.IsOk()) return recorded;
  if (::fchmod(frames.Fd(), mode) != 0 || !FlushFolder(frames.Fd())) {
    return TRecordError::System(shown, "cannot write", errno);
  }
  // The last moment to stop, as for a single file.
  if (TRecordOutcome going = UnlessStopped(report); !going.IsOk()) return going;
  if (TRecordOutcome placed = PutInPlace(folder, parent, frames, name, shown, found, options.Force);
      !placed.IsOk()) {
    return placed;
  }
  if (!FlushFolder(folder)) return TRecordError::Unflushed(shown, errno);
  return TRecordOutcome::Ok();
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
  TRecordOutcome done = TRecordOutcome::Ok();
  // The one place an exception is caught: what the standard library throws when memory runs
  // out (the frames, a palette, a name), with everything made by then unwound.
  try {
    if (to_standard_output) {
      done = RecordGifToStandardOutput(options, start_time_of_day_ms, report);
    } else if (gif) {
      done = RecordGif(options, start_time_of_day_ms, report);
    } else {
      done = RecordPngs(options, start_time_of_day_ms, report);
    }
  } catch (const std::bad_alloc&) {
    done = TRecordError::System(shown, "cannot record", ENOMEM);
  }
  if (!done.IsOk()) {
    const TRecordError& failed = done.Failure();
    // A signal that ended a write shows there as EINTR: the signal is what happened, unless
    // the output was in place by then.
    const int signal = failed.InPlace() ? 0 : Stopped(report);
    const TRecordError what = signal != 0 ? TRecordError::Stopped(signal) : failed;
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
