// SPDX-License-Identifier: MIT
// Dpi.cpp: the DPI over 96 as a fraction, and the environment's fixed factor.
#include "Dpi.h"

#include <windows.h>

#include <array>
#include <cwchar>
#include <numeric>

namespace velmira {

namespace {
constexpr int kLargestScale = 16;
}  // namespace

TScale ScaleAtDpi(unsigned dpi) {
  if (dpi == 0 || dpi > 96U * kLargestScale) return {};
  const int d = static_cast<int>(dpi);
  const int common = std::gcd(d, kDesignDpi);
  return {d / common, kDesignDpi / common};
}

std::optional<int> ParseScale(const wchar_t* text) {
  if (text == nullptr || *text < L'1' || *text > L'9') return std::nullopt;
  int value = 0;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c < L'0' || *c > L'9') return std::nullopt;
    value = value * 10 + (*c - L'0');
    if (value > kLargestScale) return std::nullopt;
  }
  return value;
}

std::optional<int> ScaleFromEnvironment() {
  std::array<wchar_t, 8> text{};
  const DWORD length =
      GetEnvironmentVariableW(L"VELMIRA_SCALE", text.data(), static_cast<DWORD>(text.size()));
  if (length == 0 || length >= text.size()) return std::nullopt;
  return ParseScale(text.data());
}

}  // namespace velmira
