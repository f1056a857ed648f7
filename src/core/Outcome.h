// SPDX-License-Identifier: MIT
// Outcome.h: the one way a step fails. A step that does something returns a TOutcome; a step
// that makes something returns a TResult, the thing or why it could not be made. The words
// are a few for the user: no program name, no newline. A failure is never kept in an object
// to be asked for later, nor handed back through an out-parameter.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace velmira {

// How a step went: fine, or failed with a few words for the user.
class [[nodiscard]] TOutcome {
 public:
  static TOutcome Ok() { return TOutcome{}; }
  static TOutcome Failed(std::string why) { return TOutcome{std::move(why)}; }

  bool IsOk() const { return !failed_; }
  const std::string& Why() const { return why_; }

 private:
  TOutcome() = default;
  explicit TOutcome(std::string why) : failed_(true), why_(std::move(why)) {}

  bool failed_ = false;
  std::string why_;
};

// What a step made, or why it could not make it.
template <class T>
class [[nodiscard]] TResult {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): a step returns what it made as it is
  TResult(T value) : value_(std::move(value)) {}
  // A failed outcome as a failed result: `return outcome;` from a step that makes something.
  // NOLINTNEXTLINE(google-explicit-constructor)
  TResult(const TOutcome& failed) : why_(failed.Why()) {}
  static TResult Failed(std::string why) { return TResult{TOutcome::Failed(std::move(why))}; }

  bool IsOk() const { return value_.has_value(); }
  const std::string& Why() const { return why_; }
  TOutcome Outcome() const { return IsOk() ? TOutcome::Ok() : TOutcome::Failed(why_); }

  // Only when IsOk().
  T& Value() & { return *value_; }
  const T& Value() const& { return *value_; }
  T&& Value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  std::string why_;
};

}  // namespace velmira
