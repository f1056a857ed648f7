// SPDX-License-Identifier: MIT
// BufferRingTest.cpp: the window's buffers taking frames as a compositor releases them: which
// buffer each frame goes into, a refusal when the compositor holds every one, every pixel of
// the chosen buffer as the form is now however many frames it missed, and damage that covers
// every pixel changed since the frame before.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BufferRing.h"

namespace velmira {
namespace {

constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF};

struct TRingCase {
  const char* Name;
  TScale Scale;
  int ExtraWidth;  // device pixels beyond the client area: a tiled window's margin
  // "F" a frame, "R<i>" the compositor releases buffer i.
  const char* Steps;
  // The buffer each frame goes into, "-" where it is refused.
  const char* Chosen;
};

// Buffer 0 held while buffer 1 takes `frames` frames, then released for one.
std::string HeldWhileOthersTake(int frames) {
  std::string steps = "F";
  for (int i = 1; i < frames; ++i) steps += " F R1";
  return steps + " F R0 F";
}
std::string ChosenWhileOthersTake(int frames) {
  return "0" + std::string(static_cast<std::size_t>(frames), '1') + "0";
}
// Past the pixels a buffer keeps one by one (6 stars a frame, their old and new places).
const std::string kHeldLongSteps = HeldWhileOthersTake(400);
const std::string kHeldLongChosen = ChosenWhileOthersTake(400);

void PrintTo(const TRingCase& c, std::ostream* out) {
  *out << c.Name;
}

class BufferRingTest : public ::testing::TestWithParam<TRingCase> {
 protected:
  static constexpr int kClientWidth = 150;
  static constexpr int kClientHeight = 140;

  BufferRingTest() {
    form_.ClientWidth = kClientWidth;
    form_.ClientHeight = kClientHeight;
    image_.SetBounds(8, 8, 130, 120);
  }

  // A frame's drawing: stars in new places, the last frame's cleared, as the field changes.
  void Draw(int frame) {
    TCanvas& canvas = image_.Canvas();
    if (frame == 0) {
      canvas.BrushColor = clBlack;
      canvas.FillRect({0, 0, image_.Width, image_.Height});
    }
    for (const TPixelPos p : lit_) canvas.SetPixel(p.X, p.Y, clBlack);
    lit_.clear();
    for (int i = 0; i < 6; ++i) {
      const int x = (frame * 37 + i * 53) % image_.Width;
      const int y = (frame * 11 + i * 29) % image_.Height;
      canvas.SetPixel(x, y, Grey(static_cast<std::uint32_t>(60 + (i * 5 + frame) % 190)));
      lit_.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
  }

  TForm form_;
  TImage image_{form_};
  std::vector<TPixelPos> lit_;
};

TEST_P(BufferRingTest, EachFrameGoesIntoAReleasedBufferWholeAndDamagesWhatChanged) {
  const TRingCase& c = GetParam();
  const int width = c.Scale.Device(kClientWidth) + c.ExtraWidth;
  const int height = c.Scale.Device(kClientHeight);
  const auto area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  TWindowPicture picture{form_,    TPictureLayout::Window(c.Scale), width, height, kPacking,
                         clBtnFace};
  TBufferRing ring{width, height};
  std::array<std::vector<std::uint32_t>, TBufferRing::kCount> buffers;
  for (auto& b : buffers) b.assign(area, 0xDEADBEEF);
  std::vector<std::uint32_t> shown(area, 0xDEADBEEF);  // what the surface showed last
  std::vector<std::uint32_t> now(area);

  std::istringstream steps{c.Steps};
  std::string chosen;
  bool everything = true;  // the loop's: a refused frame is followed by a whole one
  int frame = 0;
  for (std::string step; steps >> step;) {
    if (step[0] == 'R') {
      ring.Release(static_cast<std::size_t>(std::stoi(step.substr(1))));
      continue;
    }
    Draw(frame);
    TFrameDamage damage;
    damage.Take(form_, everything);
    const auto i = ring.Choose();
    const std::string at = "frame " + std::to_string(frame);
    ++frame;
    if (!i) {
      chosen += '-';
      everything = true;
      continue;
    }
    chosen += static_cast<char>('0' + *i);
    everything = false;
    ASSERT_FALSE(ring.Busy(*i)) << at;
    const auto boxes = ring.Draw(*i, form_, picture, damage, buffers[*i].data(), width);
    EXPECT_TRUE(ring.Busy(*i)) << at;
    picture.PaintAll(now.data(), width);
    EXPECT_EQ(buffers[*i], now) << at << ": buffer " << *i << " shows something else";
    // Every pixel that differs from the last frame shown lies in the damage.
    std::vector<bool> damaged(area, false);
    for (const TRect r : boxes) {
      for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
          damaged[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] = true;
        }
      }
    }
    int undamaged = 0;
    std::size_t covered = 0;
    for (std::size_t p = 0; p < area; ++p) {
      undamaged += now[p] != shown[p] && !damaged[p] ? 1 : 0;
      covered += damaged[p] ? 1 : 0;
    }
    EXPECT_EQ(undamaged, 0) << at;
    if (!damage.Everything()) {
      EXPECT_LT(covered, area / 2) << at << ": damage of a few stars";
    }
    shown = now;
  }
  EXPECT_EQ(chosen, c.Chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, BufferRingTest,
    ::testing::Values(
        // A buffer is free again before the next frame: the one buffer serves them all.
        TRingCase{"ReleasedAtOnce", {1, 1}, 0, "F R0 F R0 F R0 F", "0000"},
        // Released once the next is attached (weston's pixman renderer): two take turns, each
        // catching up on the frame it missed.
        TRingCase{"ReleasedAfterTheNext", {1, 1}, 0, "F F R0 F R1 F R0 F R1 F", "010101"},
        TRingCase{"ReleasedAfterTheNextAtScale2", {2, 1}, 0, "F F R0 F R1 F R0 F", "01010"},
        TRingCase{"ReleasedAfterTheNextTiled", {2, 1}, 90, "F F R0 F R1 F", "0101"},
        TRingCase{"ReleasedAfterTheNextAt150Percent", {180, 120}, 0, "F F R0 F R1 F", "0101"},
        // Held for good: four frames, then a refusal; the first released takes the next frame
        // whole, however many it missed.
        TRingCase{"HeldUntilAllAreBusy", {1, 1}, 0, "F F F F F F R2 F R0 F", "0123--20"},
        TRingCase{"HeldUntilAllAreBusyAtScale2", {2, 1}, 0, "F F F F F R1 F R3 F", "0123-13"},
        // Released out of order: of the free ones, the one drawn last.
        TRingCase{"ReleasedOutOfOrder", {1, 1}, 0, "F F F R0 R1 F R2 F F", "012120"},
        // One held for four frames catches up on them all.
        TRingCase{"OneHeldLong", {1, 1}, 0, "F F F R1 F R2 F R1 F R0 F", "0121210"},
        TRingCase{"OneHeldPastWhatItKeepsPixelByPixel",
                  {2, 1},
                  0,
                  kHeldLongSteps.c_str(),
                  kHeldLongChosen.c_str()}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

}  // namespace
}  // namespace velmira
