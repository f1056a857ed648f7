// SPDX-License-Identifier: MIT
// Console.h: where a windowed program's text goes. Standard output and error where they lead
// somewhere (a file, a pipe, a console); otherwise the console of the program that started it;
// and where there is none either, as when started from Explorer, a message box.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

enum class TStream { Output, Error };

// Writes `text` (UTF-8) in full; false, with `error` saying why, when it could not be written.
// A message box counts as written.
bool WriteText(TStream stream, std::string_view text, std::string& error);

// The text of a Windows error code, without its trailing full stop and line break.
std::string SystemErrorText(unsigned long code);

}  // namespace velmira
