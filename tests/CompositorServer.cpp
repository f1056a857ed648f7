// SPDX-License-Identifier: MIT
// CompositorServer.cpp: sway, cage and mutter started headless and watched through their
// sockets; grim's screenshots read back.
#include "CompositorServer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "WestonServer.h"
#include "WindowChecks.h"

namespace velmira::test {

namespace {
constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;
// This name lacks the "wayland-" prefix of the other compositors' sockets, so WaitForSocket()
// compares it whole.
constexpr const char* kMutterSocket = "velmira-test";

// The error_code overload makes a path that vanished or can't be read count as no socket instead
// of throwing.
bool IsSocket(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_socket(path, ec);
}
}  // namespace

// Each early return leaves running_ false, so a failed setup shows only through Running(), not as
// an exception.
CompositorServer::CompositorServer(TKind kind, int scale, const std::string& velmira,
                                   const std::string& parent)
    : kind_(kind), runtime_(dir_.Path() + "/run"), velmira_(velmira) {
  const std::string& dir = dir_.Path();
  if (dir.empty() || ::chmod(dir.c_str(), 0755) != 0 || ::mkdir(runtime_.c_str(), 0700) != 0) {
    return;
  }
  // Mutter keeps the caller's user even under root; the other two switch.
  as_nobody_ = ::geteuid() == 0 && kind != TKind::Mutter;
  if (as_nobody_) {
    const passwd* nobody = ::getpwnam("nobody");
    // The folder has mode 0700, so nobody must own it before the compositor can make its socket
    // there.
    if (nobody == nullptr || ::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
    // A copy nobody can reach, wherever the build is.
    velmira_ = dir + "/velmira";
    std::error_code ec;
    std::filesystem::copy_file(velmira, velmira_, ec);
    if (ec || ::chmod(velmira_.c_str(), 0755) != 0) return;
  }
  std::vector<std::string> env = Environment();
  if (!parent.empty()) {
    env.emplace_back("WLR_BACKENDS=wayland");
    env.push_back("WAYLAND_DISPLAY=" + parent);
  }
  std::vector<std::string> command;
  switch (kind) {
    case TKind::Sway: {
      const std::string config = dir + "/sway.config";
      // At scale 2 the mode is 2048x1536, which leaves 1024x768 logical pixels. The temporary
      // stream closes at the end of the statement, so the file is complete before sway reads it.
      std::ofstream{config} << "output HEADLESS-1 resolution " << kOutputWidth * scale << "x"
                            << kOutputHeight * scale << " scale " << scale << "\n";
      ::chmod(config.c_str(), 0644);
      command = {"/usr/bin/sway", "-c", config};
      break;
    }
    case TKind::Cage:
      // cage launches velmira itself, so the variable goes into cage's environment and the
      // protocol ends up in compositor.log, where ClientLog() looks for it.
      env.emplace_back("WAYLAND_DEBUG=client");
      command = {"/usr/bin/cage", "--", velmira_};
      break;
    // The last argument, runtime_, becomes the script's $0, so the path needs no quoting inside
    // it. Because of exec, mutter keeps the shell's pid, and the pid file written before it names
    // mutter.
    case TKind::Mutter:
      // The session bus's address and mutter's pid, for the display configuration and the end.
      command = {"/usr/bin/dbus-run-session",
                 "--",
                 "/bin/sh",
                 "-c",
                 "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0/bus\"; echo $$ > \"$0/pid\"; exec "
                 "mutter --headless --wayland --no-x11 --wayland-display=" +
                     std::string{kMutterSocket} + " --virtual-monitor " +
                     std::to_string(kOutputWidth * scale) + "x" +
                     std::to_string(kOutputHeight * scale),
                 runtime_};
      break;
  }
  pid_ = Start(command, env, dir + "/compositor.log");
  if (pid_ <= 0 || !WaitForSocket()) return;
  // Only mutter above scale 1 needs a further step: sway read its scale from the config.
  running_ = kind != TKind::Mutter || scale == 1 || SetMutterScale(scale);
}

// The client goes first, while its compositor still runs. For cage, StopClient() has already ended
// the compositor and set pid_ to -1, so nothing is signalled twice.
CompositorServer::~CompositorServer() {
  StopClient();
  if (pid_ <= 0) return;
  pid_t compositor = pid_;
  // pid_ is dbus-run-session here, not mutter. If the pid file is missing or empty, the read
  // leaves `compositor` at pid_.
  if (kind_ == TKind::Mutter) {
    // dbus-run-session ends, and its bus with it, once mutter has.
    std::ifstream{runtime_ + "/pid"} >> compositor;
  }
  ::kill(compositor, SIGTERM);
  if (WaitProgram(pid_, 5000) < 0) ::kill(pid_, SIGKILL);
}

// HOME lies in the test's own folder, which keeps the user's settings out. The WLR_ variables make
// wlroots draw in software and start without input devices.
std::vector<std::string> CompositorServer::Environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_,    "PATH=/usr/bin:/bin",
          "WLR_BACKENDS=headless",       "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
}

int CompositorServer::Start(const std::vector<std::string>& command,
                            const std::vector<std::string>& env, const std::string& log) const {
  // Clients run as the compositor's user too, since the runtime folder is closed to others.
  return StartInEnvironment(command, env, log, as_nobody_);
}

bool CompositorServer::WaitForSocket() {
  for (int waited = 0; waited < 20'000; waited += 20) {
    int status = 0;
    // waitpid has reaped the process here, so pid_ is cleared lest the destructor signal a pid
    // that was given to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator{runtime_, ec}) {
      const std::string name = entry.path().filename().string();
      // libwayland puts a lock file such as wayland-1.lock beside wayland-1; it passes the prefix
      // test, and only IsSocket() rejects it.
      if ((name.rfind("wayland-", 0) == 0 || name == kMutterSocket) && IsSocket(entry.path())) {
        socket_ = name;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The bus may not answer for mutter yet when its socket appears, hence up to 50 tries, 100 ms
// apart.
bool CompositorServer::SetMutterScale(int scale) {
  std::string bus;
  std::ifstream{runtime_ + "/bus"} >> bus;
  const std::vector<std::string> call = {"DBUS_SESSION_BUS_ADDRESS=" + bus,
                                         "/usr/bin/gdbus",
                                         "call",
                                         "--session",
                                         "--dest",
                                         "org.gnome.Mutter.DisplayConfig",
                                         "--object-path",
                                         "/org/gnome/Mutter/DisplayConfig",
                                         "--method"};
  auto with = [&call](std::initializer_list<std::string> more) {
    std::vector<std::string> args = call;
    args.insert(args.end(), more);
    return args;
  };
  // Its one monitor, and the mode it runs in, from the current state.
  for (int tries = 0; tries < 50; ++tries) {
    const ProgramResult state =
        RunProgram("/usr/bin/env", with({"org.gnome.Mutter.DisplayConfig.GetCurrentState"}));
    // Captures the serial, the first monitor's connector and the first mode listed for it; the
    // lazy .*? stops at the first list of modes.
    static const std::regex kState{R"re(^\(uint32 (\d+), \[\(\('([^']+)'.*?\[\('([^']+)')re"};
    std::smatch m;
    if (state.ExitCode == 0 && std::regex_search(state.Out, m, kState)) {
      // Scale 2 gives (0, 0, 2.0, 0, true, ...): position, scale, transform, primary. The ".0"
      // makes it a double.
      const std::string config = "[(0, 0, " + std::to_string(scale) + ".0, 0, true, [('" +
                                 m[2].str() + "', '" + m[3].str() + "', {})])]";
      // The serial must match mutter's current state, so a refused call goes round again and reads
      // a fresh one.
      const ProgramResult applied =
          RunProgram("/usr/bin/env", with({"org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
                                           m[1].str(), "1", config, "{}"}));
      if (applied.ExitCode == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string CompositorServer::Log() const {
  return ReadText(dir_.Path() + "/compositor.log");
}

bool CompositorServer::StartClient() {
  if (kind_ == TKind::Cage) return true;
  std::vector<std::string> env = Environment();
  env.push_back("WAYLAND_DISPLAY=" + socket_);
  env.emplace_back("WAYLAND_DEBUG=client");
  client_ = Start({velmira_}, env, dir_.Path() + "/client.log");
  // True means only that the process started, not that it has connected or drawn.
  return client_ > 0;
}

std::string CompositorServer::ClientLog() const {
  return ReadText(dir_.Path() + (kind_ == TKind::Cage ? "/compositor.log" : "/client.log"));
}

int CompositorServer::StopClient() {
  if (kind_ == TKind::Cage) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const int code = WaitProgram(pid_, 5000);
    // Clearing the pid makes a second call return -1 and send no signal.
    pid_ = -1;
    return code;
  }
  if (client_ <= 0) return -1;
  ::kill(client_, SIGTERM);
  const int code = WaitProgram(client_, 5000);
  client_ = -1;
  return code;
}

std::vector<std::uint32_t> CompositorServer::Screenshot(int& width, int& height,
                                                        std::string& error) const {
  // The picture goes into the runtime folder because grim, run as nobody, can't write in the
  // folder above it.
  const std::string shot = runtime_ + "/shot.png";
  std::vector<std::string> env = Environment();
  env.push_back("WAYLAND_DISPLAY=" + socket_);
  const int code =
      WaitProgram(Start({"/usr/bin/grim", shot}, env, dir_.Path() + "/grim.log"), 10'000);
  if (code != 0) {
    error = "grim: code " + std::to_string(code) + ": " + ReadText(dir_.Path() + "/grim.log");
    return {};
  }
  return ReadPicture(shot, width, height, error);
}

bool CompositorServer::SwayCommand(const std::string& command) const {
  std::string sway_socket;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator{runtime_, ec}) {
    // The socket's name holds sway's pid, so it is found by its prefix.
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) sway_socket = entry.path();
  }
  std::vector<std::string> env = Environment();
  env.push_back("SWAYSOCK=" + sway_socket);
  return WaitProgram(Start({"/usr/bin/swaymsg", command}, env, dir_.Path() + "/swaymsg.log"),
                     10'000) == 0;
}

}  // namespace velmira::test
