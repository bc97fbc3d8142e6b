// What a player feels between the budgets: the longest frame of every change of screen, what
// an idle title screen costs, and start-up from process start against a bare SDL program,
// each as a ratio.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/game.h"
#include "startup/launch.h"

extern char** environ;

// Every presented frame passes here on its way to SDL: the idle benchmark counts them.
namespace {
std::size_t presented = 0;
}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const auto real = reinterpret_cast<Present>(::dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  ++presented;
  real(renderer);
}

namespace {

using namespace bench;

// --- The longest frame of each change of screen -----------------------------------------------

// The frames of one change of screen: the longest, split into its step and its draw, and
// the build's frame with the one after it (the scene's first frame drawn).
struct ChangeCost {
  FrameCost longest;
  double buildStep = 0, buildAndFirst = 0;
  bool ended = false;
};

// One frame a display frame, as the desktop loop paces them: what decodes ahead has the time
// between frames that it has in play.
class Pacer {
 public:
  void awaitFrame() {
    std::this_thread::sleep_until(next_);
    next_ = std::max(next_ + std::chrono::microseconds(33333), Clock::now());
  }

 private:
  Clock::time_point next_ = Clock::now();
};

// Steps frames until the predicate holds, each drawn as the desktop loop draws it: a frame
// that looks as the last one drawn costs its step alone.
template <typename Predicate>
ChangeCost changeUntil(Predicate done, int maxFrames) {
  ChangeCost c;
  const std::string before = platform::scenes::currentName();
  int sinceBuild = -1;
  Pacer pacer;
  for (int i = 0; i < maxFrames && !done(); ++i) {
    pacer.awaitFrame();
    const FrameCost f = loopFrameCost();
    if (f.total() > c.longest.total()) c.longest = f;
    if (sinceBuild < 0 && platform::scenes::currentName() != before) {
      sinceBuild = 0;
      c.buildStep = f.step;
    }
    if (sinceBuild >= 0 && sinceBuild++ < 2) c.buildAndFirst += f.total();
  }
  c.ended = done();
  return c;
}

void BM_Game_SceneChangeLongestFrame(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  struct Change {
    const char* name;
    ChangeCost worst;
  };
  std::vector<Change> changes = {
      {"splash_title"}, {"title_puzzle"}, {"puzzle_title"}, {"title_credits"}, {"credits_title"}};
  for (auto _ : state) {
    // A first launch each time: a later one may ask for a rating over the title.
    const drive::ScratchDir prefs("bench-visit");
    drive::startGame({.windowWidth = windowWidth(dense),
                      .windowHeight = windowHeight(dense),
                      .assetDir = VELMORA_ASSET_DIR,
                      .prefsDir = prefs.path()});
    fixRandom();
    auto box = velmora::settings::open();  // the largest puzzle there is
    velmora::settings::storeNumberofpieces(box, 24);
    box.save();
    std::vector<ChangeCost> got;
    got.push_back(changeUntil([] { return drive::settledOn(velmora::scenenames::title); }, 400));
    // The thumbnail of the first puzzle, which stands on screen when the title opens.
    const auto x = drive::thumbnailX(1);
    if (x) driver::tap(*x, 161);
    // Until the board is composed, in the first frame the puzzle shows alone.
    const auto arrived = [] {
      const auto puzzle = puzzle::access::current();
      return drive::settledOn(velmora::scenenames::puzzle(1)) && puzzle && puzzle->boardComposed;
    };
    got.push_back(x ? changeUntil(arrived, 120) : ChangeCost{});
    driver::stepFrames(10);  // the back button is armed after 300 ms
    driver::tap(443, 295);
    got.push_back(changeUntil([] { return drive::settledOn(velmora::scenenames::title); }, 120));
    driver::touch(platform::TouchPhase::began, 407, 278);  // the parents gate, held
    ChangeCost held =
        changeUntil([] { return platform::scenes::currentName() == velmora::scenenames::credits; }, 140);
    driver::touch(platform::TouchPhase::ended, 407, 278);
    const ChangeCost rest = changeUntil([] { return drive::settledOn(velmora::scenenames::credits); }, 120);
    if (rest.longest.total() > held.longest.total()) held.longest = rest.longest;
    held.buildAndFirst += rest.buildAndFirst;
    held.buildStep = std::max(held.buildStep, rest.buildStep);
    held.ended = held.ended && rest.ended;
    got.push_back(held);
    driver::key("back", platform::input::KeyPhase::down);
    driver::key("back", platform::input::KeyPhase::up);
    got.push_back(changeUntil([] { return drive::settledOn(velmora::scenenames::title); }, 120));
    platform::shutdown();
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (!got[i].ended) {
        state.SkipWithError((std::string("the change did not end: ") + changes[i].name).c_str());
        break;
      }
      ChangeCost& worst = changes[i].worst;
      if (got[i].longest.total() > worst.longest.total()) worst.longest = got[i].longest;
      worst.buildAndFirst = std::max(worst.buildAndFirst, got[i].buildAndFirst);
      worst.buildStep = std::max(worst.buildStep, got[i].buildStep);
    }
  }
  platform::random::setSource(nullptr);
  double worst = 0;
  for (const auto& c : changes) {
    state.counters[std::string(c.name) + "_ms"] = c.worst.longest.total();
    state.counters[std::string(c.name) + "_draw_ms"] = c.worst.longest.draw;
    state.counters[std::string(c.name) + "_build_ms"] = c.worst.buildStep;
    worst = std::max(worst, c.worst.longest.total());
  }
  // The tapped puzzle's build frame and its first frame, on the main thread.
  state.counters["tap_build_first_ms"] = changes[1].worst.buildAndFirst;
  state.counters["tap_build_first_of_frame"] = changes[1].worst.buildAndFirst / frameMs;
  state.counters["worst_ms"] = worst;
  state.counters["of_frame"] = worst / frameMs;
}
BENCHMARK(BM_Game_SceneChangeLongestFrame)
    ->ArgNames({"4x"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// --- An idle title screen -----------------------------------------------------------------------

double cpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The desktop loop's work on a title screen nobody touches, in a real (offscreen) window and
// paced as that loop paces it: frames presented per second once the title has been shown a
// second, the CPU time one idle second takes (the loop's sleeping aside), and the textures
// it holds.
void BM_Game_IdleTitleScreen(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  constexpr int idleSeconds = 3;
  double fps = 0, cpu = 0, textures = 0;
  std::string renderer;
  for (auto _ : state) {
    const drive::ScratchDir prefs("bench-idle");
    platform::Options options = velmora::platformOptions();
    options.assetDir = VELMORA_ASSET_DIR;
    options.prefsDir = prefs.path();
    platform::init(options);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(platform::renderer().sdl(), &info);
    renderer = info.name ? info.name : "";
    velmora::switchscene = false;
    velmora::registerScenes();
    velmora::launch();
    if (!drive::stepUntil([] { return drive::settledOn(velmora::scenenames::title); }, 400)) {
      state.SkipWithError("the title did not open");
      break;
    }
    Pacer pacer;
    for (int i = 0; i < 30; ++i) {
      pacer.awaitFrame();
      platform::stepFrame();
    }
    const std::size_t before = presented;
    const double cpu0 = cpuMs();
    for (int i = 0; i < idleSeconds * 30; ++i) {
      pacer.awaitFrame();
      SDL_PumpEvents();
      platform::stepFrame();
    }
    cpu = (cpuMs() - cpu0) / idleSeconds;
    fps = static_cast<double>(presented - before) / idleSeconds;
    textures = mibOf(platform::Texture::liveBytes());
    platform::shutdown();
  }
  state.SetLabel(renderer);
  state.counters["frames_per_s"] = fps;
  state.counters["cpu_ms_per_s"] = cpu;
  state.counters["of_core"] = cpu / 1000;
  state.counters["textures_MiB"] = textures;  // what the title holds, the next puzzle's board too
}
BENCHMARK(BM_Game_IdleTitleScreen)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- Start-up from process start ------------------------------------------------------------------

#ifndef VELMORA_GAME_BINARY
#define VELMORA_GAME_BINARY "velmora"
#endif
#ifndef VELMORA_BARE_SPLASH
#define VELMORA_BARE_SPLASH "velmora_bare_splash"
#endif
#ifndef VELMORA_FIRST_PRESENT
#define VELMORA_FIRST_PRESENT "velmora_first_present.so"
#endif

long long monotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Ms from spawning the program to its first presented frame; -1 when it presented none.
double toFirstPresent(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("XDG_DATA_HOME=")) env.push_back(entry);
  }
  env.push_back(std::string("LD_PRELOAD=") + VELMORA_FIRST_PRESENT);
  env.push_back("VELMORA_FIRST_PRESENT_FD=" + std::to_string(fds[1]));
  // The game's settings go there, not home; each start is a first launch, as no rating prompt
  // shows on one.
  const drive::ScratchDir data("bench-start");
  env.push_back("XDG_DATA_HOME=" + data.path().string());
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const long long t0 = monotonicNs();
  const int spawned = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data());
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return -1;
  }
  std::string line;
  char buffer[64];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (line.empty()) return -1;
  return static_cast<double>(std::stoll(line) - t0) / 1e6;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_Game_StartupFromProcessStart(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  std::vector<double> game, bare;
  for (auto _ : state) {
    // Taken in turns, so that a busy moment of the machine falls on both alike.
    const double g = toFirstPresent({VELMORA_GAME_BINARY});
    const double b = toFirstPresent({VELMORA_BARE_SPLASH, VELMORA_ASSET_DIR});
    if (g < 0 || b < 0) {
      state.SkipWithError("a start-up program presented no frame");
      break;
    }
    game.push_back(g);
    bare.push_back(b);
  }
  const double g = median(game), b = median(bare);
  state.counters["game_ms"] = g;
  state.counters["bare_sdl_ms"] = b;
  state.counters["x_bare_sdl"] = b > 0 ? g / b : 0;
  state.counters["game_min_ms"] = game.empty() ? 0 : *std::min_element(game.begin(), game.end());
  state.counters["bare_min_ms"] = bare.empty() ? 0 : *std::min_element(bare.begin(), bare.end());
}
BENCHMARK(BM_Game_StartupFromProcessStart)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
