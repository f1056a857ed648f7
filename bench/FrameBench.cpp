// SPDX-License-Identifier: MIT
// FrameBench.cpp: the cost of one frame step on the in-memory surface, beside clearing the
// whole surface, which is what every frame of a plain frame buffer costs at least.
#include <benchmark/benchmark.h>

#include "MainForm_unit.h"

namespace velmira {
namespace {

class SteppingClock final : public TClock {
 public:
  std::uint32_t TimeOfDayUtcMs() const override { return ms_; }
  void Step() { ms_ = (ms_ + 50) % kMsPerDay; }

 private:
  std::uint32_t ms_ = 43'200'000;
};

void BM_RenderFrame(benchmark::State& state) {
  SteppingClock clock;
  TRunTime run_time{clock, TRandom{}, TNumberFormat{}};
  TMainForm form{run_time};
  for (int i = 0; i < 200; ++i) {  // fill the store with real stars first
    form.RenderFrame();
    clock.Step();
  }
  for (auto _ : state) {
    form.RenderFrame();
    clock.Step();
    benchmark::DoNotOptimize(form.RenderAreaImage.Picture()->Pixels().data());
  }
}
BENCHMARK(BM_RenderFrame);

void BM_ClearWholeSurface(benchmark::State& state) {
  TBitmap bitmap{512, 384};
  for (auto _ : state) {
    // A fill of another colour makes the bitmap forget what it holds, so that the clear
    // below writes every pixel, as on a plain frame buffer.
    bitmap.Fill({0, 0, 1, 1}, Grey(1));
    bitmap.Fill({0, 0, 512, 384}, clBlack);
    bitmap.ClearDamage();
    benchmark::DoNotOptimize(bitmap.Pixels().data());
  }
}
BENCHMARK(BM_ClearWholeSurface);

void BM_ClearAFramesStars(benchmark::State& state) {
  TBitmap bitmap{512, 384};
  bitmap.Fill({0, 0, 512, 384}, clBlack);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) bitmap.SetPixel((i * 97) % 512, (i * 61) % 384, Grey(1 + i));
    bitmap.Fill({0, 0, 512, 384}, clBlack);
    bitmap.ClearDamage();
    benchmark::DoNotOptimize(bitmap.Pixels().data());
  }
}
BENCHMARK(BM_ClearAFramesStars);

}  // namespace
}  // namespace velmira

BENCHMARK_MAIN();
