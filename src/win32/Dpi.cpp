// SPDX-License-Identifier: MIT
// Dpi.cpp: the DPI over 96 as a fraction, the largest that fits, and the environment's factor.
#include "Dpi.h"

#include <windows.h>

#include <array>
#include <cwchar>
#include <numeric>

#include "Utf16.h"

namespace velmira {

TScale ScaleAtDpi(unsigned dpi) {
  if (dpi <= static_cast<unsigned>(kDesignDpi) || dpi > 96U * kLargestWindowScale) return {};
  const int d = static_cast<int>(dpi);
  const int common = std::gcd(d, kDesignDpi);
  return {d / common, kDesignDpi / common};
}

TScale FittingScale(TScale wanted, TDeviceSize client, TDeviceSize frame, TDeviceSize room) {
  const auto fits = [&](TScale scale) {
    return scale.Device(client.Width) + frame.Width <= room.Width &&
           scale.Device(client.Height) + frame.Height <= room.Height;
  };
  if (fits(wanted)) return wanted;
  for (int whole = wanted.Numerator / wanted.Denominator; whole > 1; --whole) {
    if (fits({whole, 1})) return {whole, 1};
  }
  return {};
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
