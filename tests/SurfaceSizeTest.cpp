// SPDX-License-Identifier: MIT
// SurfaceSizeTest.cpp: the window's surface and buffers for each state and scale a compositor
// gives.
#include <gtest/gtest.h>

#include "SurfaceSize.h"

namespace velmira {
namespace {

struct TSizeCase {
  const char* Name;
  TSizeRequest Request;
  TSurfaceSize Expected;
};

void PrintTo(const TSizeCase& c, std::ostream* out) {
  *out << c.Name;
}

class SurfaceSizeTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(SurfaceSizeTest, GivesTheSurfaceAndItsBuffers) {
  const TSurfaceSize got = SurfaceSizeFor(GetParam().Request);
  const TSurfaceSize& want = GetParam().Expected;
  EXPECT_EQ(got.Width, want.Width);
  EXPECT_EQ(got.Height, want.Height);
  EXPECT_EQ(got.Scale, want.Scale);
  EXPECT_EQ(got.BufferScale, want.BufferScale);
  EXPECT_EQ(got.Viewport, want.Viewport);
  EXPECT_EQ(got.DeviceWidth, want.DeviceWidth);
  EXPECT_EQ(got.DeviceHeight, want.DeviceHeight);
}

INSTANTIATE_TEST_SUITE_P(
    States, SurfaceSizeTest,
    ::testing::Values(TSizeCase{"Floating",
                                {529, 401, 0, 0, true, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401}},
                      // A floating window keeps its size whatever the compositor suggests.
                      TSizeCase{"FloatingWithASuggestion",
                                {529, 401, 800, 600, true, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401}},
                      TSizeCase{"Tiled",
                                {529, 401, 1020, 714, false, 1, 0, false},
                                {1020, 714, {1, 1}, 1, false, 1020, 714}},
                      // Smaller than the client area, or left to the client: the client area.
                      TSizeCase{"TiledNarrower",
                                {529, 401, 300, 714, false, 1, 0, false},
                                {529, 714, {1, 1}, 1, false, 529, 714}},
                      TSizeCase{"MaximisedWithoutASize",
                                {529, 401, 0, 0, false, 1, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401}},
                      TSizeCase{"Scale2",
                                {529, 401, 0, 0, true, 2, 0, false},
                                {529, 401, {2, 1}, 2, false, 1058, 802}},
                      TSizeCase{"MaximisedAtScale2",
                                {529, 401, 960, 540, false, 2, 0, false},
                                {960, 540, {2, 1}, 2, false, 1920, 1080}},
                      TSizeCase{"OneDevicePixelAtScale2",
                                {529, 401, 0, 0, true, 2, 0, true},
                                {529, 401, {1, 1}, 1, false, 529, 401}},
                      // Through a viewport, the buffer rounded to the nearest device pixel.
                      TSizeCase{"Fractional150",
                                {529, 401, 0, 0, true, 2, 180, false},
                                {529, 401, {180, 120}, 1, true, 794, 602}},
                      TSizeCase{"FractionalWhole",
                                {529, 401, 0, 0, true, 1, 240, false},
                                {529, 401, {2, 1}, 1, true, 1058, 802}},
                      TSizeCase{"FractionalOneDevicePixel",
                                {529, 401, 0, 0, true, 1, 180, true},
                                {529, 401, {1, 1}, 1, false, 529, 401}},
                      // A scale no output has is not believed beyond 8.
                      TSizeCase{"HugeScale",
                                {529, 401, 0, 0, true, 1000, 0, false},
                                {529, 401, {8, 1}, 8, false, 4232, 3208}},
                      TSizeCase{"NoScale",
                                {529, 401, 0, 0, true, 0, 0, false},
                                {529, 401, {1, 1}, 1, false, 529, 401}}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

}  // namespace
}  // namespace velmira
