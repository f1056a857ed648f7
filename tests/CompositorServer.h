// SPDX-License-Identifier: MIT
// CompositorServer.h: a Wayland compositor users run, started headless for a test in a folder
// of its own: sway (its output at a scale), cage (a kiosk, which runs velmira as its one
// client, maximised), mutter (GNOME's, its virtual monitor at a scale set through its display
// configuration on the session bus). sway and cage refuse to run as root: as root they, and
// velmira with them, run as the user nobody, from a copy of the program nobody can reach.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace velmira::test {

class CompositorServer {
 public:
  enum class TKind { Sway, Cage, Mutter };

  // Its output is 1024 × 768 of its own pixels at `scale` (cage: 1280 × 720, scale 1).
  // `velmira` is the program a client runs, with its protocol logged (WAYLAND_DEBUG=client).
  // With `parent`, a Wayland socket's path, it runs as a window of that compositor, whose seat
  // then is its own.
  CompositorServer(TKind kind, int scale, const std::string& velmira,
                   const std::string& parent = "");
  ~CompositorServer();
  CompositorServer(const CompositorServer&) = delete;
  CompositorServer& operator=(const CompositorServer&) = delete;
  CompositorServer(CompositorServer&&) = delete;
  CompositorServer& operator=(CompositorServer&&) = delete;

  // Whether it started and listens on its socket (and, for mutter, took its scale); else Log()
  // says why.
  bool Running() const { return running_; }
  std::string Log() const;
  const std::string& Folder() const { return dir_.Path(); }
  // Leaves the folder in place, to be looked at after the test.
  void Keep() { dir_.Keep(); }

  // Starts velmira on it (cage started its own); its output and protocol go to ClientLog().
  bool StartClient();
  std::string ClientLog() const;
  // Ends velmira with SIGTERM; its exit code (cage: cage's, which ends with its client).
  int StopClient();

  // A picture of the whole output, 0xRRGGBB pixels row by row (grim: sway and cage only).
  std::vector<std::uint32_t> Screenshot(int& width, int& height, std::string& error) const;
  // A sway command, through swaymsg; whether sway took it.
  bool SwayCommand(const std::string& command) const;

 private:
  // `command` as the compositor's user, in an environment of `env` alone.
  int Start(const std::vector<std::string>& command, const std::vector<std::string>& env,
            const std::string& log) const;
  std::vector<std::string> Environment() const;
  bool WaitForSocket();
  bool SetMutterScale(int scale);

  TKind kind_;
  TempDir dir_{"compositor"};
  std::string runtime_;
  std::string velmira_;
  bool as_nobody_ = false;
  std::string socket_;
  pid_t pid_ = -1;
  pid_t client_ = -1;
  bool running_ = false;
};

}  // namespace velmira::test
