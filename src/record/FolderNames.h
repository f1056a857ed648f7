// SPDX-License-Identifier: MIT
// FolderNames.h: the calls on a folder's names that the recorder's outputs are put in place
// with: a random name no one could plant in advance, a rename that never replaces (with its
// fallback where the file system cannot say so), and the flush of the folder after.
#pragma once

#include <string>

namespace velmira {

// The prefix of the random names: a file or folder left under one is a recording that was
// killed while it wrote.
inline constexpr const char* kRandomPrefix = ".vr-";

// kRandomPrefix and twelve random letters or digits: short beside any name a folder allows, and
// unguessable, so that nothing can be planted there in advance.
std::string RandomName();

// Renames the file `from` to `to` in `directory` unless `to` exists (EEXIST then). Where the
// file system has no RENAME_NOREPLACE, by a hard link, which never replaces either.
int RenameFileNoReplace(int directory, const char* from, const char* to);

// Renames the folder `from` to `to` in `directory` unless `to` exists (EEXIST or ENOTEMPTY
// then). Where the file system has no RENAME_NOREPLACE, by making `to` first (which fails if
// anything is there) and renaming onto that empty folder, which fails once anything is in it.
int RenameFolderNoReplace(int directory, const char* from, const char* to);

// Flushes the folder's entries to disk; false with errno when that fails. A folder opened only
// to find names in (O_PATH: one its user may write to but not read) cannot be flushed itself:
// its new entry reaches the disk with the file system's next commit, and that counts as done.
bool FlushFolder(int directory);

}  // namespace velmira
