// SPDX-License-Identifier: MIT
// LayerCompositor.h: a compositor with wlroots' layer shell, started for a test in a folder of
// its own, with two outputs. sway: a headless sway (the host) and, inside it on wlroots' Wayland
// back end, the sway the test talks to, whose outputs are the host's windows: WL-1 of 800 × 600
// at scale 1 and WL-2 of 2560 × 1600 at scale 2; more are made with SwayCommand("create_output")
// and one is unplugged by closing its window in the host, which sway 1.7's headless outputs
// cannot be. KWin: kwin_wayland's virtual back end, two outputs of 1024 × 768 at scale 2, run
// from a copy of the program without its file capability (which a process of another user
// could not start). As root, the compositors and every program started here run as the user
// nobody (sway refuses root), velmira from a copy in the folder's bin/, on the session's PATH.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace velmira::test {

class LayerCompositor {
 public:
  enum class TKind { Sway, KWin };

  // `velmira`: the program to copy; `config`: lines added to the inner sway's configuration.
  LayerCompositor(TKind kind, const std::string& velmira, const std::string& config = "");
  ~LayerCompositor();
  LayerCompositor(const LayerCompositor&) = delete;
  LayerCompositor& operator=(const LayerCompositor&) = delete;
  LayerCompositor(LayerCompositor&&) = delete;
  LayerCompositor& operator=(LayerCompositor&&) = delete;

  // Whether it started with its outputs and listens on its socket; else Log() says why.
  bool Running() const { return running_; }
  std::string Log() const;
  const std::string& Folder() const { return dir_.Path(); }
  void Keep() { dir_.Keep(); }
  // The copy of velmira the session runs.
  const std::string& Velmira() const { return velmira_; }
  // A copy of `program` in the folder's bin/, which the session's user can run: its path, or
  // empty.
  std::string Install(const std::string& program) const;

  // Starts `command` as the session's user in the session's environment and `env`, its output
  // into `log` (in Folder()); its pid, or -1.
  pid_t Start(const std::vector<std::string>& command, const std::string& log,
              const std::vector<std::string>& env = {}) const;
  // Runs `command` so and waits up to 10 s for it: its exit code.
  int Run(const std::vector<std::string>& command, const std::string& log = "run.log") const;
  std::string ReadLog(const std::string& log) const;

  // A command to the inner sway through swaymsg; whether it took it.
  bool SwayCommand(const std::string& command) const;
  // Sets the inner sway's output `name` to a mode of `width` × `height` at `scale`, and waits
  // until sway says it runs so (a window of the host takes its size a moment later).
  bool SetOutput(const std::string& name, int width, int height, int scale) const;
  // Takes the inner sway's output `name` away, as a monitor unplugged.
  bool Unplug(const std::string& name) const;
  // A picture of output `name` at its own scale, 0xRRGGBB pixels row by row (grim; sway only).
  std::vector<std::uint32_t> Screenshot(const std::string& name, int& width, int& height,
                                        std::string& error) const;

 private:
  std::vector<std::string> BaseEnvironment(const std::string& runtime) const;
  pid_t StartIn(const std::string& runtime, const std::vector<std::string>& command,
                const std::string& log, const std::vector<std::string>& env) const;
  // The name of the first Wayland socket in `runtime`, once there is one (and for sway its IPC
  // socket too) and `pid` runs.
  std::string WaitForSocket(const std::string& runtime, pid_t pid) const;
  static std::string SwaySocket(const std::string& runtime);
  static void Stop(pid_t& pid);

  TKind kind_;
  TempDir dir_{"layer"};
  std::string host_runtime_;
  std::string runtime_;
  std::string velmira_;
  bool as_nobody_ = false;
  std::string host_socket_;
  std::string socket_;
  pid_t host_ = -1;
  pid_t compositor_ = -1;
  pid_t kwin_ = -1;  // kwin_wayland itself, under dbus-run-session
  bool running_ = false;
};

}  // namespace velmira::test
