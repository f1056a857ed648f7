// SPDX-License-Identifier: MIT
// RecorderTest.cpp: velmira-record's arguments, its refusals and the files it writes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <sstream>
#include <thread>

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

std::size_t WidestLine(const std::string& text) {
  std::size_t widest = 0;
  std::istringstream lines{text};
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  return widest;
}

// How the recorder's standard output is given to it.
struct StandardOutput {
  int fd = -1;  // dup'ed to 1; -1: closed
  bool sigpipe_ignored = false;
};

// Starts the recorder with `out` as its standard output and its errors into `err`; its pid.
int StartRecorder(const std::vector<std::string>& args, StandardOutput out,
                  const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out.fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out.fd, 1);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // An ignored signal stays ignored in the child; any other disposition becomes the default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  if (!out.sigpipe_ignored) {
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  std::vector<std::string> command = test::CommandFor(kRecorder, args);
  std::vector<char*> argv = test::ArgumentVector(command);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Whether process `pid` sleeps on its output: asleep on a full pipe, in the write itself or in
// the wait for room that comes before it.
bool BlockedOnOutput(int pid) {
  const long call = test::SleepingIn(pid);
  return call == SYS_write || call == SYS_ppoll;
}

// A pipe whose ends are closed with the object; neither is inherited but as standard output.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  Pipe(Pipe&&) = delete;
  Pipe& operator=(Pipe&&) = delete;
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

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

TEST(RecordArgs, TakeANumberForItsValueWhateverItsLeadingZeros) {
  struct Case {
    std::string frames;
    std::int64_t value;  // 0: refused
  };
  for (const Case& c : {Case{"0000000000000000001", 1}, Case{std::string(40, '0') + "200", 200},
                        Case{"001000000", 1'000'000}, Case{"0001000001", 0}, Case{"0000", 0},
                        Case{"00000000000000000000000000000000000000000000000000000000", 0}}) {
    const std::vector<std::string> args{"--frames", c.frames, "out.gif"};
    const TParsedRecordArgs parsed = ParseRecordArgs(args);
    if (c.value == 0) {
      EXPECT_TRUE(std::holds_alternative<TUsageError>(parsed)) << c.frames;
    } else {
      ASSERT_TRUE(std::holds_alternative<TRecordOptions>(parsed)) << c.frames;
      EXPECT_EQ(std::get<TRecordOptions>(parsed).Frames, c.value) << c.frames;
    }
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
                      BadArgs{"TwoOutputs", {"OUT", "OUT"}, "more than one OUTPUT"},
                      BadArgs{"NewlineInAValue", {"--frames", "2\n", "OUT"}, "not '2'$'\\n' "},
                      BadArgs{
                          "EscapeInAnOption", {"--\x1b[31m", "OUT"}, "option '--'$'\\033''[31m'"}),
    [](const auto& tp) { return tp.param.name; });

