// SPDX-License-Identifier: MIT
// OutputFile.h: a file that appears under its name only once it is complete, and never in
// place of a file it was not allowed to replace. It is written unnamed (O_TMPFILE) where the
// file system allows, else under a random name (FolderNames.h) it created itself (O_EXCL,
// O_NOFOLLOW); it is flushed to disk, then linked under its name, and the folder is flushed after.
#pragma once

#include <memory>
#include <string>

#include "OwnedFd.h"
#include "RecordError.h"

namespace velmira {

class TOutputFile {
 public:
  enum class TKind { Unnamed, RandomName };

  // A new file in the folder `directory` (an open descriptor, or one opened with O_PATH, kept by
  // the caller) that is to become `name` there: unnamed where the file system allows it, unless
  // `kind` says otherwise. `shown` names it in errors (TRecordError::Quoted).
  static TRecordResult<std::unique_ptr<TOutputFile>> Make(int directory, std::string name,
                                                          std::string shown,
                                                          TKind kind = TKind::Unnamed);
  ~TOutputFile();
  TOutputFile(TOutputFile&&) = delete;
  TOutputFile& operator=(TOutputFile&&) = delete;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  int Descriptor() const { return fd_.Get(); }
  TKind Kind() const { return kind_; }
  const std::string& Shown() const { return shown_; }

  // Flushes the file to disk and gives it its name. Without `replace`, a file of that name that
  // exists by then is kept, and this fails as Appeared; with it, that file is replaced in one
  // step. `stoppable`: SIGINT or SIGTERM, once come (TQuitSignals), fails it as Stopped at the
  // last moment before the name is given. The folder is flushed afterwards: a failure there is
  // Unflushed, with the file in place.
  TRecordOutcome Publish(bool replace, bool stoppable = false);

 private:
  TOutputFile(int directory, std::string name, std::string shown, TKind kind);
  TRecordOutcome CreateUnderRandomName();
  TRecordOutcome LinkUnnamedAs(const char* name) const;
  TRecordOutcome NameUnnamedAtRandom();
  TRecordOutcome MoveToName(bool replace);
  void Discard();

  int directory_;
  std::string name_;
  std::string shown_;
  TOwnedFd fd_;
  TKind kind_;
  std::string temporary_;  // the random name, while it has one
};

}  // namespace velmira
