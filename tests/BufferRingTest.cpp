// SPDX-License-Identifier: MIT
// BufferRingTest.cpp: the window's buffers taking frames as a compositor releases them and asks
// for them: which buffer each frame goes into, a frame held when the compositor holds every
// buffer or asks for none, every pixel of the chosen buffer as the form is now however many
// frames it missed or were held, and damage that covers every pixel changed since the frame
// shown before.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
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
  // "F" a frame, "H" a frame while the compositor asks for none, "S" the held frames shown
  // when it asks, "R<i>" the compositor releases buffer i.
  const char* Steps;
  // The buffer each frame (or showing of held ones) goes into; "-" where every buffer is held,
  // "h" for "H": held, either way.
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
// Hidden for 20 s of frames, then shown.
const std::string kHiddenLongSteps = [] {
  std::string steps = "F F R0";
  for (int i = 0; i < 400; ++i) steps += " H";
  return steps + " S R1 F";
}();
const std::string kHiddenLongChosen = "01" + std::string(400, 'h') + "01";
// The same, shown again by the next frame the timer makes.
const std::string kHiddenLongThenFrameSteps = [] {
  std::string steps = "F F R0";
  for (int i = 0; i < 400; ++i) steps += " H";
  return steps + " R1 F R0 F";
}();
const std::string kHiddenLongThenFrameChosen = "01" + std::string(400, 'h') + "00";

void PrintTo(const TRingCase& c, std::ostream* out) {
  *out << c.Name;
}

// A field alone on a picture of Width × Height device pixels, the image enlarged or shrunk to
// fit, centred on black, as a screen saver shows it on an output.
struct TFieldRingCase {
  const char* Name;
  int Width;
  int Height;
  const char* Steps;
  const char* Chosen;
};

void PrintTo(const TFieldRingCase& c, std::ostream* out) {
  *out << c.Name;
}

class RingFixture {
 protected:
  static constexpr int kClientWidth = 150;
  static constexpr int kClientHeight = 140;

