// The game's budgets, each figure as a ratio: the 24-piece puzzle build at the 4x tier
// against one display frame, the busiest celebration frame against the frame budget (and a
// tenth of it) and against bare SDL drawing the very same quads, start-up to the first
// splash frame inside a running process, and the texture memory of a 24-piece scene: with
// the tray pieces drawn, and its real peak with every piece drawn through play and the
// celebration.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game.h"
#include "platform/particles.h"
#include "startup/launch.h"

// --- The quads of a frame, as the platform hands them to SDL -----------------------------------
//
// Every quad the platform draws goes through SDL_RenderGeometry. This definition takes the
// place of SDL's for this program, passes every call on unchanged, and, while a recording
// runs, keeps a copy of each call with the blend mode its texture had, so that bare SDL can
// draw exactly the same frame.

namespace {

struct RecordedQuad {
  SDL_Texture* texture;
  SDL_BlendMode blend;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

bool recording = false;
std::vector<RecordedQuad> recorded;

using GeometryFunction = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);

GeometryFunction sdlGeometry() {
  static const auto real = reinterpret_cast<GeometryFunction>(::dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
  return real;
}

}  // namespace

extern "C" int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                                  int numVertices, const int* indices, int numIndices) {
  if (recording) {
    RecordedQuad q{texture, SDL_BLENDMODE_BLEND, {vertices, vertices + numVertices}, {}};
    if (indices) q.indices.assign(indices, indices + numIndices);
    if (texture) SDL_GetTextureBlendMode(texture, &q.blend);
    recorded.push_back(std::move(q));
  }
  return sdlGeometry()(renderer, texture, vertices, numVertices, indices, numIndices);
}

namespace {

using namespace bench;

constexpr double textureBudgetMiB = 128;  // what a modest phone's GPU gives one app comfortably

// Completes the shown puzzle and lets the celebration get going: the decor out, the stars
// falling, the exhaust streaming.
bool celebrate() {
  if (!drive::completePuzzle()) return false;
  platform::random::setSource([] { return 0.65; });  // a star on every frame until all 20 fall
  driver::stepFrames(25);
  platform::random::setSource(nullptr);
  driver::stepFrames(35);
  return true;
}

// A star bursts into confetti now and then, as a child taps them.
void burstAStar(int step) {
  auto scene = puzzle::access::current();
  if (!scene || scene->stars.empty() || step % 15 != 0) return;
  const auto& star = scene->stars[static_cast<std::size_t>(step / 15) % scene->stars.size()].image;
  star->isVisible = true;
  scene->starBurst->x = star->x;
  scene->starBurst->y = 150;
  platform::particles::startEmitter(puzzle::emitters::starBurst, true);
}

// The puzzle whose celebration draws the most quads at the 4x tier, found once.
int busiestPuzzle() {
  static const int busiest = [] {
    startPuzzles(true);
    int best = 1;
    std::size_t most = 0;
    for (int n = 1; n <= 12; ++n) {
      platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
      if (!celebrate()) continue;
      driver::stepFrames(60);
      drawNow();
      const std::size_t quads = platform::renderer().quadsThisFrame();
      if (quads > most) {
        most = quads;
        best = n;
      }
      leavePuzzle();
    }
    platform::shutdown();
    return best;
  }();
  return busiest;
}

// --- The puzzle build -----------------------------------------------------------------------

void buildPuzzle(benchmark::State& state, bool firstFrame) {
  const int n = busiestPuzzle();
  startPuzzles(true);
  const std::string name = velmora::scenenames::puzzle(n);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    platform::scenes::gotoScene(name, platform::scenes::Effect::none);
    if (firstFrame) {
      platform::stepFrame();
      drawNow();  // masks applied, every texture of the scene made
    }
    const double ms = msSince(t0);
    state.SetIterationTime(ms / 1000);
    total += ms;
    if (!puzzle::access::current()) {
      state.SkipWithError("the scene was not built");
      break;
    }
    leavePuzzle();
  }
  const double each = total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["puzzle"] = n;
  state.counters["ms"] = each;
  state.counters["of_frame"] = each / frameMs;
  platform::shutdown();
}

