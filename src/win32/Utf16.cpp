// SPDX-License-Identifier: MIT
// Utf16.cpp: the conversions of kernel32, sized in a first call.
#include "Utf16.h"

#include <windows.h>

namespace velmira {

std::wstring Widen(std::string_view utf8) {
  std::wstring wide;
  Widen(utf8, wide);
  return wide;
}

void Widen(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  // The conversion call treats a length of 0 as an error, so empty text stops here.
  if (utf8.empty()) return;
  const int size = static_cast<int>(utf8.size());
  // With an explicit length, the count includes no terminator, so `n` is exactly the string's
  // size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  wide.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  // For CP_UTF8 the last two arguments must be null. A lone U+20AC gives 3 here.
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

}  // namespace velmira
