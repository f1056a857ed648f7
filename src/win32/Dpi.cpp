// SPDX-License-Identifier: MIT
// Dpi.cpp: the DPI over 96 as a fraction, and the environment's fixed factor.
#include "Dpi.h"

#include <windows.h>

#include <array>
#include <cwchar>
#include <numeric>

#include "Utf16.h"

namespace velmira {

TScale ScaleAtDpi(unsigned dpi) {
  if (dpi == 0 || dpi > 96U * kLargestWindowScale) return {};
  const int d = static_cast<int>(dpi);
  const int common = std::gcd(d, kDesignDpi);
  return {d / common, kDesignDpi / common};
}

TScaleSetting ScaleFromEnvironment() {
  std::array<wchar_t, 64> text{};
  const DWORD length =
      GetEnvironmentVariableW(L"VELMIRA_SCALE", text.data(), static_cast<DWORD>(text.size()));
  if (length == 0) return ReadScaleSetting(nullptr);
  // Longer than the buffer: no factor, and refused as such.
  if (length >= text.size()) return ReadScaleSetting("(too long)");
  return ReadScaleSetting(Narrow(text.data()).c_str());
}

}  // namespace velmira
