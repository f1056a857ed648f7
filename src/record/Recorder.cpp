// Recorder.cpp: frame k of a recording is drawn at the time of day start + (k - 1) × 50 ms;
// every file appears under its own name only once it is complete.
#include "Recorder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "ImageFiles.h"
#include "OffscreenApplication.h"

namespace velmira {

namespace fs = std::filesystem;

namespace {

constexpr int kGifDelayCs = 5;

bool EndsWithGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".gif";
}

// A name beside `path` that no other process writes to.
fs::path TemporaryFor(const fs::path& path) {
  return path.parent_path() /
         ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()));
}

class Progress {
 public:
  Progress(const TRecordReport& report, std::int64_t total) : report_(report), total_(total) {}
  void Frame(std::int64_t k) {
    if (!report_.Progress) return;
    const std::int64_t percent = k * 100 / total_;
    if (percent == shown_ && k != total_) return;
    shown_ = percent;
    report_.Err << "\rrecording frame " << k << " of " << total_ << " (" << percent << " %)"
                << (k == total_ ? "\n" : "") << std::flush;
  }

 private:
  const TRecordReport& report_;
  std::int64_t total_;
  std::int64_t shown_ = -1;
};

bool Cancelled(const TRecordReport& report) {
  return report.Cancel != nullptr && report.Cancel->load();
}

int Fail(const TRecordReport& report, const std::string& message) {
  report.Err << "velmira-record: " << message << "\n";
  return 1;
}

// Runs the form and calls `write` with the surface after each frame; stops on false.
int RunFrames(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report,
              const std::function<bool(std::int64_t, const TBitmap&)>& write) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  Progress progress{report, options.Frames};
  for (std::int64_t k = 1; k <= options.Frames; ++k) {
    if (Cancelled(report)) {
      report.Err << "\nvelmira-record: interrupted\n";
      return 130;
    }
    app.RunUntilNextTick(form.RenderTimer);
    if (!write(k, *form.RenderAreaImage.Picture())) return 1;
    progress.Frame(k);
  }
  return 0;
}

int RecordGif(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const fs::path output{options.Output};
  std::error_code ec;
  if (fs::is_directory(output, ec)) return Fail(report, "'" + options.Output + "' is a directory");
  if (fs::exists(output, ec) && !options.Force) {
    return Fail(report, "'" + options.Output + "' exists; --force replaces it");
  }
  const fs::path temporary = TemporaryFor(output);
  int code = 0;
  {
    TGifWriter gif{temporary.string(), 512, 384, kGifDelayCs};
    if (!gif.Error().empty()) return Fail(report, "'" + options.Output + "': " + gif.Error());
    code = RunFrames(options, start, report, [&](std::int64_t, const TBitmap& bitmap) {
      if (gif.AddFrame(bitmap)) return true;
      Fail(report, "'" + options.Output + "': " + gif.Error());
      return false;
    });
    if (code == 0 && !gif.Close()) code = Fail(report, "'" + options.Output + "': " + gif.Error());
  }
  if (code == 0) fs::rename(temporary, output, ec);
  if (code == 0 && ec)
    code = Fail(report, "cannot rename to '" + options.Output + "': " + ec.message());
  if (code != 0) fs::remove(temporary, ec);
  return code;
}

int RecordPngs(const TRecordOptions& options, std::uint32_t start, const TRecordReport& report) {
  const fs::path directory{options.Output};
  std::error_code ec;
  if (fs::exists(directory, ec)) {
    if (!fs::is_directory(directory, ec)) {
      return Fail(report, "'" + options.Output + "' exists and is not a directory");
    }
    if (!options.Force) {
      for (std::int64_t k = 1; k <= options.Frames; ++k) {
        const fs::path file = directory / FrameFileName(k, options.Frames);
        if (fs::exists(file, ec)) {
          return Fail(report, "'" + file.string() + "' exists; --force replaces it");
        }
      }
    }
  } else if (!fs::create_directories(directory, ec)) {
    return Fail(report, "cannot create directory '" + options.Output + "': " + ec.message());
  }
  return RunFrames(options, start, report, [&](std::int64_t k, const TBitmap& bitmap) {
    const fs::path file = directory / FrameFileName(k, options.Frames);
    const fs::path temporary = TemporaryFor(file);
    std::string error = WritePng(temporary.string(), bitmap);
    std::error_code rename_error;
    if (error.empty()) fs::rename(temporary, file, rename_error);
    if (rename_error) error = "cannot rename: " + rename_error.message();
    if (error.empty()) return true;
    fs::remove(temporary, rename_error);
    Fail(report, "'" + file.string() + "': " + error);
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
