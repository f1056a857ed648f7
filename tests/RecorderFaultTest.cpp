// SPDX-License-Identifier: MIT
// RecorderFaultTest.cpp: velmira-record with its calls made to fail or to hang (FaultShim.c):
// each failure ends in one line and the exit code that says what is on disk, and that is what
// is on disk: nothing under the output's name, what was there before, or the whole recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ImageDecode.h"
#include "TestSupport.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;

// The build must define this macro. The recorder runs as a child process, so a fault loaded into
// it strikes the recorder's calls and leaves the test's own untouched.
const std::string kRecorder = VELMIRA_RECORD_PATH;
// Must stay a single digit, since the frame names are made by putting one digit after
// "frame-0000". The fsync numbers in the cases rest on it too: with 3 frames, the frames' folder
// is call 4 and the folder above it call 5, so another count means renumbering those.
constexpr int kFrames = 3;

// A file that is missing or cannot be opened reads as an empty string, so comparing with "old" or
// "mark" fails for it as well. For the log it means that no file and no output look alike.
std::string Slurp(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What is left in the folder of the output.
enum class TLeft {
  Nothing,  // nothing at all: not under the name, nor under a name of the recorder's own
  Old,      // what was there before, as it was
  New,      // the whole recording, and nothing else
  Mark,     // the file the shim made at the output's name while it recorded
};

struct FaultCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores; the temporary folder is named after it as well.
  const char* name;
  const char* output;              // "out.gif" or "frames"
  bool old;                        // an older output is there, and --force replaces it
  std::vector<std::string> fault;  // VELMIRA_FAULT_… settings but the mark
  // In the cases below, 0 goes with a whole recording and no message, 1 with an output that was
  // not put in place, and 3 with a whole recording whose folder could not be flushed.
  int code;
  const char* says;  // in the one line said; empty: nothing said
  TLeft left;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// FaultCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// The setting carries the number and not the name of the error: on Linux ENOSPC is 28, which gives
// "VELMIRA_FAULT_ERRNO=28".
std::string Errno(int error) {
  return "VELMIRA_FAULT_ERRNO=" + std::to_string(error);
}

// The shim under the recorder; ASan's run-time, which asks to come first, is told it need not.
std::vector<std::string> ShimEnvironment(const std::vector<std::string>& fault) {
  std::vector<std::string> env = fault;
  // The dynamic loader puts a preloaded library ahead of libc when it looks up symbols, which is
  // how the shim's versions of the calls are reached without changing the recorder.
  env.emplace_back(std::string{"LD_PRELOAD="} + VELMIRA_FAULT_SHIM);
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and this one is added after them: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0". With nothing set, the value just begins with the
  // colon, which separates options.
  env.emplace_back(std::string{"ASAN_OPTIONS="} + (asan != nullptr ? asan : "") +
                   ":verify_asan_link_order=0");
  return env;
}

// An older output: a GIF, or a recording's frames, each holding "old".
void PlaceOld(const fs::path& output) {
  // The extension alone tells the two kinds of output apart: "out.gif" is one file, while "frames"
  // has none and is made as a folder. ExpectOutput goes by the same rule, so the two must be
  // changed together.
  if (output.extension() == ".gif") {
    std::ofstream{output} << "old";
    return;
  }
  fs::create_directory(output);
  // Frames count from 1, so this makes frame-00001.png to frame-00003.png, the same names that are
  // looked for after a recording. Each stream is a temporary that is closed, and so written out,
  // at the end of its statement.
  for (int k = 1; k <= kFrames; ++k)
    std::ofstream{output / ("frame-0000" + std::to_string(k) + ".png")} << "old";
}

// What is under the output's name.
void ExpectOutput(TLeft left, const fs::path& output, const std::string& name) {
  const bool gif = output.extension() == ".gif";
  switch (left) {
    case TLeft::Nothing:
      // symlink_status does not follow links, so even a link that points nowhere counts as
      // something left under the name. A plain exists(output) would follow it and report nothing
      // there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(output))) << name;
      return;
    // Serves both kinds of output: where frames were recorded, the mark is still a plain file,
    // standing at the name their folder was to take.
    case TLeft::Mark:
      EXPECT_TRUE(Slurp(output) == "mark") << name;
      return;
    case TLeft::Old:
      if (gif) {
        EXPECT_TRUE(Slurp(output) == "old") << name;  // not a dump of what replaced it
        return;
      }
      // Two checks make "as it was" exact: the loop catches a frame that is missing or changed,
      // and the count after it catches a file that was added.
      for (int k = 1; k <= kFrames; ++k) {
        EXPECT_EQ(Slurp(output / ("frame-0000" + std::to_string(k) + ".png")), "old") << name;
      }
      EXPECT_EQ(std::distance(fs::directory_iterator{output}, {}), kFrames) << name;
      return;
    case TLeft::New:
      if (gif) {
        // Decoding proves more than that a file exists: the three bytes "old" are no GIF, so an
        // output that was never replaced cannot pass for the new one.
        EXPECT_EQ(test::ReadGif(output.string()).Frames.size(), std::size_t{kFrames}) << name;
        return;
      }
      // Each frame has to decode by itself, so one "old" placeholder left among new frames is
      // found and named by its number. The count afterwards rules out extra files in the folder.
      for (int k = 1; k <= kFrames; ++k) {
        const auto png =
            test::ReadPng((output / ("frame-0000" + std::to_string(k) + ".png")).string());
        EXPECT_TRUE(png.Error.empty()) << name << " frame " << k << ": " << png.Error;
      }
      EXPECT_EQ(std::distance(fs::directory_iterator{output}, {}), kFrames) << name;
      return;
  }
}

// What is under the output's name, and nothing else in its folder `dir`.
void ExpectLeft(TLeft left, const fs::path& dir, const fs::path& output, const std::string& name) {
  // An empty folder passes this loop, and whether the output should exist is left to ExpectOutput.
  // The paths are compared as spelled, so `output` must have been built as `dir` / name, the form
  // in which the iterator gives its entries.
  for (const auto& entry : fs::directory_iterator{dir}) {
    EXPECT_EQ(entry.path(), output) << name << ": " << entry.path() << " was left";
  }
  ExpectOutput(left, output, name);
}

// Holds no state: each case makes its own folder in the test body, and the class only ties the
// table of cases to the test.
class RecorderFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Runs the recorder once per case, then checks three things separately: the exit code, what was
// said, and what is on disk. Any of them can fail while the others hold, for instance a correct
// message with a stray temporary file left behind.
TEST_P(RecorderFaultTest, EndsAsWhatIsLeftOnDiskSays) {
  const FaultCase& c = GetParam();
#ifdef VELMIRA_SANITIZED
  // The setting is compared whole, so the cases skipped in a sanitized build are the two whose
  // fault is exactly this one, GifOutOfMemory and PngOutOfMemory. The skip returns from the test
  // body before a folder is made or a program started.
  for (const std::string& setting : c.fault) {
    if (setting == "VELMIRA_FAULT_CALL=malloc") {
      GTEST_SKIP() << "a malloc of the shim's own cannot stand beside the sanitizer's";
    }
  }
#endif
  const test::TempDir temp{std::string{"fault-"} + c.name};
  // The output gets a folder of its own below the temporary one, because ExpectLeft counts
  // anything beside the output as left over. The log is kept one level up for that reason.
  const fs::path dir = fs::path{temp.Path()} / "target";
  fs::create_directory(dir);
  const fs::path output = dir / c.output;
  if (c.old) PlaceOld(output);
  // The case is const and shared, so the settings are copied before the mark is added. The mark
  // cannot stand in the table, as its path depends on the temporary folder made just now.
  std::vector<std::string> fault = c.fault;
  if (c.left == TLeft::Mark) fault.push_back("VELMIRA_FAULT_MARK=" + output.string());
  std::vector<std::string> args{"--frames", std::to_string(kFrames), "--start", "08:00:00"};
  // The flag follows `old`, so the cases without an older output also show that a recording needs
  // no --force when the name is free.
  if (c.old) args.emplace_back("--force");
  args.push_back(output.string());
  const std::string log = temp.Path() + "/log";
  const int pid = test::StartProgram(kRecorder, args, ShimEnvironment(fault), log);
  // The wait comes before the log and the folder are read, as both may still change while the
  // recorder runs. A recorder killed by a signal gives 128 plus its number, 139 for SIGSEGV, which
  // cannot be taken for the 0, 1 or 3 of the table.
  EXPECT_EQ(test::WaitProgram(pid, 60'000), c.code) << c.name;
  const std::string said = Slurp(log);
  // Silence needs a branch of its own: searching for an empty string succeeds in any text, so the
  // check below would accept every message.
  if (*c.says == '\0') {
    EXPECT_EQ(said, "") << c.name;
  } else {
    // Counting newlines demands one finished line: a second message fails, and so does one without
    // its newline. The table holds only a part of the line, since the text before it has the path
    // of a temporary folder.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
  ExpectLeft(c.left, dir, output, c.name);
}

const std::string kEio = Errno(EIO);
const std::string kEnospc = Errno(ENOSPC);
// The error decides the outcome as much as the call does. When fsync 4 fails with EIO the frames
// are given up with exit code 1, while EINVAL from the same call ends in 0 with the recording in
// place.
const std::string kEinval = Errno(EINVAL);
// Goes with the GIF cases that make renameat2 fail. Where unnamed files are to be had, the cases
// fail other calls to stop a GIF from getting its name: linkat in GifLink, and renameat in
// GifForcedRename.
const std::string kNoTmpfile = "VELMIRA_FAULT_NO_TMPFILE=1";
// Shared by the cases of both kinds that end with 3. By then the output has its name, so the
// failure is reported but the recording, forced or not, stays.
const char* const kUnflushed = "complete and in place, but cannot flush its folder";

// fsync: a GIF's file is 1 and its folder 2; frame k is k, the frames' folder 4, and the folder
// the frames are put in 5.
INSTANTIATE_TEST_SUITE_P(
    Faults, RecorderFaultTest,
    ::testing::Values(FaultCase{"GifWrite",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=write", "VELMIRA_FAULT_NTH=3", kEnospc},
                                1,
                                "out.gif': cannot write: No space left on device",
                                TLeft::Nothing},
                      FaultCase{"GifFsync",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "out.gif': cannot write: Input/output error",
                                TLeft::Nothing},
                      FaultCase{"GifLink",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=linkat", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "out.gif': cannot name the file: Input/output error",
                                TLeft::Nothing},
                      FaultCase{"GifFolderFlush",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=2", kEio},
                                3,
                                kUnflushed,
                                TLeft::New},
                      // A file system whose folders take no fsync (EINVAL): nothing to flush,
                      // and the recording is done.
                      FaultCase{"GifFolderTakesNoFlush",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=2", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"GifForcedRename",
                                "out.gif",
                                true,
                                {"VELMIRA_FAULT_CALL=renameat", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "out.gif': cannot name the file: Input/output error",
                                TLeft::Old},
                      FaultCase{"GifForcedFsync",
                                "out.gif",
                                true,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "cannot write: Input/output error",
                                TLeft::Old},
                      FaultCase{"GifForcedFolderFlush",
                                "out.gif",
                                true,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=2", kEio},
                                3,
                                kUnflushed,
                                TLeft::New},
                      // A file system with neither unnamed files nor RENAME_NOREPLACE (NFS, FAT).
                      FaultCase{"GifWithoutNoReplace",
                                "out.gif",
                                false,
                                {kNoTmpfile, "VELMIRA_FAULT_CALL=renameat2", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"GifWithoutNoReplaceKeepsWhatAppeared",
                                "out.gif",
                                false,
                                {kNoTmpfile, "VELMIRA_FAULT_CALL=renameat2", kEinval},
                                1,
                                "out.gif' appeared while recording; it is kept",
                                TLeft::Mark},
                      FaultCase{"GifOutOfMemory",
                                "out.gif",
                                false,
                                {"VELMIRA_FAULT_CALL=malloc", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "out.gif': cannot record: Cannot allocate memory",
                                TLeft::Nothing},
                      FaultCase{"PngWrite",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=write", "VELMIRA_FAULT_NTH=2", kEnospc},
                                1,
                                "frame-00001.png': cannot write: No space left on device",
                                TLeft::Nothing},
                      FaultCase{"PngThirdFrame",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=3", kEio},
                                1,
                                "frame-00003.png': cannot write: Input/output error",
                                TLeft::Nothing},
                      FaultCase{"PngForcedThirdFrame",
                                "frames",
                                true,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=3", kEio},
                                1,
                                "frame-00003.png': cannot write: Input/output error",
                                TLeft::Old},
                      FaultCase{"PngFramesFolderFlush",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=4", kEio},
                                1,
                                "frames': cannot write: Input/output error",
                                TLeft::Nothing},
                      FaultCase{"PngRename",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=renameat2", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "frames': cannot name the directory: Input/output error",
                                TLeft::Nothing},
                      FaultCase{"PngForcedExchange",
                                "frames",
                                true,
                                {"VELMIRA_FAULT_CALL=renameat2", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "frames': cannot name the directory: Input/output error",
                                TLeft::Old},
                      FaultCase{"PngFolderFlush",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=5", kEio},
                                3,
                                kUnflushed,
                                TLeft::New},
                      FaultCase{"PngFramesFolderTakesNoFlush",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=4", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"PngFolderTakesNoFlush",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=5", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"PngForcedFolderFlush",
                                "frames",
                                true,
                                {"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=5", kEio},
                                3,
                                kUnflushed,
                                TLeft::New},
                      // Without RENAME_NOREPLACE nor RENAME_EXCHANGE.
                      FaultCase{"PngWithoutRenameFlags",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=renameat2", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"PngForcedWithoutRenameFlags",
                                "frames",
                                true,
                                {"VELMIRA_FAULT_CALL=renameat2", kEinval},
                                0,
                                "",
                                TLeft::New},
                      FaultCase{"PngWithoutNoReplaceKeepsWhatAppeared",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=renameat2", kEinval},
                                1,
                                "frames' appeared while recording; it is kept",
                                TLeft::Mark},
                      FaultCase{"PngOutOfMemory",
                                "frames",
                                false,
                                {"VELMIRA_FAULT_CALL=malloc", "VELMIRA_FAULT_NTH=1", kEio},
                                1,
                                "frames': cannot record: Cannot allocate memory",
                                TLeft::Nothing}),
    [](const auto& tp) { return tp.param.name; });

// SIGINT and SIGTERM that come before the output is in place (here while it is flushed to disk)
// end the recording with 130 or 143 and nothing under the name; one that comes once it is there
// changes nothing.
TEST(RecorderFaults, SignalsBeforeTheOutputIsInPlaceLeaveNothing) {
  struct Case {
    const char* output;
    bool old;
    // Kept as text because it is only ever joined into the setting and into the case's name.
    const char* fsync;  // the call held until the signal came
    int signal;
    // 128 plus the signal's number where the signal ends the recording: SIGTERM is 15 and gives
    // 143, SIGINT is 2 and gives 130. It is 0 where the signal comes too late to matter.
    int code;
    TLeft left;
  };
  // The numbers lie on either side of the moment the output gets its name. Calls 1 for a GIF and 4
  // for three frames come before it, so nothing or the old output is left; calls 2 and 5 flush the
  // folder afterwards, so the new one stays.
  for (const Case c : {Case{"out.gif", false, "1", SIGTERM, 143, TLeft::Nothing},
                       Case{"out.gif", true, "1", SIGINT, 130, TLeft::Old},
                       Case{"frames", false, "4", SIGTERM, 143, TLeft::Nothing},
                       Case{"frames", true, "4", SIGINT, 130, TLeft::Old},
                       Case{"out.gif", false, "2", SIGTERM, 0, TLeft::New},
                       Case{"frames", false, "5", SIGTERM, 0, TLeft::New}}) {
    // Tells the cases apart in a failure, as they all run in one test; the fourth reads "frames
    // --force, fsync 4, signal 2".
    const std::string name = std::string{c.output} + (c.old ? " --force" : "") + ", fsync " +
                             c.fsync + ", signal " + std::to_string(c.signal);
    const test::TempDir temp{"fault-signal"};
    const fs::path dir = fs::path{temp.Path()} / "target";
    fs::create_directory(dir);
    const fs::path output = dir / c.output;
    if (c.old) PlaceOld(output);
    // Both files of the handshake lie outside `target`, or ExpectLeft would report them as left by
    // the recorder.
    const std::string mark = temp.Path() + "/holding";
    const std::string release = temp.Path() + "/release";
    std::vector<std::string> args{"--frames", std::to_string(kFrames), output.string()};
    if (c.old) args.insert(args.begin(), "--force");
    // Here the mark is a message and not an output: it appears when the recorder has reached the
    // chosen fsync, and the call is then held until the release file is there. That pins the
    // signal to a known point of the run.
    const int pid = test::StartProgram(
        kRecorder, args,
        ShimEnvironment({"VELMIRA_FAULT_CALL=fsync", std::string{"VELMIRA_FAULT_NTH="} + c.fsync,
                         "VELMIRA_FAULT_MARK=" + mark, "VELMIRA_FAULT_HOLD=" + release}),
        temp.Path() + "/log");
    // Looks about once a millisecond and gives up after 30,000 looks, so a recorder that never
    // gets to the call fails the test and does not hang it.
    for (int waited = 0; !fs::exists(mark) && waited < 30'000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without the mark the recorder is not known to be inside the fsync, and a signal sent then
    // would test some other moment, so the test stops here.
    ASSERT_TRUE(fs::exists(mark)) << name;
    ::kill(pid, c.signal);
    // Must come after the signal is sent. Released first, the recorder could put its output in
    // place or finish before the signal came, and the result would depend on timing.
    std::ofstream{release} << "go";
    EXPECT_EQ(test::WaitProgram(pid, 30'000), c.code)
        << name << ": " << Slurp(temp.Path() + "/log");
    ExpectLeft(c.left, dir, output, name);
  }
}

// A file of someone else's that appears among the frames --force replaces is kept, and the
// folder it is left in is named, with the new frames in place.
TEST(RecorderFaults, KeepAFileThatAppearsAmongTheFramesReplaced) {
  const test::TempDir temp{"fault-replaced"};
  const fs::path dir = fs::path{temp.Path()} / "target";
  fs::create_directory(dir);
  const fs::path output = dir / "frames";
  PlaceOld(output);
  const std::string log = temp.Path() + "/log";
  // The mark is made at the first frame's fsync, while the old folder still stands under the
  // output's name. So notes.txt lands among the old frames, after the recorder has started and
  // before they are replaced.
  const int pid = test::StartProgram(
      kRecorder, {"--force", "--frames", std::to_string(kFrames), output.string()},
      ShimEnvironment({"VELMIRA_FAULT_CALL=fsync", "VELMIRA_FAULT_NTH=1",
                       "VELMIRA_FAULT_MARK=" + (output / "notes.txt").string()}),
      log);
  // The same code as for a folder that cannot be flushed: the recording is whole and in place, but
  // there is something the user has to be told.
  EXPECT_EQ(test::WaitProgram(pid, 60'000), 3);
  const std::string said = Slurp(log);
  // Only the start of the kept folder's name is matched, as the rest is not fixed.
  EXPECT_NE(said.find("frames': complete and in place, but the frames it replaced are left in '" +
                      dir.string() + "/.vr-"),
            std::string::npos)
      << said;
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator{dir}) left.push_back(entry.path());
  // Has to be an assertion that stops the test, since both elements are used next: one entry is
  // the new output, the other the folder with the old one.
  ASSERT_EQ(left.size(), 2U);
  // Directory entries come in no set order, so the kept folder is found as the one that is not the
  // output.
  const fs::path old = left[0] == output ? left[1] : left[0];
  EXPECT_EQ(Slurp(old / "notes.txt"), "mark");
  // Together with the check above this means that notes.txt is all that remains: the three old
  // frames were removed one by one around it.
  EXPECT_EQ(std::distance(fs::directory_iterator{old}, {}), 1);  // the old frames are gone
  // ExpectLeft would not do here, because it allows nothing beside the output and the kept folder
  // is meant to be there.
  ExpectOutput(TLeft::New, output, "replaced");
}

}  // namespace
}  // namespace velmira
