// SPDX-License-Identifier: MIT
// LayerCompositor.cpp: sway inside sway, or KWin's virtual outputs, with a runtime folder and
// a user of their own.
#include "LayerCompositor.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "WestonServer.h"
#include "WindowChecks.h"

namespace velmira::test {

namespace {
// KWin gets this name through --socket, and WaitForSocket must look for the same one, since it
// lacks the usual "wayland-" prefix.
constexpr const char* kKWinSocket = "velmira-kwin";

// With the error_code overload, a path that has gone since it was listed counts as no socket
// instead of throwing.
bool IsSocket(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_socket(path, ec);
}

// A folder only the session's user may enter.
bool MakeRuntime(const std::string& path, bool as_nobody) {
  // mkdir fails on a folder that already exists, so a runtime folder is never taken over from an
  // earlier use.
  if (::mkdir(path.c_str(), 0700) != 0) return false;
  if (!as_nobody) return true;
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr && ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// A copy of `from` that every user may run.
bool CopyProgram(const std::string& from, const std::string& to) {
  std::error_code ec;
  // Without an overwrite option copy_file fails when the target exists, so installing the same
  // file name twice gives an empty path the second time.
  std::filesystem::copy_file(from, to, ec);
  return !ec && ::chmod(to.c_str(), 0755) == 0;
}
}  // namespace

// Each early return leaves running_ false; the destructor still runs then and stops whatever had
// started. dir_ is declared before the two runtime paths, so its path is ready when they are built
// from it.
LayerCompositor::LayerCompositor(TKind kind, const std::string& velmira, const std::string& config)
    : kind_(kind), host_runtime_(dir_.Path() + "/host"), runtime_(dir_.Path() + "/run") {
  const std::string& dir = dir_.Path();
  as_nobody_ = ::geteuid() == 0;
  velmira_ = dir + "/bin/velmira";
  // The order counts: the folder is opened to other users first, or nobody could reach bin/ and
  // the runtime folder, and bin/ must exist before the copy goes into it.
  if (dir.empty() || ::chmod(dir.c_str(), 0755) != 0 ||
      ::mkdir((dir + "/bin").c_str(), 0755) != 0 || !CopyProgram(velmira, velmira_) ||
      !MakeRuntime(runtime_, as_nobody_)) {
    return;
  }
  if (kind == TKind::KWin) {
    // Without the file capability the copy has, any user may start it.
    if (!CopyProgram("/usr/bin/kwin_wayland", dir + "/kwin_wayland")) return;
    // sh takes the two arguments after its script as $0 (the folder) and $1 (the runtime folder).
    // exec keeps the shell's pid, so the number written to kwin.pid is KWin's own, while
    // compositor_ holds that of dbus-run-session.
    compositor_ = StartIn(
        runtime_,
        {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
         "echo $$ > \"$1/kwin.pid\"; exec \"$0/kwin_wayland\" --virtual --width "
         "1024 --height 768 --output-count 2 --scale 2 --socket " +
             std::string{kKWinSocket} + " --no-lockscreen --no-global-shortcuts --no-kactivities",
         dir, runtime_},
        dir + "/compositor.log", {});
    socket_ = WaitForSocket(runtime_, compositor_);
    // The pid is written before KWin starts, so it is there once the socket is. If the file is
    // missing, kwin_ stays -1 and the destructor sends KWin no signal.
    std::ifstream{runtime_ + "/kwin.pid"} >> kwin_;
    running_ = !socket_.empty();
    return;
  }
  if (!MakeRuntime(host_runtime_, as_nobody_)) return;
  const std::string host_config = dir + "/host.config";
  // Room for both of the inner sway's outputs side by side, each window of its own size.
  std::ofstream{host_config} << "output HEADLESS-1 resolution 4000x2000\n"
                                "xwayland disable\n"
                                "for_window [title=\"^wlroots - \"] floating enable\n";
  const std::string inner_config = dir + "/sway.config";
  std::ofstream{inner_config} << "output WL-1 resolution 800x600 scale 1\n"
                                 "xwayland disable\n"
                              << config;
  ::chmod(host_config.c_str(), 0644);
  ::chmod(inner_config.c_str(), 0644);
  host_ = StartIn(host_runtime_, {"/usr/bin/sway", "-c", host_config}, dir + "/host.log",
                  {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1"});
  host_socket_ = WaitForSocket(host_runtime_, host_);
  if (host_socket_.empty()) return;
  // The host's socket is given as an absolute path because the inner sway has another
  // XDG_RUNTIME_DIR, where a bare name would be looked up.
  compositor_ =
      StartIn(runtime_, {"/usr/bin/sway", "-c", inner_config}, dir + "/compositor.log",
              {"WLR_BACKENDS=wayland", "WAYLAND_DISPLAY=" + host_runtime_ + "/" + host_socket_});
  socket_ = WaitForSocket(runtime_, compositor_);
  if (socket_.empty() || !SetOutput("WL-1", 800, 600, 1)) return;
  // The second output is there once SetOutput sees it, whatever swaymsg said of making it.
  SwayCommand("create_output");
  running_ = SetOutput("WL-2", 2560, 1600, 2);
}

LayerCompositor::~LayerCompositor() {
  if (kwin_ > 0) {
    // dbus-run-session ends, and its bus with it, once KWin has.
    ::kill(kwin_, SIGTERM);
  }
  // The inner sway is a client of the host, so it is stopped first. dir_ is destroyed after this
  // body, so the folder outlasts both waits.
  Stop(compositor_);
  Stop(host_);
}

std::string LayerCompositor::Install(const std::string& program) const {
  std::string copy = dir_.Path() + "/bin/" + std::filesystem::path{program}.filename().string();
  return CopyProgram(program, copy) ? copy : std::string{};
}

void LayerCompositor::Stop(pid_t& pid) {
  // kill with -1 signals every process the caller may signal, and with 0 its own process group, so
  // a compositor that never started must not get that far.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (WaitProgram(pid, 5000) < 0) ::kill(pid, SIGKILL);
  pid = -1;
}

std::vector<std::string> LayerCompositor::BaseEnvironment(const std::string& runtime) const {
  // HOME is the runtime folder, which the session's user owns, so scripts can write under ~. With
  // bin/ first on PATH, a bare "velmira" finds the copy.
  return {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime,
          "PATH=" + dir_.Path() + "/bin:/usr/bin:/bin", "WLR_RENDERER=pixman"};
}

pid_t LayerCompositor::StartIn(const std::string& runtime, const std::vector<std::string>& command,
                               const std::string& log, const std::vector<std::string>& env) const {
  std::vector<std::string> whole = BaseEnvironment(runtime);
  whole.insert(whole.end(), env.begin(), env.end());
  return StartInEnvironment(command, whole, log, as_nobody_);
}

pid_t LayerCompositor::Start(const std::vector<std::string>& command, const std::string& log,
                             const std::vector<std::string>& env) const {
  // socket_ must be set by now, so the constructor calls SwayCommand and SetOutput only after
  // WaitForSocket has found it.
  std::vector<std::string> session = {"WAYLAND_DISPLAY=" + socket_};
  if (kind_ == TKind::Sway) session.push_back("SWAYSOCK=" + SwaySocket(runtime_));
  session.insert(session.end(), env.begin(), env.end());
  return StartIn(runtime_, command, dir_.Path() + "/" + log, session);
}

int LayerCompositor::Run(const std::vector<std::string>& command, const std::string& log) const {
  return WaitProgram(Start(command, log), 10'000);
}

std::string LayerCompositor::ReadLog(const std::string& log) const {
  return ReadText(dir_.Path() + "/" + log);
}

std::string LayerCompositor::Log() const {
  return ReadLog("host.log") + ReadLog("compositor.log");
}

std::string LayerCompositor::WaitForSocket(const std::string& runtime, pid_t pid) const {
  if (pid <= 0) return {};
  // At most 1000 rounds of 20 ms, about 20 s; only the sleeps are counted.
  for (int waited = 0; waited < 20'000; waited += 20) {
    int status = 0;
    // A compositor that has already exited ends the wait at once instead of using up the whole
    // time.
    if (::waitpid(pid, &status, WNOHANG) == pid) return {};
    // Sway makes its IPC socket after its Wayland one, and swaymsg needs both.
    if (kind_ == TKind::Sway && SwaySocket(runtime).empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator{runtime, ec}) {
      std::string name = entry.path().filename().string();
      // libwayland keeps a lock file such as wayland-1.lock beside its socket; it has the same
      // prefix, and IsSocket rules it out.
      if ((name.rfind("wayland-", 0) == 0 || name == kKWinSocket) && IsSocket(entry.path())) {
        return name;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Gives the full path, as SWAYSOCK needs, where WaitForSocket gives a bare name. Host and inner
// sway have separate runtime folders, so the folder decides which of them is addressed.
std::string LayerCompositor::SwaySocket(const std::string& runtime) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator{runtime, ec}) {
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) return entry.path();
  }
  return {};
}

bool LayerCompositor::SwayCommand(const std::string& command) const {
  return Run({"/usr/bin/swaymsg", command}, "swaymsg.log") == 0;
}

bool LayerCompositor::SetOutput(const std::string& name, int width, int height, int scale) const {
  const std::string mode = std::to_string(width) + "x" + std::to_string(height);
  // In what get_outputs says of that output alone: its scale and its mode.
  std::string pattern = R"("scale": )";
  pattern += std::to_string(scale);
  // [\s\S]* crosses line ends, which a dot would not. For 2560 x 1600 at scale 2 the pattern wants
  // "scale": 2.0, and later a current_mode of width 2560 and height 1600; the comma after each
  // number keeps 1600 from matching 16000.
  pattern += R"(\.0,[\s\S]*"current_mode": \{\s*"width": )";
  pattern += std::to_string(width);
  pattern += R"(,\s*"height": )";
  pattern += std::to_string(height);
  pattern += ',';
  const std::regex running{pattern};
  const auto runs = [&] {
    if (Run({"/usr/bin/swaymsg", "-r", "-t", "get_outputs"}, "outputs.log") != 0) return false;
    const std::string outputs = ReadLog("outputs.log");
    // The closing quote keeps WL-1 from matching WL-10.
    const auto at = outputs.find(R"("name": ")" + name + '"');
    if (at == std::string::npos) return false;
    // The text is cut at the next output's name, or the pattern could join this output's scale to
    // another one's current_mode. Searching from at + 1 skips this output's own name.
    const auto next = outputs.find(R"("name": "WL-)", at + 1);
    return std::regex_search(outputs.substr(at, next == std::string::npos ? next : next - at),
                             running);
  };
  // The command is sent again in each round, so one that came before the output existed does no
  // harm.
  for (int tries = 0; tries < 50; ++tries) {
    std::string command = "output ";
    command += name;
    command += " resolution ";
    command += mode;
    command += " scale ";
    command += std::to_string(scale);
    // What get_outputs says decides: under load a sway may take longer to change an output
    // than swaymsg waits for its answer (3 s), and then changes it all the same.
    SwayCommand(command);
    if (runs()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool LayerCompositor::Unplug(const std::string& name) const {
  // StartIn is used because Start would point swaymsg at the inner sway. The title is anchored at
  // both ends, so WL-1 leaves WL-10 open. Success means swaymsg ended with code 0; callers wait
  // for the output to go.
  const pid_t pid =
      StartIn(host_runtime_, {"/usr/bin/swaymsg", "[title=\"^wlroots - " + name + "$\"] kill"},
              dir_.Path() + "/unplug.log", {"SWAYSOCK=" + SwaySocket(host_runtime_)});
  return WaitProgram(pid, 10'000) == 0;
}

std::vector<std::uint32_t> LayerCompositor::Screenshot(const std::string& name, int& width,
                                                       int& height, std::string& error) const {
  // The picture goes into the runtime folder because grim runs as the session's user, who may
  // write there. A later shot of the same output takes the same path.
  const std::string shot = runtime_ + "/" + name + ".png";
  const int code = Run({"/usr/bin/grim", "-o", name, shot}, "grim.log");
  if (code != 0) {
    error = "grim: code " + std::to_string(code) + ": " + ReadLog("grim.log");
    return {};
  }
  return ReadPicture(shot, width, height, error);
}

}  // namespace velmira::test
