// SPDX-License-Identifier: MIT
// RecordError.h: why a recording failed, as one value: what kind of failure, what it concerns
// (a file the user named, or standard output), what the recorder was doing and what the system
// said. The line the user reads and the exit code follow from these.
#pragma once

#include <string>

namespace velmira {

class TRecordError {
 public:
  enum class TKind {
    System,        // a call failed: what it was doing, and its errno
    Library,       // libpng or giflib failed on its own: what it said
    Exists,        // the output is there already, and --force was not given
    Appeared,      // a file appeared at the output's name while recording; it is kept
    IsDirectory,   // a GIF's name is a directory
    NotDirectory,  // a frame directory's name is something else
    Link,          // a frame directory's name is a symbolic link
    Terminal,      // the GIF was to go to a terminal
    Stopped,       // SIGINT or SIGTERM
  };

  // `subject` names what the failure concerns: Quoted(path), or kStandardOutput.
  static TRecordError System(std::string subject, const char* doing, int error);
  static TRecordError Library(std::string subject, std::string said);
  static TRecordError Of(TKind kind, std::string subject);
  static TRecordError Stopped(int signal);

  static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
  static constexpr const char* kStandardOutput = "standard output";

  TKind Kind() const { return kind_; }
  int Errno() const { return errno_; }
  // The line to show after the program's name, without the newline.
  std::string Message() const;
  // 2 for a terminal (the arguments asked for what cannot be), 128 + the signal when stopped,
  // 1 otherwise.
  int ExitCode() const;

 private:
  TRecordError(TKind kind, std::string subject, std::string doing, int error);

  TKind kind_;
  std::string subject_;
  std::string doing_;  // for System: what it was doing; for Library: what the library said
  int errno_;          // for System: the errno; for Stopped: the signal
};

}  // namespace velmira
