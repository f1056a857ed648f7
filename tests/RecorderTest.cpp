// RecorderTest.cpp: velmira-record's arguments, its refusals and the files it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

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

TEST(Recorder, PrintsUsageOnHelp) {
  const auto result = RunProgram(kRecorder, {"--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_NE(result.Out.find("usage: velmira-record"), std::string::npos);
}

}  // namespace
}  // namespace velmira
