// SPDX-License-Identifier: MIT
// ShellQuote.h: an argument, a variable or a file name as every message of the programs shows
// it: in single quotes as a shell would read it back, with every control character (a newline,
// an escape that would colour the terminal) and every byte that is not UTF-8 written as a
// $'\ooo' escape, never raw.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// "a b" → 'a b'; "it's" → 'it'\''s'; "a\nb" → 'a'$'\n''b'; "" → ''.
std::string ShellQuoted(std::string_view text);

}  // namespace velmira
