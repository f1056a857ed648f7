// SPDX-License-Identifier: MIT
// Console.h: where a windowed program's text goes. Standard output and error where they lead
// somewhere (a file, a pipe, a console); otherwise the console of the program that started it;
// and where there is none either, as when started from Explorer, a message box.
#pragma once

#include <string>
#include <string_view>

#include "Outcome.h"

namespace velmira {

enum class TStream { Output, Error };

// Writes `text` (UTF-8) in full; a failure, in Windows' words, when it could not be written. A
// message box counts as written.
TOutcome WriteText(TStream stream, std::string_view text);

// What a program's entry returns after saying `text`: `code`, or 1 when the text could not be
// written (said on standard error if that still can be), as on every platform.
int Written(TStream stream, std::string_view text, int code);

// "`what`: " and the text of Windows' last error, as a failure; the text alone without `what`.
TOutcome SystemFailure(std::string_view what = {});

// The text of a Windows error code, without its trailing full stop and line break.
std::string SystemErrorText(unsigned long code);

}  // namespace velmira
