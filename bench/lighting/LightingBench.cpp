// Preview costs on the keyboard's 170 LEDs: one column-wave step, one ripple step, and
// one engine pass (step, per-LED effects, frame comparison) as the lighting worker runs
// it every millisecond at the highest speed.

#include "lighting/CLightingEngine.h"
#include "lighting/KeyboardEffects.h"
#include "lighting/ReactiveKeys.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quorvex::lighting;

namespace {

// Only selectItem differs between modes. Brightness, speed, fx and multiColor stay the same, so
// the wave (1) and ripple (8) results can be compared.
LightParams Params(int mode) {
  LightParams p;
  p.selectItem = static_cast<std::uint8_t>(mode);
  p.light = 4;
  p.speed = 4;
  p.fx = 1;
  p.multiColor = 1;
  return p;
}

void BM_KeyboardWaveStep(benchmark::State& bench) {
  EffectState state;
  std::vector<LedColour> leds(170);
  const LightParams params = Params(1);
  StartKeyboardMode(params, state);
  const TimePoint now{};
  for (auto _ : bench) {
    StepKeyboard(params, state, leds, now);
    benchmark::DoNotOptimize(leds.data());
  }
}
BENCHMARK(BM_KeyboardWaveStep);

void BM_KeyboardRippleStep(benchmark::State& bench) {
  EffectState state;
  std::vector<LedColour> leds(170);
  const LightParams params = Params(8);
  StartKeyboardMode(params, state);
  int step = 0;
  for (auto _ : bench) {
    // Every sixteenth iteration starts a new ripple at LED 69, so ripples keep running through the
    // whole measurement instead of dying out after one.
    if (++step % 16 == 0) {
      StartRipple(state, 69);
    }
    StepKeyboard(params, state, leds, TimePoint{});
    benchmark::DoNotOptimize(leds.data());
  }
}
BENCHMARK(BM_KeyboardRippleStep);

void BM_EnginePassWithLedEffects(benchmark::State& bench) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  std::vector<LedEffect> effects(170);
  // The even LEDs 0, 2, and so on up to 168 (85 of the 170) get an enabled effect. The odd ones
  // keep default values.
  for (std::size_t i = 0; i < effects.size(); i += 2) {
    effects[i].mode = 0;
    effects[i].brightness = 4;
    effects[i].speed = 2;
    effects[i].enabled = 1;
  }
  engine.LoadEffects(effects, TimePoint{});
  const LightParams params = Params(1);
  TimePoint now{std::chrono::milliseconds(1)};
  for (auto _ : bench) {
    // The time moves 1 ms per pass, at the worker's pace, so each Run sees a new time.
    now += std::chrono::milliseconds(1);
    benchmark::DoNotOptimize(engine.Run(params, now));
  }
}
BENCHMARK(BM_EnginePassWithLedEffects);

} // namespace
