// SPDX-License-Identifier: MIT
// SurfaceSizeTest.cpp: the window's surface and buffers for each state and scale a compositor
// gives, and on outputs too small for the client area at their scale.
#include <gtest/gtest.h>

#include "SurfaceSize.h"

namespace velmira {
namespace {

// Feeds SurfaceSizeFor a table of window states, scales and output sizes, and checks each part of
// the answer against numbers written out by hand. A row holds a name, a request and the expected
// surface. The row passes through the parameterised fixture into a single test body, and its name
// becomes part of the test's name and of the failure message. The rows share no state, so they can
// run in any order or alone.
struct TSizeCase {
  const char* Name;
  // Filled by position: the client area's width and height, the size the compositor suggests,
  // whether the window floats, the whole scale, the scale in 120ths (0 for none) and the
  // one-device-pixel switch. The output's width and height come last. Rows that leave them out get
  // the members' defaults, which put no limit on the scale: HugeScale still reaches 8.
  TSizeRequest Request;
  TSurfaceSize Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSizeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TSizeCase& c, std::ostream* out) {
  *out << c.Name;
}

class SurfaceSizeTest : public ::testing::TestWithParam<TSizeCase> {};

// The checks are EXPECT rather than ASSERT, so one run reports each value that differs in a row.
TEST_P(SurfaceSizeTest, GivesTheSurfaceAndItsBuffers) {
  const TSurfaceSize got = SurfaceSizeFor(GetParam().Request);
  const TSurfaceSize& want = GetParam().Expected;
  // Where the scale is reduced to fit the output, the surface shrinks too. In
  // Scale4OnAFullHdOutput, 1920/529 and 1080/401 allow only a whole scale of 2, so 1058 x 802
  // device pixels are wanted. Divided by the output's 4 and rounded up, that gives 265 x 201.
  EXPECT_EQ(got.Width, want.Width);
  EXPECT_EQ(got.Height, want.Height);
  // Device pixels per pixel of the client area, as a fraction. For Fractional200OnAnOutputTooSmall
  // the height decides: 700/401 of 120 is 209.47, cut down to 209/120.
  EXPECT_EQ(got.Scale, want.Scale);
  // Stays 1 in the rows with a viewport, where the buffer's size is independent of the surface's.
  // Without one, the buffer is the surface times this whole number.
  EXPECT_EQ(got.BufferScale, want.BufferScale);
  EXPECT_EQ(got.Viewport, want.Viewport);
  // For Fractional150, 529 x 1.5 = 793.5 and 401 x 1.5 = 601.5 round to 794 x 602. With a reduced
  // whole scale the buffer may slightly exceed the scaled client area: 265 x 4 = 1060, not 1058.
  EXPECT_EQ(got.DeviceWidth, want.DeviceWidth);
  EXPECT_EQ(got.DeviceHeight, want.DeviceHeight);
  // The output's scale over the scale used, so 1/1 unless the scale was reduced to fit: 4/2 in
  // Scale4OnAFullHdOutput, 240/209 in the fractional case.
  EXPECT_EQ(got.FormPerSurface, want.FormPerSurface);
}

// The lambda at the end names each test after its row, so a row's name must be unique and made of
// letters, digits and underscores only, or GoogleTest refuses to run the suite.
INSTANTIATE_TEST_SUITE_P(
    States, SurfaceSizeTest,
    ::testing::Values(TSizeCase{"Floating",
                                {529, 401, 0, 0, true, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}},
                      // A floating window keeps its size whatever the compositor suggests.
                      TSizeCase{"FloatingWithASuggestion",
                                {529, 401, 800, 600, true, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}},
                      TSizeCase{"Tiled",
                                {529, 401, 1020, 714, false, 1, 0, false},
                                {1020, 714, {1, 1}, 1, false, 1020, 714, {1, 1}}},
                      // Smaller than the client area, or left to the client: the client area.
                      TSizeCase{"TiledNarrower",
                                {529, 401, 300, 714, false, 1, 0, false},
                                {529, 714, {1, 1}, 1, false, 529, 714, {1, 1}}},
                      TSizeCase{"MaximisedWithoutASize",
                                {529, 401, 0, 0, false, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}},
                      TSizeCase{"Scale2",
                                {529, 401, 0, 0, true, 2, 0, false},
                                {529, 401, {2, 1}, 2, false, 1058, 802, {1, 1}}},
                      TSizeCase{"MaximisedAtScale2",
                                {529, 401, 960, 540, false, 2, 0, false},
                                {960, 540, {2, 1}, 2, false, 1920, 1080, {1, 1}}},
                      TSizeCase{"OneDevicePixelAtScale2",
                                {529, 401, 0, 0, true, 2, 0, true},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}},
                      // Through a viewport, the buffer rounded to the nearest device pixel.
                      TSizeCase{"Fractional150",
                                {529, 401, 0, 0, true, 2, 180, false},
                                {529, 401, {180, 120}, 1, true, 794, 602, {1, 1}}},
                      TSizeCase{"FractionalWhole",
                                {529, 401, 0, 0, true, 1, 240, false},
                                {529, 401, {2, 1}, 1, true, 1058, 802, {1, 1}}},
                      TSizeCase{"FractionalOneDevicePixel",
                                {529, 401, 0, 0, true, 1, 180, true},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}},
                      // A scale no output has is not believed beyond 8.
                      TSizeCase{"HugeScale",
                                {529, 401, 0, 0, true, 1000, 0, false},
                                {529, 401, {8, 1}, 8, false, 4232, 3208, {1, 1}}},
                      // An output too small for the client area at its scale: the largest scale
                      // that fits, and a surface that the output's scale makes that size.
                      TSizeCase{"Scale2OnAnOutputTooSmall",
                                {529, 401, 0, 0, true, 2, 0, false, 800, 600},
                                {265, 201, {1, 1}, 2, false, 530, 402, {2, 1}}},
                      TSizeCase{"Scale4OnAFullHdOutput",
                                {529, 401, 0, 0, true, 4, 0, false, 1920, 1080},
                                {265, 201, {2, 1}, 4, false, 1060, 804, {4, 2}}},
                      TSizeCase{"Scale2OnAnOutputItJustFits",
                                {529, 401, 0, 0, true, 2, 0, false, 1058, 802},
                                {529, 401, {2, 1}, 2, false, 1058, 802, {1, 1}}},
                      TSizeCase{"HugeScaleOnARealOutput",
                                {529, 401, 0, 0, true, 1000, 0, false, 1280, 1024},
                                {133, 101, {2, 1}, 8, false, 1064, 808, {8, 2}}},
                      // Never below one device pixel per pixel.
                      TSizeCase{"AnOutputTooSmallForScale1",
                                {529, 401, 0, 0, true, 2, 0, false, 400, 300},
                                {265, 201, {1, 1}, 2, false, 530, 402, {2, 1}}},
                      TSizeCase{"TiledOnAnOutputTooSmall",
                                {529, 401, 400, 300, false, 2, 0, false, 800, 600},
                                {400, 300, {1, 1}, 2, false, 800, 600, {2, 1}}},
                      TSizeCase{"Fractional200OnAnOutputTooSmall",
                                {529, 401, 0, 0, true, 2, 240, false, 1000, 700},
                                {461, 349, {209, 120}, 1, true, 922, 698, {240, 209}}},
                      TSizeCase{"FractionalBelow1",
                                {529, 401, 0, 0, true, 1, 90, false},
                                {529, 401, {1, 1}, 1, true, 529, 401, {1, 1}}},
                      TSizeCase{"NoScale",
                                {529, 401, 0, 0, true, 0, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401, {1, 1}}}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

}  // namespace
}  // namespace velmira
