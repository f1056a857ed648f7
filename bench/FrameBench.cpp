// SPDX-License-Identifier: MIT
// FrameBench.cpp: the cost of one frame step on the in-memory surface, beside clearing the
// whole surface, which is what every frame of a plain frame buffer costs at least; and a whole
// frame (the step and the window picture's update) as a live program meets it, with its code
// and data gone from the caches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "WindowPicture.h"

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

// Reads 64 MiB of its own, twice the machine's last-level cache and far beyond what the
// address translation caches map, so that whatever a frame touched has to come back from memory,
// as after the 50 ms a live program sleeps between frames.
class TCacheFlusher {
 public:
  void Flush() {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < junk_.size(); i += 64) sum += junk_[i];
    benchmark::DoNotOptimize(sum);
  }

 private:
  std::vector<std::uint8_t> junk_ = std::vector<std::uint8_t>(std::size_t{64} << 20U);
};

void BM_ColdFrame(benchmark::State& state) {
  SteppingClock clock;
  TRunTime run_time{clock, TRandom{}, TNumberFormat{}};
  TMainForm form{run_time};
  const int width = form.ClientWidth;
  const int height = form.ClientHeight;
  TWindowPicture picture{form,   TPictureLayout::Window(), width,
                         height, {0xFF0000, 0xFF00, 0xFF}, clBtnFace};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  TFrameDamage damage;
  damage.Take(form, true);
  picture.Update(damage, pixels.data(), width);
  for (int i = 0; i < 200; ++i) {  // fill the store with real stars first
    form.RenderFrame();
    clock.Step();
    damage.Take(form, false);
    picture.Update(damage, pixels.data(), width);
  }
  TCacheFlusher flusher;
  for (auto _ : state) {
    state.PauseTiming();
    flusher.Flush();
    state.ResumeTiming();
    form.RenderFrame();
    clock.Step();
    damage.Take(form, false);
    benchmark::DoNotOptimize(picture.Update(damage, pixels.data(), width).data());
  }
}
BENCHMARK(BM_ColdFrame)->Iterations(1000);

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
