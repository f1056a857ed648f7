// SPDX-License-Identifier: MIT
// Utf16.h: our UTF-8 text as Windows' UTF-16 and back.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace velmira