void BM_Game_Build24PiecesAt4x(benchmark::State& state) {
  buildPuzzle(state, false);
}
void BM_Game_Build24PiecesAt4xWithFirstFrame(benchmark::State& state) {
  buildPuzzle(state, true);
}
BENCHMARK(BM_Game_Build24PiecesAt4x)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Game_Build24PiecesAt4xWithFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// --- The busiest celebration frame ----------------------------------------------------------

// The recorded frame drawn by bare SDL: the same textures, vertices and blend modes.
void drawRecorded(SDL_Renderer* r) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (const auto& q : recorded) {
    if (q.texture) SDL_SetTextureBlendMode(q.texture, q.blend);
    sdlGeometry()(r, q.texture, q.vertices.data(), static_cast<int>(q.vertices.size()),
                  q.indices.empty() ? nullptr : q.indices.data(), static_cast<int>(q.indices.size()));
  }
  SDL_RenderFlush(r);
}

// The same frame again, each quad that is a rectangle (turned or not) drawn by
// SDL_RenderCopyEx, which SDL's software renderer blits rather than rasterizes.
void copyRecorded(SDL_Renderer* r) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (const auto& q : recorded) {
    const auto& v = q.vertices;
    const bool quad = q.texture && v.size() == 4;
    const float ax = quad ? v[1].position.x - v[0].position.x : 0,
                ay = quad ? v[1].position.y - v[0].position.y : 0;
    const float bx = quad ? v[3].position.x - v[0].position.x : 0,
                by = quad ? v[3].position.y - v[0].position.y : 0;
    const float w = std::hypot(ax, ay), h = std::hypot(bx, by);
    if (!quad || w < 1e-3f || h < 1e-3f || std::abs(ax * bx + ay * by) > 1e-2f * w * h) {
      if (q.texture) SDL_SetTextureBlendMode(q.texture, q.blend);
      sdlGeometry()(r, q.texture, v.data(), static_cast<int>(v.size()),
                    q.indices.empty() ? nullptr : q.indices.data(), static_cast<int>(q.indices.size()));
      continue;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(q.texture, nullptr, nullptr, &tw, &th);
    const float u0 = v[0].tex_coord.x, t0 = v[0].tex_coord.y, u1 = v[2].tex_coord.x, t1 = v[2].tex_coord.y;
    const SDL_Rect src{static_cast<int>(u0 * static_cast<float>(tw)),
                       static_cast<int>(t0 * static_cast<float>(th)),
                       static_cast<int>((u1 - u0) * static_cast<float>(tw)),
                       static_cast<int>((t1 - t0) * static_cast<float>(th))};
    const float cx = (v[0].position.x + v[2].position.x) / 2, cy = (v[0].position.y + v[2].position.y) / 2;
    const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
    const double angle = std::atan2(ay, ax) * 180.0 / 3.14159265358979;
    const SDL_RendererFlip flip = ax * by - ay * bx < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    const SDL_Color c = v[0].color;
    SDL_SetTextureBlendMode(q.texture, q.blend);
    SDL_SetTextureColorMod(q.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(q.texture, c.a);
    SDL_RenderCopyExF(r, q.texture, &src, &dst, angle, nullptr, flip);
    SDL_SetTextureColorMod(q.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(q.texture, 255);
  }
  SDL_RenderFlush(r);
}

void BM_Game_BusiestCelebrationFrame(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  const int n = busiestPuzzle();
  startPuzzles(dense);
  platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
  if (!celebrate()) {
    state.SkipWithError("the puzzle could not be completed");
    platform::shutdown();
    return;
  }
  double total = 0, update = 0, worst = 0;
  std::size_t quads = 0;
  int step = 0;
  for (auto _ : state) {
    burstAStar(step++);
    const auto t0 = Clock::now();
    platform::stepFrame();
    const double updated = msSince(t0);
    drawNow();
    const double ms = msSince(t0);
    state.SetIterationTime(ms / 1000);
    total += ms;
    update += updated;
    worst = std::max(worst, ms);
    quads = std::max(quads, platform::renderer().quadsThisFrame());
  }
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  const double each = total / iterations;

  // The floor: one frame of this celebration, recorded, then drawn again and again by SDL.
  recorded.clear();
  recording = true;
  drawNow();
  recording = false;
  SDL_Renderer* r = platform::renderer().sdl();
  constexpr int bareRuns = 30;
  const auto t0 = Clock::now();
  for (int i = 0; i < bareRuns; ++i) drawRecorded(r);
  const double bare = msSince(t0) / bareRuns;
  const auto t1 = Clock::now();
  for (int i = 0; i < bareRuns; ++i) copyRecorded(r);
  const double copied = msSince(t1) / bareRuns;

  // How many times over the frame's pixels are blended: what a software renderer pays for.
  int targetW = 0, targetH = 0;
  SDL_GetRendererOutputSize(r, &targetW, &targetH);
  double covered = 0;
  for (const auto& q : recorded) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& v : q.vertices) {
      x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
      x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
    }
    const float w =
        std::clamp(x1, 0.0f, static_cast<float>(targetW)) - std::clamp(x0, 0.0f, static_cast<float>(targetW));
    const float h =
        std::clamp(y1, 0.0f, static_cast<float>(targetH)) - std::clamp(y0, 0.0f, static_cast<float>(targetH));
    covered += static_cast<double>(std::max(0.0f, w)) * static_cast<double>(std::max(0.0f, h));
  }
  state.counters["overdraw"] = covered / std::max(1.0, static_cast<double>(targetW) * targetH);
  state.counters["puzzle"] = n;
  state.counters["ms"] = each;
  state.counters["update_ms"] = update / iterations;
  state.counters["worst_ms"] = worst;
  state.counters["of_frame"] = each / frameMs;
  state.counters["of_tenth"] = each / (frameMs / 10);
  state.counters["bare_sdl_ms"] = bare;
  state.counters["x_bare_sdl"] = bare > 0 ? each / bare : 0;
  state.counters["bare_copyex_ms"] = copied;
  state.counters["x_bare_copyex"] = copied > 0 ? each / copied : 0;
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["particles"] = static_cast<double>(platform::particles::liveParticles());
  recorded.clear();
  platform::shutdown();
}
BENCHMARK(BM_Game_BusiestCelebrationFrame)
    ->ArgNames({"4x"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// --- Start-up to the first splash frame -------------------------------------------------------

void BM_Game_StartupToFirstSplashFrame(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  if (platform::initialized()) platform::shutdown();
  double total = 0, first = -1;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    platform::init(headlessGame(960, 640, true));
    velmora::switchscene = false;
    velmora::registerScenes();
    velmora::launch();
    platform::stepFrame();
    drawNow();
    const double ms = msSince(t0);
    state.SetIterationTime(ms / 1000);
    total += ms;
    if (first < 0) first = ms;  // the first in this process also reads the font setup
    platform::shutdown();
  }
  const double each = total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["ms"] = each;
  state.counters["of_frame"] = each / frameMs;
  state.counters["first_ms"] = first;
}
BENCHMARK(BM_Game_StartupToFirstSplashFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// --- Peak texture memory of a 24-piece 4x scene ------------------------------------------------

void BM_Game_PeakTextureMemory24PiecesAt4x(benchmark::State& state) {
  const int n = busiestPuzzle();
  double peak = 0, built = 0;
  const auto mib = [] { return static_cast<double>(platform::Texture::liveBytes()) / (1024.0 * 1024.0); };
  for (auto _ : state) {
    startPuzzles(true);
    const double empty = mib();
    platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
    built = mib() - empty;
    peak = std::max(peak, mib() - empty);
    // Drawn, played to the end and celebrated, sampled on every drawn frame.
    for (int i = 0; i < 3; ++i) {
      platform::stepFrame();
      drawNow();
      peak = std::max(peak, mib() - empty);
    }
    auto scene = puzzle::access::current();
    for (auto& p : scene->pieces) {
      if (p.placed || !p.picked || !p.image->isVisible) continue;
      p.image->toFront();
      driver::touch(platform::TouchPhase::began, p.image->x, p.image->y);
      driver::touch(platform::TouchPhase::moved, 240, 160);
      platform::stepFrame();
      drawNow();
      peak = std::max(peak, mib() - empty);
      driver::touch(platform::TouchPhase::ended, 240, 160);
      break;
    }
    scene.reset();
    if (!celebrate()) {
      state.SkipWithError("the puzzle could not be completed");
      break;
    }
    for (int i = 0; i < 60; ++i) {
      burstAStar(i);
      platform::stepFrame();
      if (i % 10 == 0) {
        drawNow();
        peak = std::max(peak, mib() - empty);
      }
    }
    platform::shutdown();
  }
  state.counters["puzzle"] = n;
  state.counters["built_MiB"] = built;
  state.counters["peak_MiB"] = peak;
  state.counters["of_128MiB"] = peak / textureBudgetMiB;
}
BENCHMARK(BM_Game_PeakTextureMemory24PiecesAt4x)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- What a player meets: every piece drawn, and a celebration left to itself ---------------

// Plays the shown puzzle to its end as a child would meet it, a piece dropped on its place
// every frame and every frame drawn, so that each piece is drawn once it is dealt. Calls
// sample after every drawn frame.
template <typename Sample>
bool playDrawingEveryFrame(Sample sample) {
  auto scene = puzzle::access::current();
  if (!scene) return false;
  for (int attempt = 0; attempt < 400 && !scene->completed; ++attempt) {
    playerFrame();
    sample();
    for (auto& piece : scene->pieces) {
      if (piece.placed || !piece.picked || !piece.image->isVisible) continue;
      piece.image->x = piece.targetX;
      piece.image->y = piece.targetY;
      piece.image->toFront();
      driver::touch(platform::TouchPhase::began, piece.targetX, piece.targetY);
      driver::touch(platform::TouchPhase::ended, piece.targetX, piece.targetY);
      break;
    }
  }
  return scene->completed;
}

constexpr int celebrationFrames = 600;  // 20 s: every star has fallen and most have left

// The frame of the natural celebration (the random draws fixed) whose drawing costs the most,
// counted from the snap of the last piece; found once per tier.
int busiestNaturalFrame(bool dense) {
  static int found[2] = {-1, -1};
  int& frame = found[dense ? 1 : 0];
  if (frame >= 0) return frame;
  const int n = busiestPuzzle();
  startPuzzles(dense);
  fixRandom();
  platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
  frame = 0;
  if (drive::completePuzzle()) {
    double most = 0;
    for (int f = 1; f <= celebrationFrames; ++f) {
      platform::stepFrame();
      drawNow();  // what the frame first shows may still be uploaded as it is drawn
      double ms = 1e9;
      for (int k = 0; k < 2; ++k) {
        const auto t0 = Clock::now();
        drawNow();
        ms = std::min(ms, msSince(t0));
      }
      if (ms > most) {
        most = ms;
        frame = f;
      }
    }
  }
  platform::shutdown();
  platform::random::setSource(nullptr);
  return frame;
}

void BM_Game_BusiestNaturalCelebrationFrame(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  const int n = busiestPuzzle();
  const int frame = busiestNaturalFrame(dense);
  startPuzzles(dense);
  fixRandom();
  platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
  if (!drive::completePuzzle()) {
    state.SkipWithError("the puzzle could not be completed");
    platform::shutdown();
    return;
  }
  driver::stepFrames(frame - 1);
  const auto t0 = Clock::now();
  platform::stepFrame();
  const double update = msSince(t0);
  double total = 0, worst = 0;
  for (auto _ : state) {
    const auto t1 = Clock::now();
    drawNow();
    const double ms = msSince(t1);
    state.SetIterationTime(ms / 1000);
    total += ms;
    worst = std::max(worst, ms);
  }
  const double each =
      total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) + update;
  state.counters["puzzle"] = n;
  state.counters["frame"] = frame;
  state.counters["ms"] = each;
  state.counters["update_ms"] = update;
  state.counters["worst_ms"] = worst + update;
  state.counters["of_frame"] = each / frameMs;
  state.counters["quads"] = static_cast<double>(platform::renderer().quadsThisFrame());
  state.counters["particles"] = static_cast<double>(platform::particles::liveParticles());
  state.counters["texture_MiB"] = mibOf(platform::Texture::liveBytes());
  platform::shutdown();
  platform::random::setSource(nullptr);
}
BENCHMARK(BM_Game_BusiestNaturalCelebrationFrame)
    ->ArgNames({"4x"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// What the peak holds, largest first, with the pieces summed, on standard error so that the
// benchmark's table stays as it is.
void printPeak(bool dense, const std::vector<platform::Texture::Use>& uses) {
  std::fprintf(stderr, "texture peak at %s, largest first:\n", dense ? "4x" : "2x");
  std::size_t pieceBytes = 0, pieceCount = 0;
  for (const auto& use : uses) {
    if (use.file.ends_with("#masked")) {
      pieceBytes += use.bytes;
      ++pieceCount;
      continue;
    }
    std::fprintf(stderr, "  %-36s %5d x %-5d %6.2f MiB\n", use.file.c_str(), use.width, use.height,
                 mibOf(use.bytes));
  }
  std::fprintf(stderr, "  %-36s %14s %6.2f MiB\n", (std::to_string(pieceCount) + " masked pieces").c_str(),
               "", mibOf(pieceBytes));
}

// The texture peak of a 24-piece scene as it is played: every piece drawn as it is dealt,
// then the whole natural celebration, sampled after every frame (and drawn every frame until
// the busiest moment is past).
void BM_Game_RealTexturePeak24Pieces(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  const int n = busiestPuzzle();
  double peak = 0, built = 0, play = 0;
  std::size_t textures = 0;
  std::vector<platform::Texture::Use> atPeak;
  for (auto _ : state) {
    startPuzzles(dense);
    fixRandom();
    const std::size_t empty = platform::Texture::liveBytes();
    const auto sample = [&] {
      const double now =
          mibOf(platform::Texture::liveBytes() - std::min(empty, platform::Texture::liveBytes()));
      if (now > peak) {
        textures = platform::Texture::liveCount();
        atPeak = platform::Texture::liveUse();
      }
      peak = std::max(peak, now);
    };
    platform::scenes::gotoScene(velmora::scenenames::puzzle(n), platform::scenes::Effect::none);
    sample();
    built = peak;
    if (!playDrawingEveryFrame(sample)) {
      state.SkipWithError("the puzzle could not be completed");
      break;
    }
    play = peak;
    for (int f = 1; f <= celebrationFrames; ++f) {
      platform::stepFrame();
      if (f % 3 == 0) drawNow();
      sample();
    }
    platform::shutdown();
  }
  platform::random::setSource(nullptr);
  printPeak(dense, atPeak);
  state.counters["puzzle"] = n;
  state.counters["built_MiB"] = built;
  state.counters["play_MiB"] = play;
  state.counters["peak_MiB"] = peak;
  state.counters["textures"] = static_cast<double>(textures);
  state.counters["of_32MiB"] = peak / 32;
}
BENCHMARK(BM_Game_RealTexturePeak24Pieces)
    ->ArgNames({"4x"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
