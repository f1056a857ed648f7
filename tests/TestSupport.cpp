// SPDX-License-Identifier: MIT
// TestSupport.cpp: runs programs under test through posix_spawn with their output in files.
#include "TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts child programs with posix_spawn, sends their output to files, and watches them through
// waitpid and /proc. CommandFor first decides whether the emulator goes in front, then
// ArgumentVector turns the words into the pointers the spawn call needs. RunProgram does the whole
// cycle and waits without a limit, while a program started in the background is left for the
// caller to collect with WaitProgram. The waiting helpers poll with short sleeps, so their
// timeouts are approximate.
extern char** environ;  // NOLINT: the process environment, passed on to the child

namespace velmira::test {

namespace {
// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in{path};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
// The machine an ELF file is for (its e_machine, as the file stores it), or -1.
int MachineOf(const std::string& path) {
  std::ifstream in{path, std::ios::binary};
  std::array<unsigned char, 20> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return -1;
  if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return -1;
  // The first stored byte becomes the high one whatever the file's byte order, so the result is
  // only good for comparing two files: x86-64, stored as 3e 00, gives 0x3e00.
  return header[18] << 8 | header[19];
}

// The emulator's command, split at spaces: empty where the tests run natively.
std::vector<std::string> Emulator() {
  std::vector<std::string> words;
  std::istringstream command{VELMIRA_TEST_EMULATOR};
  for (std::string word; command >> word;) words.push_back(word);
  return words;
}
}  // namespace

std::vector<std::string> CommandFor(const std::string& program,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> command = Emulator();
  // Under the emulator, /proc/self/exe is the test program, of the emulated architecture.
  if (!command.empty() && MachineOf(program) != MachineOf("/proc/self/exe")) command.clear();
  // A script or a missing file has machine -1, which differs from the test program's, so it is
  // started directly, as are the host's own tools.
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // The pointers lead into the strings themselves, and a short string keeps its characters inside
  // the object, so adding to or reordering `command` afterwards would leave them dangling.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

TempDir::TempDir(const std::string& name, const std::string& parent) {
  std::string pattern = (std::filesystem::path{parent.empty() ? ::testing::TempDir() : parent} /
                         ("velmira-" + name + "-XXXXXX"))
                            .string();
  // mkdtemp writes the chosen name over the X's in place. If it fails, path_ stays empty and the
  // destructor has nothing to remove.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path_.empty() && !kept_) std::filesystem::remove_all(path_, ignored);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_path) {
  // Must live until both files have been read, because its destructor deletes them.
  const TempDir dir{"run"};
  const std::string out = stdout_path.empty() ? dir.Path() + "/out" : stdout_path;
  const std::string err = dir.Path() + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A path given by the caller is opened without O_CREAT or O_TRUNC, so it must exist already and
  // is not emptied first.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                   stdout_path.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> command = CommandFor(program, args);
  std::vector<char*> argv = ArgumentVector(command);
  pid_t pid = 0;
  ProgramResult result;
  // If the program cannot be started, ExitCode keeps its initial -1.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does: SIGKILL, number 9, gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (stdout_path.empty()) result.Out = Slurp(out);
  result.Err = Slurp(err);
  return result;
}

int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& log) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  for (const std::string& change : env) {
    const std::string name = change.substr(0, change.find('='));
    // The "=" belongs to the comparison: changing PATH must not drop PATHEXT. The old entry goes
    // before the new one is added, so a name never appears twice and the last change to it wins.
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> command = CommandFor(program, args);
  std::vector<char*> argv = ArgumentVector(command);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1. Sharing one open file, and so one offset, keeps
  // errors and output from overwriting each other in the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // The pid is unspecified after a failed spawn, hence the reset.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int StartInEnvironment(const std::vector<std::string>& command, const std::vector<std::string>& env,
                       const std::string& log, bool as_nobody) {
  std::vector<std::string> args;
  if (as_nobody) {
    // Switching user needs the privilege to do so. setpriv and env each replace themselves with
    // the next program, so the pid returned ends up being that of `command` itself.
    args = {"--reuid=nobody",
            "--regid=nogroup",
            "--clear-groups",
            "--pdeathsig",
            "TERM",
            "/usr/bin/env",
            "-i"};
  } else {
    args = {"-i"};
  }
  // env takes leading words with "=" as variables and the first one without as the program, so the
  // variables have to come first.
  args.insert(args.end(), env.begin(), env.end());
  args.insert(args.end(), command.begin(), command.end());
  return StartProgram(as_nobody ? "/usr/bin/setpriv" : "/usr/bin/env", args, {}, log);
}

std::vector<int> ProcessesWith(const std::string& variable) {
  std::vector<int> found;
  // Entries in /proc's environ end in a zero byte. Matching with one on both sides, and one put
  // before the first entry, finds whole entries only: A=1 matches neither BA=1 nor A=12.
  const std::string wanted = variable + '\0';
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator{"/proc", ec}) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that has ended or may not be read gives an empty text and is passed over.
    std::ifstream in{entry.path() / "environ", std::ios::binary};
    std::stringstream environment;
    environment << in.rdbuf();
    if ((std::string(1, '\0') + environment.str()).find('\0' + wanted) != std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

long SleepingIn(int pid) {
  std::ifstream status{"/proc/" + std::to_string(pid) + "/stat"};
  std::string field;
  for (int i = 0; i < 3; ++i) status >> field;  // pid, (name), state
  if (field != "S") return -1;
  std::ifstream call{"/proc/" + std::to_string(pid) + "/syscall"};
  long number = -1;
  // The file says "running" instead of a number when the process is not blocked, so the read
  // fails.
  if (!(call >> number)) return -1;
  if (Emulator().empty()) return number;
  // An emulated program is an x86-64 process of this machine, asleep in its system calls.
  switch (number) {
    case 1:
      return SYS_write;
    case 271:
      return SYS_ppoll;
    default:
      return -1;
  }
}

bool WaitForOpenFileIn(int pid, const std::string& directory, int timeout_ms) {
  // The links under /proc show resolved paths, so the directory must be resolved too, and it has
  // to exist or canonical throws. The final slash keeps /tmp/a from matching /tmp/ab/file.
  const std::string prefix = std::filesystem::canonical(directory).string() + "/";
  for (int waited = 0; waited <= timeout_ms; waited += 2) {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator{"/proc/" + std::to_string(pid) + "/fd", ec}) {
      std::error_code link_error;
      const std::string target = std::filesystem::read_symlink(fd.path(), link_error).string();
      // A descriptor closed between the listing and this read only sets link_error and is skipped.
      if (!link_error && target.rfind(prefix, 0) == 0) return true;
    }
    ::usleep(2000);
  }
  return false;
}

int WaitProgram(int pid, int timeout_ms) {
  for (int waited = 0;; waited += 5) {
    int status = 0;
    // WNOHANG returns 0 while the child runs. `pid` must be a child of this process that has not
    // been collected yet.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Tested after the poll, so a timeout of 0 still looks once. Past the limit the child is
    // killed and then collected, so no zombie remains.
    if (waited >= timeout_ms) break;
    ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the clock is read, so `done` runs at least once, and once more after the last
    // sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
}

}  // namespace velmira::test
