// SPDX-License-Identifier: MIT
// RecorderTest.cpp: velmira-record's arguments, its refusals and the files it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "ImageDecode.h"
#include "OffscreenApplication.h"
#include "RecordOptions.h"
#include "Recorder.h"
#include "TestSupport.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;

const std::string kRecorder = VELMIRA_RECORD_PATH;

// The surfaces of `frames` frames starting at `start`, straight from the offscreen back end.
std::vector<std::vector<TColor>> Surfaces(std::uint32_t start, int frames) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  std::vector<std::vector<TColor>> surfaces;
  for (int k = 0; k < frames; ++k) {
    app.RunUntilNextTick(form.RenderTimer);
    const auto pixels = form.RenderAreaImage.Picture()->Pixels();
    surfaces.emplace_back(pixels.begin(), pixels.end());
  }
  return surfaces;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t CountEntries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator{dir}, fs::directory_iterator{}));
}

TEST(RecordTimeOfDay, ParsesValidTimesOnly) {
  EXPECT_EQ(ParseTimeOfDay("00:00:00"), 0U);
  EXPECT_EQ(ParseTimeOfDay("23:59:59.999"), kMsPerDay - 1);
  EXPECT_EQ(ParseTimeOfDay("12:34:56.7"), 45'296'700U);
  EXPECT_EQ(ParseTimeOfDay("12:34:56.07"), 45'296'070U);
  for (const char* bad : {"24:00:00", "12:60:00", "12:00:60", "1:00:00", "12:00:00.",
                          "12:00:00.1234", "12-00-00", "ab:cd:ef", "12:00:00 ", "+1:00:00", ""}) {
    EXPECT_FALSE(ParseTimeOfDay(bad)) << bad;
  }
}

TEST(RecordFileNames, PadToFiveDigitsOrAsManyAsTheCountNeeds) {
  EXPECT_EQ(FrameFileName(7, 200), "frame-00007.png");
  EXPECT_EQ(FrameFileName(99999, 99999), "frame-99999.png");
  EXPECT_EQ(FrameFileName(7, 123456), "frame-000007.png");
  EXPECT_EQ(FrameFileName(1000000, 1000000), "frame-1000000.png");
}

struct BadArgs {
  const char* name;
  std::vector<std::string> args;  // "OUT" stands for the output path
  const char* says;
};
void PrintTo(const BadArgs& c, std::ostream* os) {
  *os << c.name;
}

class RecorderBadInputTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(RecorderBadInputTest, ExitsWithCode2AndWritesNothing) {
  const test::TempDir temp{std::string{"bad-"} + GetParam().name};
  const std::string& dir = temp.Path();
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a == "OUT") a = dir + "/out.gif";
  }
  const auto result = RunProgram(kRecorder, args);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Err.find(GetParam().says), std::string::npos) << result.Err;
  EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  EXPECT_EQ(CountEntries(dir), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Args, RecorderBadInputTest,
    ::testing::Values(BadArgs{"UnknownOption", {"--fast", "OUT"}, "unknown option '--fast'"},
                      BadArgs{"ZeroFrames", {"--frames", "0", "OUT"}, "--frames"},
                      BadArgs{"TooManyFrames", {"--frames=1000001", "OUT"}, "--frames"},
                      BadArgs{"NegativeFrames", {"--frames", "-3", "OUT"}, "--frames"},
                      BadArgs{"FractionalFrames", {"--frames", "2.5", "OUT"}, "--frames"},
                      BadArgs{"FramesWithoutValue", {"OUT", "--frames"}, "needs a value"},
                      BadArgs{"HourOutOfRange", {"--start", "24:00:00", "OUT"}, "--start"},
                      BadArgs{"NotATime", {"--start=noon", "OUT"}, "--start"},
                      BadArgs{"MissingOutput", {"--frames", "3"}, "missing OUTPUT"},
                      BadArgs{"TwoOutputs", {"OUT", "OUT"}, "more than one OUTPUT"}),
    [](const auto& tp) { return tp.param.name; });

