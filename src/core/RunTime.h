// SPDX-License-Identifier: MIT
// RunTime.h: the run-time library the main window uses: a wall clock, the pseudo-random
// generator that is re-seeded from it, truncation and the number formatter for the title.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmira {

constexpr std::uint32_t kMsPerDay = 24U * 60U * 60U * 1000U;

// The wall clock, read through an interface so that the recorder and tests can set the time.
class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds since midnight UTC, 0 to kMsPerDay - 1.
  virtual std::uint32_t TimeOfDayUtcMs() const = 0;
};

class TSystemClock final : public TClock {
 public:
  std::uint32_t TimeOfDayUtcMs() const override;
};

// A 32-bit linear congruential generator, re-seeded from the time of day.
class TRandom {
 public:
  std::uint32_t RandSeed = 0;
  // Mixed into every seed: 0 (the time of day alone) for the windowed program; for a screen
  // saver something that differs between the copies a daemon starts at once, one a monitor,
  // so that no two monitors show the same stars (see SeedMixOf).
  std::uint32_t SeedMix = 0;

  void Randomize(const TClock& clock) { RandSeed = clock.TimeOfDayUtcMs() ^ SeedMix; }
  // A whole number in [0, range).
  std::int32_t Random(std::int32_t range) {
    RandSeed = RandSeed * 134775813U + 1U;
    const std::uint64_t product =
        static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(range);
    return static_cast<std::int32_t>(product >> 32U);
  }
};

// A seed mix from what sets a copy of the program apart (a window's id, a monitor's place):
// well spread, so that neighbouring ids give unrelated fields, and 0 only for 0.
constexpr std::uint32_t SeedMixOf(std::uint64_t salt) {
  if (salt == 0) return 0;
  // SplitMix64's finaliser.
  salt ^= salt >> 30U;
  salt *= 0xBF58476D1CE4E5B9ULL;
  salt ^= salt >> 27U;
  salt *= 0x94D049BB133111EBULL;
  salt ^= salt >> 31U;
  const auto mix = static_cast<std::uint32_t>(salt ^ (salt >> 32U));
  return mix == 0 ? 1U : mix;
}

// Truncation toward zero, as pixel positions and grey levels are taken from real numbers.
constexpr std::int64_t Trunc(double value) {
  return static_cast<std::int64_t>(value);
}

// Formats the title's numbers with the user's decimal separator and no digit grouping,
// into a buffer of its own, so that writing a title allocates nothing.
class TNumberFormat {
 public:
  // A separator that is empty or longer than eight bytes is taken as ".".
  explicit TNumberFormat(std::string_view decimal_separator = ".");

  std::string_view DecimalSeparator() const { return {separator_.data(), separator_length_}; }

  // "%d renderized points (%.1f sec)"
  std::string_view PointsTitle(std::int64_t points, double seconds);
  // "Velmira (%.1f fps) %.10f"
  std::string_view RateTitle(double rate, double constant);

 private:
  class Writer;

  std::array<char, 8> separator_{};
  std::size_t separator_length_ = 0;
  std::array<char, 128> text_{};
};

// What the main window takes from the platform's run-time library.
struct TRunTime {
  const TClock& Clock;
  TRandom Random;
  TNumberFormat NumberFormat;
};

}  // namespace velmira
