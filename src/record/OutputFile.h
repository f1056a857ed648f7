// SPDX-License-Identifier: MIT
// OutputFile.h: a file that appears under its name only once it is complete, and never in
// place of a file it was not allowed to replace. It is written unnamed (O_TMPFILE) where the
// file system allows, else under a random name it created itself (O_EXCL, O_NOFOLLOW); it is
// flushed to disk, then linked under its name, and the folder is flushed after.
#pragma once

#include <optional>
#include <string>

namespace velmira {

class TOutputFile {
 public:
  enum class TKind { Unnamed, RandomName };

  // A new file in the folder `directory` (an open descriptor, kept by the caller) that is to
  // become `name` there: unnamed where the file system allows it, unless `kind` says otherwise.
  // Nothing, with `error` set, when it cannot be made.
  static std::optional<TOutputFile> Create(int directory, const std::string& name,
                                           std::string& error, TKind kind = TKind::Unnamed);
  ~TOutputFile();
  TOutputFile(TOutputFile&& other) noexcept;
  TOutputFile& operator=(TOutputFile&&) = delete;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Writers that close what they are given get a dup() of it.
  int Descriptor() const { return fd_; }
  TKind Kind() const { return kind_; }

  // Flushes the file to disk and gives it its name. Without `replace`, a file of that name that
  // exists by then is kept and this fails with `error` "exists"; with it, that file is replaced
  // atomically. The folder is flushed afterwards.
  bool Publish(bool replace, std::string& error);

 private:
  TOutputFile(int directory, std::string name, int fd, TKind kind, std::string temporary);
  void Discard();

  int directory_;
  std::string name_;
  int fd_;
  TKind kind_;
  std::string temporary_;  // the random name, while it has one
};

}  // namespace velmira