TEST(Recorder, ReportsAnOutputItCannotWriteWithCode1) {
  for (const char* output : {"/proc/velmira-test.gif", "/proc/velmira-test-frames"}) {
    const auto result = RunProgram(kRecorder, {"--frames", "2", output});
    EXPECT_EQ(result.ExitCode, 1) << output;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_NE(result.Err.find(output), std::string::npos) << result.Err;
  }
}

TEST(Recorder, ReplacesExistingFilesOnlyWithForce) {
  const test::TempDir temp{"force"};
  const fs::path dir = temp.Path();
  const fs::path gif = dir / "kept.gif";
  std::ofstream{gif} << "precious";
  auto result = RunProgram(kRecorder, {"--frames", "2", gif.string()});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_NE(result.Err.find("--force"), std::string::npos);
  EXPECT_EQ(fs::file_size(gif), 8U);

  const fs::path frames = dir / "frames";
  fs::create_directory(frames);
  std::ofstream{frames / "frame-00002.png"} << "precious";
  result = RunProgram(kRecorder, {"--frames", "2", frames.string()});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(CountEntries(frames), 1U);  // frame 1 was not written either

  EXPECT_EQ(RunProgram(kRecorder, {"--force", "--frames", "2", gif.string()}).ExitCode, 0);
  EXPECT_EQ(test::ReadGif(gif.string()).Frames.size(), 2U);
  EXPECT_EQ(RunProgram(kRecorder, {"--frames", "2", "--force", frames.string()}).ExitCode, 0);
  EXPECT_TRUE(test::ReadPng((frames / "frame-00002.png").string()).Error.empty());
  EXPECT_EQ(CountEntries(dir), 2U);  // no temporary files left behind
  EXPECT_EQ(CountEntries(frames), 2U);
}

