// Tween service cost per frame: many running float and vector tweens, and sequences.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Tween.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// `count` running tweens, half float and half vector, long enough never to finish, with an
// on-update on every tenth so that callback dispatch is part of the cost.
void BM_TweenUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TweenService tw;
  std::vector<float> floats(count, 0.0f);
  std::vector<Vec3> vectors(count, Vec3(0));
  int updates = 0;
  for (int i = 0; i < count; ++i) {
    Tween t = (i % 2 == 0) ? tw.To([&floats, i] { return floats[i]; },
                                   [&floats, i](float v) { floats[i] = v; }, 10.0f, 5)
                           : tw.To([&vectors, i] { return vectors[i]; },
                                   [&vectors, i](Vec3 v) { vectors[i] = v; }, Vec3(1, 2, 3), 5);
    t.SetLoops(-1).SetEase(i % 3 == 0 ? Ease::OutBack : Ease::OutQuad);
    if (i % 10 == 0) t.OnUpdate([&updates] { ++updates; });
  }
  tw.Update(kFrame, kFrame);  // start-up
  for (auto _ : state) {
    tw.Update(kFrame, kFrame);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(updates);
  state.counters["tweens"] = static_cast<double>(tw.ActiveCount());
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 200 sequences of three legs and a callback each, looping for ever.
void BM_TweenSequenceUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TweenService tw;
  std::vector<Vec3> values(count, Vec3(0));
  int callbacks = 0;
  for (int i = 0; i < count; ++i) {
    auto get = [&values, i] { return values[i]; };
    auto set = [&values, i](Vec3 v) { values[i] = v; };
    tw.NewSequence()
        .Append(tw.To(get, set, Vec3(1, 0, 0), 0.3f))
        .AppendCallback([&callbacks] { ++callbacks; })
        .Append(tw.To(get, set, Vec3(1, 1, 0), 0.4f))
        .Join(tw.To(get, set, Vec3(0, 1, 0), 0.2f).SetDelay(0.1f))
        .SetLoops(-1);
  }
  for (auto _ : state) {
    tw.Update(kFrame, kFrame);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(callbacks);
}
BENCHMARK(BM_TweenSequenceUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// Creating and finishing short tweens: slot reuse and purging, as a busy level does.
void BM_TweenCreateAndFinish(benchmark::State& state) {
  TweenService tw;
  float value = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      tw.To([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 0.01f);
    tw.Update(kFrame, kFrame);
  }
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_TweenCreateAndFinish)->Unit(benchmark::kMicrosecond);

}  // namespace