  RingFixture() {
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

  // Plays `plan` (steps as in TRingCase) on a picture of the form laid out as `layout`, of `width`
  // × `height` device pixels: each frame (or showing of held ones) goes into the buffer `expected`
  // names, which then shows the whole form as it is, and its damage covers every pixel changed
  // since the frame shown before.
  void Play(TPictureLayout layout, int width, int height, const char* plan, const char* expected);

  TForm form_;
  TImage image_{form_};
  std::vector<TPixelPos> lit_;
};

void RingFixture::Play(TPictureLayout layout, int width, int height, const char* plan,
                       const char* expected) {
  const auto area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  TWindowPicture picture{form_, layout, width, height, kPacking, clBtnFace};
  TBufferRing ring{width, height};
  std::array<std::vector<std::uint32_t>, TBufferRing::kCount> buffers;
  for (auto& b : buffers) b.assign(area, 0xDEADBEEF);
  std::vector<std::uint32_t> shown(area, 0xDEADBEEF);  // what the surface showed last
  std::vector<std::uint32_t> now(area);

  std::istringstream steps{plan};
  std::string chosen;
  bool everything = true;   // the first frame is drawn whole
  bool after_hold = false;  // held frames before: their damage too, or all after many
  int frame = 0;
  for (std::string step; steps >> step;) {
    if (step[0] == 'R') {
      ring.Release(static_cast<std::size_t>(std::stoi(step.substr(1))));
      continue;
    }
    const bool shows_held = step == "S";
    TFrameDamage damage;
    if (!shows_held) {
      Draw(frame);
      damage.Take(form_, everything);
      everything = false;
    }
    std::optional<std::size_t> i;
    if (step != "H") i = ring.Choose();
    const std::string at = "step " + std::to_string(frame) + " (" + step + ")";
    ++frame;
    if (!i) {
      chosen += step == "H" ? 'h' : '-';
      if (!shows_held) ring.Hold(form_, picture, damage);
      EXPECT_TRUE(ring.Holding()) << at;
      after_hold = true;
      continue;
    }
    chosen += static_cast<char>('0' + *i);
    const auto boxes = shows_held
                           ? ring.DrawHeld(*i, form_, picture, buffers[*i].data(), width)
                           : ring.Draw(*i, form_, picture, damage, buffers[*i].data(), width);
    EXPECT_FALSE(ring.Holding()) << at;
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
    if (!damage.Everything() && frame > 1 && !after_hold) {
      EXPECT_LT(covered, area / 2) << at << ": damage of a few stars";
    }
    after_hold = false;
    shown = now;
  }
  EXPECT_EQ(chosen, expected);
}

class BufferRingTest : public RingFixture, public ::testing::TestWithParam<TRingCase> {};

TEST_P(BufferRingTest, EachFrameGoesIntoAReleasedBufferWholeAndDamagesWhatChanged) {
  const TRingCase& c = GetParam();
  Play(TPictureLayout::Window(c.Scale), c.Scale.Device(kClientWidth) + c.ExtraWidth,
       c.Scale.Device(kClientHeight), c.Steps, c.Chosen);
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
        // Held for good: four frames, then frames held; the first released takes the next frame
        // with all it missed, however many.
        TRingCase{"HeldUntilAllAreBusy", {1, 1}, 0, "F F F F F F R2 F R0 F", "0123--20"},
        TRingCase{"HeldUntilAllAreBusyAtScale2", {2, 1}, 0, "F F F F F R1 F R3 F", "0123-13"},
        TRingCase{"HeldUntilAllAreBusyThenShown", {1, 1}, 0, "F F F F F F R2 S R0 F", "0123--20"},
        // No frame asked for (a hidden window): nothing drawn, and the frame the compositor then
        // asks for (or the next drawn) shows every held one.
        TRingCase{"HiddenForAFewFrames", {1, 1}, 0, "F R0 H H H S R0 F", "0hhh00"},
        TRingCase{"HiddenThenTheNextFrame", {2, 1}, 0, "F F R0 H H R1 F R0 F", "01hh10"},
        TRingCase{"HiddenTiledAt150Percent", {180, 120}, 90, "F F R0 H H H S R1 F", "01hhh01"},
        TRingCase{"HiddenFromTheFirstFrame", {1, 1}, 0, "H H S R0 F", "hh00"},
        TRingCase{"HiddenPastWhatItKeepsPixelByPixel",
                  {1, 1},
                  0,
                  kHiddenLongSteps.c_str(),
                  kHiddenLongChosen.c_str()},
        TRingCase{"HiddenLongThenTheNextFrame",
                  {2, 1},
                  0,
                  kHiddenLongThenFrameSteps.c_str(),
                  kHiddenLongThenFrameChosen.c_str()},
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

class BufferRingFieldTest : public RingFixture, public ::testing::TestWithParam<TFieldRingCase> {};

TEST_P(BufferRingFieldTest, EachFrameGoesIntoAReleasedBufferWholeAndDamagesWhatChanged) {
  const TFieldRingCase& c = GetParam();
  Play(TPictureLayout::Field(0), c.Width, c.Height, c.Steps, c.Chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BufferRingFieldTest,
    ::testing::Values(
        // Two take turns, each catching up on the frame it missed: where the field lies, at
        // its scale, not where the client area would.
        TFieldRingCase{"TwiceItsSize", 300, 260, "F F R0 F R1 F R0 F R1 F", "010101"},
        TFieldRingCase{"TwiceItsSizeOffCentre", 301, 253, "F F R0 F R1 F R0 F", "01010"},
        TFieldRingCase{"Shrunk", 97, 90, "F F R0 F R1 F R0 F R1 F", "010101"},
        TFieldRingCase{"OneHeldLong", 300, 260, "F F F R1 F R2 F R1 F R0 F", "0121210"},
        // Frames held (every buffer busy, or none asked for): every buffer forgets its
        // picture, and the next one drawn, the first released, is whole.
        TFieldRingCase{"HeldUntilAllAreBusy", 300, 260, "F F F F F F R2 F R0 F", "0123--20"},
        TFieldRingCase{"HiddenThenShrunk", 97, 90, "F F R0 H H R1 F R0 F", "01hh00"}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

}  // namespace
}  // namespace velmira