TEST(Recorder, WritesPngFramesEqualToTheSurface) {
  const test::TempDir temp{"png"};
  const fs::path dir = fs::path{temp.Path()} / "new" / "frames";
  const auto result =
      RunProgram(kRecorder, {"--frames", "3", "--start", "23:59:59.950", dir.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "wrote 3 frames into " + dir.string() + "\n");
  EXPECT_TRUE(result.Err.empty());  // no progress when stderr is not a terminal
  EXPECT_EQ(CountEntries(dir), 3U);
  const auto surfaces = Surfaces(kMsPerDay - 50, 3);
  for (int k = 1; k <= 3; ++k) {
    const auto png = test::ReadPng((dir / FrameFileName(k, 3)).string());
    ASSERT_TRUE(png.Error.empty()) << png.Error;
    EXPECT_EQ(png.Width, 512);
    EXPECT_EQ(png.Height, 384);
    EXPECT_TRUE(png.Pixels == surfaces[static_cast<std::size_t>(k - 1)]) << "frame " << k;
  }
}

TEST(Recorder, WritesALoopingGifAtFiveHundredthsOfASecondAFrame) {
  const test::TempDir temp{"gif"};
  const fs::path gif = fs::path{temp.Path()} / "field.GIF";
  const auto result = RunProgram(kRecorder, {"--frames=20", "--start=06:00:00", gif.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "wrote 20 frames to " + gif.string() + "\n");
  const auto animation = test::ReadGif(gif.string());
  ASSERT_TRUE(animation.Error.empty()) << animation.Error;
  EXPECT_EQ(animation.Width, 512);
  EXPECT_EQ(animation.Height, 384);
  EXPECT_TRUE(animation.LoopsForever);
  EXPECT_EQ(animation.DelaysCs, std::vector<int>(20, 5));
  const auto surfaces = Surfaces(6 * 3'600'000, 20);
  ASSERT_EQ(animation.Frames.size(), 20U);
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_TRUE(animation.Frames[k].Pixels == surfaces[k]) << "frame " << k + 1;
  }
  EXPECT_EQ(fs::status(gif).permissions() & fs::perms::others_read, fs::perms::others_read);
}

// Every frame as an independent decoder (ImageMagick) composes it, and no larger than the best
// that gifsicle makes of the same frames.
TEST(Recorder, WritesGifsThatDecodeExactlyAndAsSmallAsTheBestOptimiser) {
  const test::TempDir temp{"gifsize"};
  const fs::path dir = temp.Path();
  const fs::path gif = dir / "ours.gif";
  constexpr int kFrames = 200;
  ASSERT_EQ(RunProgram(kRecorder, {"--frames=200", "--start=07:00:00.000", gif.string()}).ExitCode,
            0);
  const auto surfaces = Surfaces(7 * 3'600'000, kFrames);

  const fs::path raw = dir / "frames.rgb";
  ASSERT_EQ(
      std::system(("convert " + gif.string() + " -coalesce -depth 8 rgb:" + raw.string()).c_str()),
      0);
  const std::string bytes = Slurp(raw);
  ASSERT_EQ(bytes.size(), std::size_t{kFrames} * 512 * 384 * 3);
  int wrong_frames = 0;
  for (std::size_t k = 0; k < kFrames; ++k) {
    bool same = true;
    for (std::size_t p = 0; p < std::size_t{512} * 384 && same; ++p) {
      const auto* rgb =
          reinterpret_cast<const unsigned char*>(bytes.data()) + (k * 512 * 384 + p) * 3;
      same = (rgb[0] | rgb[1] << 8U | rgb[2] << 16U) == static_cast<int>(surfaces[k][p]);
    }
    wrong_frames += same ? 0 : 1;
  }
  EXPECT_EQ(wrong_frames, 0);

  const fs::path whole = dir / "whole.gif";
  const fs::path best = dir / "best.gif";
  ASSERT_EQ(
      std::system(("gifsicle --unoptimize " + gif.string() + " -o " + whole.string()).c_str()), 0);
  ASSERT_EQ(std::system(("gifsicle -O3 " + whole.string() + " -o " + best.string()).c_str()), 0);
  EXPECT_LE(fs::file_size(gif), fs::file_size(best));
}

TEST(Recorder, AnswersHelpAndVersionAndReportsAnOutputItCannotWrite) {
  auto result = RunProgram(kRecorder, {"--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_NE(result.Out.find("usage: velmira-record"), std::string::npos);
  result = RunProgram(kRecorder, {"--version"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "velmira-record 1.0.0.1\n");
  for (const char* option : {"--help", "--version"}) {
    result = RunProgram(kRecorder, {option}, "/dev/full");
    EXPECT_EQ(result.ExitCode, 1) << option;
    EXPECT_EQ(result.Err, "velmira-record: write error: No space left on device\n") << option;
  }
}

// Names an attacker could have planted a link at: every name the recorder used to write first,
// for the next few hundred processes, and the output itself.
TEST(RecorderFiles, FollowNoLinkPlantedInTheFolder) {
  const test::TempDir temp{"planted"};
  const fs::path dir = temp.Path();
  const fs::path victim = dir / "victim";
  std::ofstream{victim} << "precious";
  fs::create_directory(dir / "shared");
  int next_pid = 0;
  std::ifstream{"/proc/sys/kernel/ns_last_pid"} >> next_pid;
  for (int pid = next_pid; pid < next_pid + 400; ++pid) {
    fs::create_symlink("../victim", dir / "shared" / (".out.gif.tmp-" + std::to_string(pid)));
  }
  auto result = RunProgram(kRecorder, {"--frames", "2", (dir / "shared" / "out.gif").string()});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(Slurp(victim), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "shared" / "out.gif")));

  // A link at the output's own name is a file that exists: refused, and with --force replaced
  // by the recording itself rather than followed.
  fs::create_symlink("../victim", dir / "shared" / "linked.gif");
  result = RunProgram(kRecorder, {"--frames", "2", (dir / "shared" / "linked.gif").string()});
  EXPECT_EQ(result.ExitCode, 1);
  result =
      RunProgram(kRecorder, {"--force", "--frames", "2", (dir / "shared" / "linked.gif").string()});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(Slurp(victim), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "shared" / "linked.gif")));

  // Nor does a link planted at the name of a frame directory send the frames elsewhere.
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink("../elsewhere", dir / "shared" / "frames");
  for (const char* force : {"--frames=2", "--force"}) {
    result = RunProgram(kRecorder, {force, "--frames=2", (dir / "shared" / "frames").string()});
    EXPECT_EQ(result.ExitCode, 1) << force;
    EXPECT_NE(result.Err.find("symbolic link"), std::string::npos) << result.Err;
    EXPECT_EQ(CountEntries(dir / "elsewhere"), 0U) << force;
  }
}

