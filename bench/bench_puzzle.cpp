// The puzzle scene against the 33 ms display frame: building it (9 and 24 pieces, both
// tiers), a frame of play, and a frame at the busiest moment of the celebration.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/game.h"
#include "platform/content.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "puzzle/effects.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_access.h"
#include "puzzles/puzzles.h"
#include "services/gamefacts.h"
#include "services/globals.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "tools/drive/decor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frameSeconds = 1.0 / 30.0;

// One display frame as the desktop loop runs it: update, then draw to the target.
void frame() {
  platform::stepFrame();
  bench::drawNow();
}

void reportAgainstFrame(benchmark::State& state, double seconds, std::int64_t count) {
  const double each = count ? seconds / static_cast<double>(count) : 0;
  state.counters["ms"] = each * 1000;
  state.counters["of_frame"] = each / frameSeconds;
}

// Build alone, and build with the first frame drawn (masks applied, textures made).
void buildScene(benchmark::State& state, bool drawFirstFrame) {
  const int pieces = static_cast<int>(state.range(0));
  const bool dense = state.range(1) != 0;
  bench::startPuzzles(dense, pieces);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    platform::scenes::gotoScene(velmora::scenenames::puzzle(1), platform::scenes::Effect::none);
    if (drawFirstFrame) frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    total += seconds;
    // Leave as the back key does, so the next build starts clean.
    auto scene = puzzle::access::current();
    if (!scene) {
      state.SkipWithError("the scene was not built");
      break;
    }
    velmora::switchscene = true;
    scene.reset();
    platform::stepFrame();
    velmora::switchscene = false;
    platform::driver::stepMs(1200);
  }
  reportAgainstFrame(state, total, state.iterations());
  platform::shutdown();
}

void BM_BuildScene(benchmark::State& state) {
  buildScene(state, false);
}
void BM_BuildSceneAndFirstFrame(benchmark::State& state) {
  buildScene(state, true);
}

BENCHMARK(BM_BuildScene)
    ->ArgNames({"pieces", "4x"})
    ->Args({9, 0})
    ->Args({24, 0})
    ->Args({9, 1})
    ->Args({24, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSceneAndFirstFrame)
    ->ArgNames({"pieces", "4x"})
    ->Args({9, 0})
    ->Args({24, 0})
    ->Args({9, 1})
    ->Args({24, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A frame of play with 24 pieces: one piece held and dragged, the rest waiting or gliding.
void BM_FrameInPlay(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  bench::startPuzzles(dense, 24);
  platform::scenes::gotoScene(velmora::scenenames::puzzle(1), platform::scenes::Effect::none);
  auto scene = puzzle::access::current();
  platform::driver::stepFrames(2);
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    // Every 30 frames a piece is picked up from its slot and let go on the board.
    auto& p = scene->piece(1 + (step / 30) % 24);
    if (step % 30 == 0 && p.image->isVisible) {
      platform::driver::touch(platform::TouchPhase::began, p.image->x, p.image->y);
      platform::driver::touch(platform::TouchPhase::moved, 250, 120);
    }
    if (step % 30 == 10) platform::driver::touch(platform::TouchPhase::ended, 250, 120);
    ++step;
    const auto t0 = Clock::now();
    frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  reportAgainstFrame(state, total, state.iterations());
  scene.reset();
  platform::shutdown();
}
BENCHMARK(BM_FrameInPlay)->ArgNames({"4x"})->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every decor element at once, on puzzle 3's rocket with its exhaust.
const puzzles::PuzzleDecor& busiestRecord() {
  static const puzzles::PuzzleDecor record = [] {
    using E = puzzles::DecorElement;
    puzzles::PuzzleDecor d = puzzles::record(3);
    d.decorSwitches = velmora::drive::everyDecorElement();
    d.placement[E::martiansaucer] = {300, 80, 0.5f, 0};
    d.placement[E::flyingsaucer] = {176, 255, 0.5f, 0};
    d.placement[E::blueastronaut] = {434, 115, 0.6f, 0};
    d.placement[E::redastronaut] = {150, 150, 0.6f, 0};
    d.placement[E::comet] = {178, 33, 0.54f, 0};
    d.placement[E::earthplanet] = {420, 260, 0.5f, 0};
    d.placement[E::mars] = {250, 40, 0.5f, 0};
    d.placement[E::saturnplanet] = {330, 200, 0.5f, 0};
    d.placement[E::uranus] = {130, 280, 0.5f, 0};
    d.drift[E::martiansaucer] = {0.1f, 0, 0};
    d.drift[E::flyingsaucer] = {-0.1f, 0, 0};
    d.drift[E::redastronaut] = {0.1f, 0.05f, -0.15f};
    d.drift[E::comet] = {0.1f, 0, 0};
    return d;
  }();
  return record;
}

// The busiest celebration: every decor element, the exhaust, 20 stars and a confetti burst
// every 15 frames.
void BM_FrameCelebration(benchmark::State& state) {
  bench::startPuzzles(state.range(0) != 0, 9);
  platform::scenes::registerScene("busiest", [] { return puzzle::new_(busiestRecord()); });
  platform::scenes::gotoScene("busiest", platform::scenes::Effect::none);
  auto scene = puzzle::access::current();
  for (auto& p : scene->pieces) {
    p.image->x = p.targetX;
    p.image->y = p.targetY;
  }
  // Drops on the targets snap every piece, the last starting the celebration.
  for (int i = 1; i <= scene->n; ++i) {
    auto& p = scene->piece(i);
    platform::input::setFocus(nullptr);
    p.image->toFront();
    platform::driver::touch(platform::TouchPhase::began, p.targetX, p.targetY);
    platform::driver::touch(platform::TouchPhase::ended, p.targetX, p.targetY);
  }
  platform::random::setSource([] { return 0.65; });  // a star on every frame until 20
  platform::driver::stepFrames(25);
  platform::random::setSource(nullptr);
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    if (step++ % 15 == 0 && !scene->stars.empty()) {
      const auto& star = scene->stars[static_cast<std::size_t>(step / 15) % scene->stars.size()].image;
      star->isVisible = true;
      platform::driver::touch(platform::TouchPhase::began, star->x, 150);
      platform::driver::touch(platform::TouchPhase::ended, star->x, 150);
      scene->starBurst->x = star->x;
      scene->starBurst->y = 150;
      platform::particles::startEmitter(puzzle::emitters::starBurst, true);
    }
    const auto t0 = Clock::now();
    frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["stars"] = static_cast<double>(scene->starsMade);
  state.counters["particles"] = static_cast<double>(platform::particles::liveParticles());
  reportAgainstFrame(state, total, state.iterations());
  scene.reset();
  platform::shutdown();
}
BENCHMARK(BM_FrameCelebration)
    ->ArgNames({"4x"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
