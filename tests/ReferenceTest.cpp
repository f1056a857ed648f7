// SPDX-License-Identifier: MIT
// ReferenceTest.cpp: velmira-record's frames against a second, independent computation of the
// star field: the same arithmetic written another way (a ring of stars, the fade as a base-100
// logarithm, a plain rotation matrix in place of the arcsine) and in long double. A star whose
// pixel lies within rounding of a pixel edge may land on either side: each of its candidate
// pixels may then hold its grey or what lay there before it.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "ImageDecode.h"
#include "TestSupport.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 512;
constexpr int kH = 384;
constexpr std::uint32_t kDayMs = 86'400'000;

struct Expected {
  std::vector<std::uint32_t> pixels;
  // Greys that ambiguous stars may have left on a pixel instead of pixels[i].
  std::unordered_map<std::size_t, std::vector<std::uint32_t>> alternatives;

  bool Allows(std::size_t i, std::uint32_t colour) const {
    if (colour == pixels[i]) return true;
    const auto found = alternatives.find(i);
    return found != alternatives.end() &&
           std::find(found->second.begin(), found->second.end(), colour) != found->second.end();
  }
};

class ReferenceField {
 public:
  explicit ReferenceField(std::uint32_t start) : start_(start) {}

  // The next frame, into `out`.
  void Next(Expected& out) {
    ++frame_;
    const auto seed_time = static_cast<std::uint32_t>((start_ + (frame_ - 1) * 50ULL) % kDayMs);
    std::uint32_t state = seed_time;
    auto draw = [&state](std::uint32_t range) {
      state = state * 134775813U + 1U;
      return static_cast<long double>((static_cast<std::uint64_t>(state) * range) >> 32U);
    };
    const long double sx = draw(2 * kW) - kW / 2.0L;
    const long double sy = draw(2 * kH) - kH / 2.0L;
    ring_[newest_] = {sx, sy};

    out.pixels.assign(std::size_t{kW} * kH, 0);
    out.alternatives.clear();
    const long double cx = kW / 2.0L - 1;  // the halves are whole numbers here
    const long double cy = kH / 2.0L - 1;
    const long double a = angle_;
    for (int depth = 1; depth <= 100; ++depth) {
      // Depth 100 is the star born this frame; depth 1 the one born 99 frames ago.
      const Star s = ring_[(newest_ + 100 - depth) % 100];
      const long double fade = 1.0L - std::log10(1.0L + depth) / 2.0L;
      const long double dx = s.x - cx;
      const long double dy = s.y - cy;
      const long double tx = cx + dx * std::cos(a) - dy * std::sin(a);
      const long double ty = cy + dx * std::sin(a) + dy * std::cos(a);
      const long double px = cx + (tx - cx) * fade;
      const long double py = cy + (ty - cy) * fade;
      const auto grey = static_cast<std::uint32_t>(std::trunc(255.0L * fade));
      Place(out, px, py, grey * 0x010101U);
    }
    newest_ = (newest_ + 99) % 100;
    phase_ += 0.01;
    if (phase_ >= 2.0) phase_ = -2.0;
    angle_ = phase_ * std::numbers::pi;
  }

 private:
  struct Star {
    long double x = 0;
    long double y = 0;
  };

  static void Place(Expected& out, long double px, long double py, std::uint32_t colour) {
    constexpr long double kRounding = 1e-9L;
    const long double xs[2] = {std::trunc(px - kRounding), std::trunc(px + kRounding)};
    const long double ys[2] = {std::trunc(py - kRounding), std::trunc(py + kRounding)};
    const bool ambiguous = xs[0] != xs[1] || ys[0] != ys[1];
    for (const long double x : xs) {
      for (const long double y : ys) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        const auto i = static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x);
        if (ambiguous) {
          out.alternatives[i].push_back(colour);
        } else {
          out.pixels[i] = colour;
          out.alternatives.erase(i);
        }
      }
    }
  }

  std::uint32_t start_;
  std::uint64_t frame_ = 0;
  Star ring_[100] = {};
  int newest_ = 99;
  double phase_ = 0.0;  // the phase is a double in the program too; its rounding shows
  double angle_ = 0.0;
};

struct Recording {
  const char* name;
  const char* start;
  std::uint32_t start_ms;
  int frames;
};
void PrintTo(const Recording& c, std::ostream* os) {
  *os << c.name;
}

class ReferenceTest : public ::testing::TestWithParam<Recording> {};

// Where the frames go: a file system in memory where there is one, as every frame is flushed to
// disk before it gets its name; the files and their pixels are the same anywhere.
std::string FramesParent() {
  struct statfs shm {};
  if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC &&
      ::access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  return {};
}

TEST_P(ReferenceTest, EveryRecordedPixelMatchesTheReference) {
  const Recording r = GetParam();
  const test::TempDir temp{std::string{"reference-"} + r.name, FramesParent()};
  const fs::path dir = fs::path{temp.Path()} / "frames";
  const auto result = test::RunProgram(VELMIRA_RECORD_PATH, {"--frames", std::to_string(r.frames),
                                                             "--start", r.start, dir.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;

  ReferenceField reference{r.start_ms};
  Expected expected;
  int either_side = 0;
  for (int k = 1; k <= r.frames; ++k) {
    reference.Next(expected);
    const auto name =
        "frame-" + std::string(5 - std::to_string(k).size(), '0') + std::to_string(k) + ".png";
    const auto png = test::ReadPng((dir / name).string());
    ASSERT_TRUE(png.Error.empty()) << name << ": " << png.Error;
    int wrong = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
      if (expected.Allows(i, png.Pixels[i])) continue;
      if (wrong++ < 3) {
        ADD_FAILURE() << name << " pixel (" << i % kW << ", " << i / kW << "): " << std::hex
                      << png.Pixels[i] << " where the reference has " << expected.pixels[i];
      }
    }
    ASSERT_EQ(wrong, 0) << name;
    either_side += static_cast<int>(expected.alternatives.size());
    fs::remove(dir / name);
  }
  RecordProperty("pixels_within_rounding", either_side);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ReferenceTest,
    ::testing::Values(Recording{"Midnight", "00:00:00.000", 0, 1200},
                      Recording{"AcrossMidnight", "23:59:30.000", 86'370'000, 1300},
                      Recording{"Afternoon", "15:42:07.123", 56'527'123, 1000},
                      Recording{"LateMorning", "11:11:11.111", 40'271'111, 800}),
    [](const auto& tp) { return tp.param.name; });

}  // namespace
}  // namespace velmira