// A file that appears at the output's name while the recording runs is kept, and said so.
TEST(RecorderFiles, KeepAFileThatAppearsWhileRecording) {
  struct Case {
    const char* output;
    const char* appears;  // relative to the temporary folder
  };
  for (const Case c : {Case{"out.gif", "out.gif"}, Case{"frames", "frames/frame-00400.png"}}) {
    const test::TempDir temp{"appears"};
    const std::string log = temp.Path() + "/log";
    const fs::path dir = fs::path{temp.Path()} / "target";  // nothing else open in it
    fs::create_directory(dir);
    const int pid =
        test::StartProgram(kRecorder, {"--frames", "400", (dir / c.output).string()}, {}, log);
    const fs::path watched = fs::path{c.output} == "frames" ? dir / "frames" : dir;
    while (!fs::exists(watched)) ::usleep(1000);
    ASSERT_TRUE(test::WaitForOpenFileIn(pid, watched.string(), 10'000));
    std::ofstream{dir / c.appears} << "precious";
    EXPECT_EQ(test::WaitProgram(pid, 60'000), 1) << c.output;
    EXPECT_EQ(Slurp(dir / c.appears), "precious") << c.output;
    const std::string said = Slurp(log);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("appeared while recording"), std::string::npos) << said;
  }
}

// Killed or stopped at any moment, it leaves no file that is not complete.
TEST(RecorderFiles, LeaveNothingHalfWrittenWhenStopped) {
  struct Case {
    int signal;
    int code;
  };
  for (const Case c : {Case{SIGKILL, 128 + SIGKILL}, Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    for (const char* output : {"out.gif", "frames"}) {
      const test::TempDir temp{"stopped"};
      const fs::path dir = temp.Path();
      const fs::path target = dir / "target";
      fs::create_directory(target);
      const int pid =
          test::StartProgram(kRecorder, {"--frames", "100000", (target / output).string()}, {},
                             (dir / "log").string());
      const fs::path watched = fs::path{output} == "frames" ? target / "frames" : target;
      while (!fs::exists(watched)) ::usleep(1000);
      ASSERT_TRUE(test::WaitForOpenFileIn(pid, watched.string(), 10'000));
      ::usleep(100'000);
      ::kill(pid, c.signal);
      EXPECT_EQ(test::WaitProgram(pid, 10'000), c.code) << output << " " << c.signal;
      for (const auto& entry : fs::recursive_directory_iterator{target}) {
        if (entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("frame-", 0), 0U) << name << " was left";
        EXPECT_TRUE(test::ReadPng(entry.path().string()).Error.empty()) << name;
      }
    }
  }
}

TEST(RecorderFiles, TakeTheLongestNameAFolderAllows) {
  const test::TempDir temp{"long"};
  const std::string name = std::string(251, 'n') + ".gif";
  const auto result = RunProgram(kRecorder, {"--frames", "2", temp.Path() + "/" + name});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(test::ReadGif(temp.Path() + "/" + name).Frames.size(), 2U);
}

TEST(Recorder, WritesTheGifToStandardOutputButNotToATerminal) {
  const test::TempDir temp{"stdout"};
  const std::string out = temp.Path() + "/piped.gif";
  { std::ofstream{out}; }
  auto result = RunProgram(kRecorder, {"--frames=3", "--start=12:00:00", "-"}, out);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const auto animation = test::ReadGif(out);
  const auto surfaces = Surfaces(12 * 3'600'000, 3);
  ASSERT_EQ(animation.Frames.size(), 3U) << animation.Error;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(animation.Frames[k].Pixels == surfaces[k]);

  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  result = RunProgram(kRecorder, {"--frames=3", "-"}, ::ptsname(terminal));
  ::close(terminal);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Err.find("terminal"), std::string::npos) << result.Err;
}

}  // namespace
}  // namespace velmira
