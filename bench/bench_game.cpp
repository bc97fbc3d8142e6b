// The game's budgets, each figure as a ratio: the 24-piece puzzle build at the 4x tier
// against one display frame, the busiest celebration frame against the frame budget (and a
// tenth of it) and against bare SDL drawing the very same quads, start-up to the first
// splash frame, and the peak texture memory of a 24-piece 4x scene.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_access.h"
#include "services/globals.h"
#include "startup/launch.h"
#include "tools/drive/drive.h"

#ifndef VELMORA_ASSET_DIR
#define VELMORA_ASSET_DIR "assets"
#endif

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

using Clock = std::chrono::steady_clock;
namespace drive = velmora::drive;
namespace driver = platform::driver;

constexpr double frameMs = 1000.0 / 30.0;

// Headless like the tests: SDL's offscreen video and its dummy audio device (which opens
// as a real one would), unless the environment chose.
const bool headless = [] {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
constexpr double textureBudgetMiB = 128;  // what a modest phone's GPU gives one app comfortably

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::filesystem::path prefsDir() {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("velmora-bench-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The puzzle scenes over a headless platform, without the start-up's splash; the window
// picks the tier (1440 x 960 is 3 device pixels a unit: 4x).
void startPuzzles(bool dense, int pieces = 24) {
  if (platform::initialized()) platform::shutdown();
  platform::init({.headless = true,
                  .windowWidth = dense ? 1440 : 960,
                  .windowHeight = dense ? 960 : 640,
                  .assetDir = VELMORA_ASSET_DIR,
                  .prefsDir = prefsDir(),
                  .audio = false});
  platform::stage().insert(platform::scenes::view());
  auto box = platform::store::open("settings");
  box.store("numberofpieces", static_cast<double>(pieces));
  box.store("backhelp", true);
  box.store("outline", true);
  box.store("margin", 40.0);
  box.save();
  velmora::switchscene = false;
  puzzle::registerPuzzleScenes();
  platform::scenes::registerScene("title", [] { return std::make_shared<platform::Group>(); });
}

void drawNow() {
  platform::detail::drawFrame();
  SDL_RenderFlush(platform::renderer().sdl());
}

// Leaves the puzzle shown as its back key does, and waits out the change.
void leavePuzzle() {
  velmora::switchscene = true;
  platform::stepFrame();
  velmora::switchscene = false;
  driver::stepMs(1600);
}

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
  platform::particles::startEmitter("E3", true);
}

// The puzzle whose celebration draws the most quads at the 4x tier, found once.
int busiestPuzzle() {
  static const int busiest = [] {
    startPuzzles(true);
    int best = 1;
    std::size_t most = 0;
    for (int n = 1; n <= 12; ++n) {
      platform::scenes::gotoScene("puzzle" + std::to_string(n), platform::scenes::Effect::none);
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
  const std::string name = "puzzle" + std::to_string(n);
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
  platform::scenes::gotoScene("puzzle" + std::to_string(n), platform::scenes::Effect::none);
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
  benchmark::DoNotOptimize(headless);
  if (platform::initialized()) platform::shutdown();
  double total = 0, first = -1;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    platform::init({.headless = true,
                    .windowWidth = 960,
                    .windowHeight = 640,
                    .assetDir = VELMORA_ASSET_DIR,
                    .prefsDir = prefsDir(),
                    .audio = true});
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
    platform::scenes::gotoScene("puzzle" + std::to_string(n), platform::scenes::Effect::none);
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

}  // namespace
