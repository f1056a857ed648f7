// SPDX-License-Identifier: MIT
// PictureBench.cpp: what bringing the window's picture up to date costs per frame, for
// damages of 10 to 4,000 pixels: at scale 1 and 2, and shrunk onto a single device pixel (a
// screen saver's 1 × 1 window). The cost should follow the damage, not the picture's size.
// Beside them, a whole repaint of large pictures, and a buffer brought up to date box by box.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "WindowPicture.h"

namespace velmira {
namespace {

constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF};

class BenchForm final : public TForm {
 public:
  BenchForm() {
    ClientWidth = 529;
    ClientHeight = 401;
    Field.SetBounds(8, 8, 512, 384);
    Field.Canvas().FillRect({0, 0, 512, 384});
  }
  // A frame that changes `count` pixels: the last frame's cleared, as many new ones lit.
  void Frame(int count) {
    Field.Canvas().FillRect({0, 0, 512, 384});
    for (int i = 0; i < count / 2; ++i) {
      Field.Canvas().SetPixel(static_cast<int>(random_() % 512), static_cast<int>(random_() % 384),
                              Grey(static_cast<std::uint32_t>(1 + random_() % 255)));
    }
  }
  TImage Field{*this};

 private:
  std::mt19937 random_{24};
};

// Arguments: damaged pixels a frame, then the picture's width, height and scale n/d (0: the
// field alone).
void BM_Update(benchmark::State& state) {
  const auto damaged = static_cast<int>(state.range(0));
  const auto width = static_cast<int>(state.range(1));
  const auto height = static_cast<int>(state.range(2));
  const auto numerator = static_cast<int>(state.range(3));
  const TPictureLayout layout =
      numerator == 0 ? TPictureLayout::Field(0)
                     : TPictureLayout::Window({numerator, static_cast<int>(state.range(4))});
  BenchForm form;
  TWindowPicture picture{form, layout, width, height, kPacking, clBtnFace};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  TFrameDamage damage;
  damage.Take(form, true);
  picture.Update(damage, pixels.data(), width);
  std::size_t pixels_done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.Frame(damaged);
    damage.Take(form, false);
    pixels_done += damage.Pixels(0).size();
    state.ResumeTiming();
    benchmark::DoNotOptimize(picture.Update(damage, pixels.data(), width).data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(pixels_done));
}
// Scale 1, then 2, then shrunk onto one pixel and onto a preview's 152 × 112.
BENCHMARK(BM_Update)
    ->ArgsProduct({{10, 100, 1000, 4000}, {529}, {401}, {1}, {1}})
    ->ArgsProduct({{10, 100, 1000, 4000}, {1058}, {802}, {2}, {1}})
    ->ArgsProduct({{10, 100, 1000, 4000}, {1}, {1}, {0}, {1}})
    ->ArgsProduct({{100, 4000}, {152}, {112}, {0}, {1}});

// A whole repaint, as after an expose or a resize: arguments as above, without the damage.
void BM_PaintAll(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const auto numerator = static_cast<int>(state.range(2));
  const TPictureLayout layout =
      numerator == 0 ? TPictureLayout::Field(0)
                     : TPictureLayout::Window({numerator, static_cast<int>(state.range(3))});
  BenchForm form;
  form.Frame(200);
  const TWindowPicture picture{form, layout, width, height, kPacking, clBtnFace};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  for (auto _ : state) {
    picture.PaintAll(pixels.data(), width);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_PaintAll)
    ->Args({529, 401, 1, 1})
    ->Args({1920, 1080, 2, 1})
    ->Args({1920, 1080, 3, 2})
    ->Args({264, 200, 1, 2})
    ->Args({1920, 1080, 0, 1})
    ->Args({1, 1, 0, 1});

// A buffer that missed a frame brought up to date as the Wayland buffer ring does it: one
// Refresh per pixel that changed, each of that pixel's device pixels alone (1 × 1 at scale 1,
// 2 × 2 at scale 2). Arguments: boxes a frame, then the scale. The cost should follow the
// boxes' area, not the width of a row.
void BM_RefreshPixelBoxes(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const auto scale = static_cast<int>(state.range(1));
  const int width = 529 * scale;
  const int height = 401 * scale;
  BenchForm form;
  form.Frame(200);
  const TWindowPicture picture{
      form, TPictureLayout::Window({scale, 1}), width, height, kPacking, clBtnFace};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  std::mt19937 random{5};
  std::vector<TRect> boxes;
  for (int i = 0; i < count; ++i) {
    const int x = 8 + static_cast<int>(random() % 512);
    const int y = 8 + static_cast<int>(random() % 384);
    boxes.push_back({x * scale, y * scale, (x + 1) * scale, (y + 1) * scale});
  }
  for (auto _ : state) {
    for (const TRect box : boxes) picture.Refresh(box, pixels.data(), width);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RefreshPixelBoxes)->ArgsProduct({{100, 1000}, {1, 2}});

}  // namespace
}  // namespace velmira

BENCHMARK_MAIN();