// In one line that names the output as a shell would read it back: never a raw newline or
// escape sequence from the name.
TEST(Recorder, ReportsAnOutputItCannotWriteWithCode1) {
  struct Case {
    const char* output;
    const char* named;
  };
  for (const Case c : {Case{"/proc/velmira-test.gif", "'/proc/velmira-test.gif'"},
                       Case{"/proc/velmira-test-frames", "'/proc/velmira-test-frames'"},
                       Case{"/proc/\x1b[31m\nred.gif", "'/proc/'$'\\033''[31m'$'\\n''red.gif'"}}) {
    const auto result = RunProgram(kRecorder, {"--frames", "2", c.output});
    EXPECT_EQ(result.ExitCode, 1) << c.named;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_EQ(result.Err.find('\x1b'), std::string::npos) << c.named;
    EXPECT_NE(result.Err.find(std::string{"velmira-record: "} + c.named + ": "), std::string::npos)
        << result.Err;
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
  // Nothing said: the exit code tells, and no progress when stderr is not a terminal.
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err, "");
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
  EXPECT_EQ(result.Out + result.Err, "");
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
// that gifsicle made of the same frames when this was written: 137,353 bytes (ours: 137,292).
// gifsicle's size today is reported beside it.
TEST(Recorder, WritesGifsThatDecodeExactlyAndAsSmallAsTheBestOptimiser) {
  const test::TempDir temp{"gifsize"};
  const fs::path dir = temp.Path();
  const fs::path gif = dir / "ours.gif";
  constexpr int kFrames = 200;
  constexpr std::uintmax_t kBestOptimiserBytes = 137'353;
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
  const auto ours = static_cast<std::int64_t>(fs::file_size(gif));
  const auto gifsicle = static_cast<std::int64_t>(fs::file_size(best));
  RecordProperty("bytes", std::to_string(ours));
  RecordProperty("gifsicle_O3_bytes", std::to_string(gifsicle));
  std::cout << "200 frames from 07:00:00.000: " << ours << " bytes; gifsicle -O3: " << gifsicle
            << "\n";
  EXPECT_LE(static_cast<std::uintmax_t>(ours), kBestOptimiserBytes);
}

TEST(Recorder, AnswersHelpAndVersionAndReportsAnOutputItCannotWrite) {
  auto result = RunProgram(kRecorder, {"--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_NE(result.Out.find("usage: velmira-record"), std::string::npos);
  EXPECT_LE(WidestLine(result.Out), 80U) << result.Out;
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
  for (const char* output : {"out.gif", "frames"}) {
    const test::TempDir temp{"appears"};
    const std::string log = temp.Path() + "/log";
    const fs::path dir = fs::path{temp.Path()} / "target";  // nothing else open in it
    fs::create_directory(dir);
    const int pid =
        test::StartProgram(kRecorder, {"--frames", "400", (dir / output).string()}, {}, log);
    ASSERT_TRUE(test::WaitForOpenFileIn(pid, dir.string(), 10'000));
    std::ofstream{dir / output} << "precious";
    EXPECT_EQ(test::WaitProgram(pid, 60'000), 1) << output;
    EXPECT_EQ(Slurp(dir / output), "precious") << output;
    EXPECT_EQ(CountEntries(dir), 1U) << output;
    const std::string said = Slurp(log);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("appeared while recording"), std::string::npos) << said;
  }
}

// Killed or stopped at any moment, it leaves nothing under the output's name; SIGINT and
// SIGTERM leave nothing at all, SIGKILL at most its own folder or file under a random name.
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
      ASSERT_TRUE(test::WaitForOpenFileIn(pid, target.string(), 10'000));
      ::usleep(100'000);
      ::kill(pid, c.signal);
      EXPECT_EQ(test::WaitProgram(pid, 10'000), c.code) << output << " " << c.signal;
      for (const auto& entry : fs::directory_iterator{target}) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(c.signal == SIGKILL && name.starts_with(".vr-")) << name << " was left";
      }
    }
  }
}

// The longest name a folder allows is taken; one longer is refused before anything is recorded.
TEST(RecorderFiles, TakeTheLongestNameAFolderAllowsAndRefuseALongerOneAtOnce) {
  const test::TempDir temp{"long"};
  const std::string name = std::string(251, 'n') + ".gif";
  const auto result = RunProgram(kRecorder, {"--frames", "2", temp.Path() + "/" + name});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(test::ReadGif(temp.Path() + "/" + name).Frames.size(), 2U);

  const fs::path longer = fs::path{temp.Path()} / "longer";
  fs::create_directory(longer);
  const std::string log = temp.Path() + "/log";
  const int pid = test::StartProgram(
      kRecorder, {"--frames=1000000", (longer / ("n" + name)).string()}, {}, log);
  EXPECT_EQ(test::WaitProgram(pid, 30'000), 1);
  const std::string said = Slurp(log);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(": File name too long\n"), std::string::npos) << said;
  EXPECT_EQ(CountEntries(longer), 0U);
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

// A recording into a named file writes nothing on standard output, so one that cannot be
// written (full, closed, open for reading) never turns a complete recording into a failure.
TEST(RecorderStandardOutput, IsNotWrittenWhenTheOutputIsNamed) {
  const test::TempDir temp{"named"};
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  for (const int fd : {full, -1, read_only}) {
    for (const char* output : {"out.gif", "frames"}) {
      const fs::path path = fs::path{temp.Path()} / output;
      const std::string err = temp.Path() + "/err";
      const int pid = StartRecorder({"--frames=2", path.string()}, {fd}, err);
      EXPECT_EQ(test::WaitProgram(pid, 30'000), 0) << fd << " " << output;
      EXPECT_EQ(Slurp(err), "") << fd << " " << output;
      if (fs::path{output}.extension() == ".gif") {
        EXPECT_EQ(test::ReadGif(path.string()).Frames.size(), 2U) << fd;
      } else {
        EXPECT_EQ(CountEntries(path), 2U) << fd;
      }
      fs::remove_all(path);
    }
  }
  ::close(read_only);
  ::close(full);
}

// Started from a shell with standard descriptors closed (`velmira-record ... 2>&-`), it finds
// /dev/null there: the GIF it opens never takes standard error's number, and comes out whole.
TEST(RecorderStandardDescriptors, ClosedOnesAreNullAndTheGifComesOutWhole) {
  const test::TempDir temp{"closed-descriptors"};
  const fs::path gif = fs::path{temp.Path()} / "out.gif";
  for (const char* closing : {"2>&-", "1>&- 2>&-", "0<&- 1>&- 2>&-"}) {
    // The recorder's command as the shell's arguments: itself, or under the emulator.
    std::vector<std::string> args{"-c", std::string{R"(exec "$@" )"} + closing, "sh"};
    const auto command = test::CommandFor(kRecorder, {"--frames=3", gif.string()});
    args.insert(args.end(), command.begin(), command.end());
    const auto result = RunProgram("/bin/sh", args);
    EXPECT_EQ(result.ExitCode, 0) << closing;
    EXPECT_EQ(test::ReadGif(gif.string()).Frames.size(), 3U) << closing;
    fs::remove(gif);
  }
}

// Standard output that cannot take the GIF is refused in one line with what the system says,
// whatever the reason.
TEST(RecorderStandardOutput, RefusesOneItCannotWriteInOneLine) {
  const test::TempDir temp{"unwritable"};
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  struct Case {
    const char* name;
    int fd;
    const char* says;
  };
  for (const Case c :
       {Case{"read-only", read_only, "Bad file descriptor"},
        Case{"closed", -1, "Bad file descriptor"}, Case{"full", full, "No space left on device"}}) {
    const std::string err = temp.Path() + "/err";
    const int pid = StartRecorder({"--frames=3", "-"}, {c.fd}, err);
    EXPECT_EQ(test::WaitProgram(pid, 30'000), 1) << c.name;
    EXPECT_EQ(Slurp(err),
              std::string{"velmira-record: standard output: cannot write: "} + c.says + "\n")
        << c.name;
  }
  ::close(read_only);
  ::close(full);
}

// SIGINT and SIGTERM end it at once, even while it waits for a reader to make room in a pipe.
TEST(RecorderStandardOutput, StopsAtOnceOnASignalWhileAWriteBlocks) {
  const test::TempDir temp{"blocked"};
  for (const int signal : {SIGINT, SIGTERM}) {
    Pipe pipe;
    const std::string err = temp.Path() + "/err";
    const int pid = StartRecorder({"--frames=1000", "-"}, {pipe.Write()}, err);
    pipe.CloseWrite();
    // Nobody reads: once the pipe is full, the recorder waits in write(2).
    ASSERT_TRUE(test::WaitUntil(std::chrono::seconds{30}, [&] { return BlockedOnOutput(pid); }))
        << signal;
    ::kill(pid, signal);
    EXPECT_EQ(test::WaitProgram(pid, 10'000), 128 + signal) << signal;
    EXPECT_EQ(Slurp(err), "velmira-record: interrupted\n") << signal;
  }
}

// A reader that leaves ends it as it ends any filter: quietly by SIGPIPE, or, where SIGPIPE is
// ignored, in one line with code 1.
TEST(RecorderStandardOutput, EndsAsAFilterDoesWhenTheReaderLeaves) {
  const test::TempDir temp{"reader-left"};
  for (const bool ignored : {false, true}) {
    Pipe pipe;
    const std::string err = temp.Path() + "/err";
    const int pid = StartRecorder({"--frames=1000", "-"}, {pipe.Write(), ignored}, err);
    pipe.CloseWrite();
    // What `head -c 100` reads, and then it leaves.
    std::string head(100, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
      const ssize_t n = ::read(pipe.Read(), head.data() + got, head.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, head.size()) << ignored;
    EXPECT_EQ(head.substr(0, 6), "GIF89a");
    pipe.CloseRead();
    EXPECT_EQ(test::WaitProgram(pid, 30'000), ignored ? 1 : 128 + SIGPIPE) << ignored;
    EXPECT_EQ(Slurp(err),
              ignored ? "velmira-record: standard output: cannot write: Broken pipe\n" : "");
  }
}

constexpr int kCannotBecomeUser = 99;

// Runs `program` as `uid` (when this is root) with its standard error in `err`; its pid. It
// ends with kCannotBecomeUser when it could not become `uid`.
int RunAs(uid_t uid, const std::string& program, const std::vector<std::string>& args,
          const std::string& err) {
  // The command is made before the child becomes `uid`: an emulated test learns its own
  // architecture from its program's file, which `uid` may not read (in a 0700 home).
  std::vector<std::string> command = test::CommandFor(program, args);
  std::vector<char*> argv = test::ArgumentVector(command);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err_fd, 2);
    if (::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(kCannotBecomeUser);
    }
    ::execv(argv[0], argv.data());
    const int why = errno;  // said, so that a failing row shows what stopped it
    ::dprintf(2, "cannot run %s: %s\n", argv[0], std::strerror(why));
    ::_exit(98);
  }
  ::close(err_fd);
  return pid;
}

// A folder others may write to and search but not read (a drop box) takes a GIF or frames.
TEST(RecorderFiles, WriteAGifOrFramesIntoAFolderThatCannotBeRead) {
  const test::TempDir temp{"drop-box"};
  const fs::path drop = fs::path{temp.Path()} / "drop";
  fs::create_directory(drop);
  // Root reads every folder: the recorder then runs as nobody, who may only write and search.
  constexpr uid_t kNobody = 65534;
  fs::permissions(temp.Path(), static_cast<fs::perms>(0755));
  fs::permissions(drop, static_cast<fs::perms>(0333));
  // A copy that nobody can reach, wherever the build folder is (in root's 0700 home, say).
  const fs::path program = fs::path{temp.Path()} / "velmira-record";
  fs::copy_file(kRecorder, program);
  fs::permissions(program, static_cast<fs::perms>(0755));
  const std::string err = temp.Path() + "/err";
  for (const char* output : {"out.gif", "frames"}) {
    const int pid = RunAs(kNobody, program.string(), {"--frames=2", (drop / output).string()}, err);
    const int code = test::WaitProgram(pid, 30'000);
    if (code == kCannotBecomeUser) GTEST_SKIP() << "root here cannot become nobody";
    EXPECT_EQ(code, 0) << output << ": " << Slurp(err);
  }
  fs::permissions(drop, static_cast<fs::perms>(0755));
  EXPECT_EQ(test::ReadGif((drop / "out.gif").string()).Frames.size(), 2U);
  EXPECT_TRUE(test::ReadPng((drop / "frames" / "frame-00002.png").string()).Error.empty());
  EXPECT_EQ(CountEntries(drop), 2U);
}

}  // namespace
}  // namespace velmira
