// SPDX-License-Identifier: MIT
// Utf16.h: our UTF-8 text as Windows' UTF-16 and back.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
// The same into `wide`, in the storage it already has when that is large enough.
void Widen(std::string_view utf8, std::wstring& wide);
// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace velmira
