// SPDX-License-Identifier: MIT
// RecordError.h: why a recording failed, as one value: what kind of failure, what it concerns
// (a file the user named, or standard output), what the recorder was doing and what the system
// said. The line the user reads and the exit code follow from these.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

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
    NotFrames,     // a frame directory's name holds other files than a recording's frames
    // The recording is complete and in place; what came after it failed:
    Unflushed,  // the flush of the folder it is in (its errno)
    OldKept,    // removing the frames it replaced, left under `doing` (its errno)
  };

  // `subject` names what the failure concerns: Quoted(path), or kStandardOutput.
  static TRecordError System(std::string subject, const char* doing, int error);
  static TRecordError Library(std::string subject, std::string said);
  static TRecordError Of(TKind kind, std::string subject);
  static TRecordError Stopped(int signal);
  static TRecordError Unflushed(std::string subject, int error);
  static TRecordError OldKept(std::string subject, std::string left_as, int error);

  // A name as messages show it: quoted, no control character raw (ShellQuoted).
  static std::string Quoted(const std::string& path);
  static constexpr const char* kStandardOutput = "standard output";

  TKind Kind() const { return kind_; }
  int Errno() const { return errno_; }
  // The line to show after the program's name, without the newline.
  std::string Message() const;
  // 2 for a terminal (the arguments asked for what cannot be), 128 + the signal when stopped,
  // 3 when the recording is in place all the same (Unflushed, OldKept), 1 otherwise.
  int ExitCode() const;
  // The output is complete under its name, whatever failed after.
  bool InPlace() const { return kind_ == TKind::Unflushed || kind_ == TKind::OldKept; }

 private:
  TRecordError(TKind kind, std::string subject, std::string doing, int error);

  TKind kind_;
  std::string subject_;
  std::string doing_;  // System: what it was doing; Library: what it said; OldKept: the name
  int errno_;          // System, Unflushed, OldKept: the errno; Stopped: the signal
};

// How a step of the recording went: done, or why not. The recorder's TOutcome: its failures
// carry a kind and an exit code, not words alone.
class [[nodiscard]] TRecordOutcome {
 public:
  static TRecordOutcome Ok() { return TRecordOutcome{}; }
  // NOLINTNEXTLINE(google-explicit-constructor): a step returns its failure as it is
  TRecordOutcome(TRecordError failure) : failure_(std::move(failure)) {}

  bool IsOk() const { return !failure_.has_value(); }
  // Only when !IsOk().
  const TRecordError& Failure() const { return *failure_; }

 private:
  TRecordOutcome() = default;
  std::optional<TRecordError> failure_;
};

// What a step of the recording made, or why it could not.
template <class T>
class [[nodiscard]] TRecordResult {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): a step returns what it made as it is
  TRecordResult(T value) : made_(std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  TRecordResult(TRecordError failure) : made_(std::move(failure)) {}
  // A failed outcome as a failed result: `return outcome;`. Only when !outcome.IsOk().
  // NOLINTNEXTLINE(google-explicit-constructor)
  TRecordResult(const TRecordOutcome& failed) : made_(failed.Failure()) {}

  bool IsOk() const { return std::holds_alternative<T>(made_); }
  // Only when IsOk().
  T& Value() { return std::get<T>(made_); }
  // Only when !IsOk().
  const TRecordError& Failure() const { return std::get<TRecordError>(made_); }
  TRecordOutcome Outcome() const {
    return IsOk() ? TRecordOutcome::Ok() : TRecordOutcome{Failure()};
  }

 private:
  std::variant<T, TRecordError> made_;
};

}  // namespace velmira
