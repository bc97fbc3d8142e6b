// What a player feels between the budgets: the longest frame of every change of screen over
// five visits (headless and in a real window, on every core and pinned to four and to two, as
// on a tablet or an old laptop) with the textures held through them, what an idle title screen
// costs on the desktop loop, and start-up from process start against a bare SDL program, each
// as a ratio or against its bound. In a window each visit is a process of its own from its
// start (velmora_visit), on the game's own desktop loop: its pacing, its presents, the window
// system's events. The pin holds the game alone; to hold the display server to the same cores,
// as a tablet's compositor is, start the benchmark itself under taskset -c 0-1.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/cores.h"
#include "bench/game.h"
#include "bench/renderer_name.h"
#include "platform/runtime.h"
#include "startup/launch.h"
#include "startup/splash.h"

extern char** environ;

#ifndef VELMORA_VISIT
#define VELMORA_VISIT "velmora_visit"
#endif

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

// --- Where a run draws ---------------------------------------------------------------------------

// A real window needs a display; without one its benchmarks are skipped with this line.
constexpr const char* noDisplay = "no display: run under xvfb-run -a -s '-screen 0 1920x1080x24'";

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// The game's own options over this build's assets, in a window of the display or offscreen, on
// the default renderer, as a player's desktop gives it. SDL forgets hints when it quits, so
// each start asks again.
platform::Options windowedGame(bool dense, bool onDisplay, const std::filesystem::path& prefs) {
  if (onDisplay) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  platform::Options options = velmora::platformOptions();
  options.windowWidth = windowWidth(dense);
  options.windowHeight = windowHeight(dense);
  options.assetDir = VELMORA_ASSET_DIR;
  options.prefsDir = prefs;
  options.cacheDir = cacheDir();
  options.firstImages = velmora::splash::firstImages();
  return options;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double most(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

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

// The changes of a visit, in its order.
constexpr std::array<const char*, 5> changeNames = {"splash_title", "title_puzzle", "puzzle_title",
                                                    "title_credits", "credits_title"};
constexpr std::array<const char*, 5> changeTitles = {"splash -> title", "title -> puzzle", "puzzle -> title",
                                                     "title -> credits", "credits -> title"};

// One visit from start-up: the title, the largest puzzle, the title, the credits, the title.
struct Visit {
  std::array<ChangeCost, changeNames.size()> changes;
  double texturePeakMiB = 0;  // after any frame of the visit
  double puzzleMiB = 0;       // once the puzzle shows alone, its board composed
  double boardMs = 0;         // the longest frame of the puzzle shown alone, until then
  std::string failed;         // the change that did not end
  std::string renderer;
};

// Frames paced as the desktop loop paces them and drawn as it draws them, headless: a frame
// that looks as the last one drawn costs its step alone.
class VisitFrames {
 public:
  FrameCost frame() {
    pacer_.awaitFrame();
    const FrameCost f = loopFrameCost();
    peakMiB = std::max(peakMiB, mibOf(platform::Texture::liveBytes()));
    return f;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Frames until the predicate holds.
  template <typename Predicate>
  ChangeCost until(Predicate done, int maxFrames) {
    ChangeCost c;
    const std::string before = platform::scenes::currentName();
    int sinceBuild = -1;
    for (int i = 0; i < maxFrames && !done(); ++i) {
      const FrameCost f = frame();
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

  double peakMiB = 0;

 private:
  Pacer pacer_;
};

// Names the first change of the visit that did not end.
void noteFailed(Visit& visit) {
  for (std::size_t i = 0; i < visit.changes.size(); ++i) {
    if (!visit.changes[i].ended) {
      visit.failed = changeNames[i];
      return;
    }
  }
}

// Headless, on SDL's software renderer, in this process.
Visit visitHeadless(bool dense) {
  // A first launch each time: a later one may ask for a rating over the title.
  const drive::ScratchDir prefs("bench-visit");
  drive::startGame({.windowWidth = windowWidth(dense),
                    .windowHeight = windowHeight(dense),
                    .assetDir = VELMORA_ASSET_DIR,
                    .prefsDir = prefs.path(),
                    .cacheDir = cacheDir()});
  fixRandom();
  auto box = velmora::settings::open();  // the largest puzzle there is
  velmora::settings::storeNumberofpieces(box, 24);
  box.save();
  Visit visit;
  visit.renderer = "software";
  VisitFrames frames;
  auto& got = visit.changes;
  got[0] = frames.until([] { return drive::settledOn(velmora::scenenames::title); }, 400);
  // The thumbnail of the first puzzle, which stands on screen when the title opens.
  const auto x = drive::thumbnailX(1);
  if (x) driver::tap(*x, 161);
  // Until the board is composed, once the puzzle shows alone.
  got[1] =
      x ? frames.until([] { return drive::settledOn(velmora::scenenames::puzzle(1)); }, 120) : ChangeCost{};
  const ChangeCost board = frames.until(
      [] {
        const auto puzzle = puzzle::access::current();
        return puzzle && puzzle->boardComposed;
      },
      30);
  visit.boardMs = board.longest.total();
  if (board.longest.total() > got[1].longest.total()) got[1].longest = board.longest;
  got[1].ended = got[1].ended && board.ended;
  visit.puzzleMiB = mibOf(platform::Texture::liveBytes());
  frames.frames(10);  // the back button is armed after 300 ms
  driver::tap(443, 295);
  got[2] = frames.until([] { return drive::settledOn(velmora::scenenames::title); }, 120);
  driver::touch(platform::TouchPhase::began, 407, 278);  // the parents gate, held
  ChangeCost held =
      frames.until([] { return platform::scenes::currentName() == velmora::scenenames::credits; }, 140);
  driver::touch(platform::TouchPhase::ended, 407, 278);
  const ChangeCost rest = frames.until([] { return drive::settledOn(velmora::scenenames::credits); }, 120);
  if (rest.longest.total() > held.longest.total()) held.longest = rest.longest;
  held.buildAndFirst += rest.buildAndFirst;
  held.buildStep = std::max(held.buildStep, rest.buildStep);
  held.ended = held.ended && rest.ended;
  got[3] = held;
  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  got[4] = frames.until([] { return drive::settledOn(velmora::scenenames::title); }, 120);
  platform::shutdown();
  platform::random::setSource(nullptr);
  visit.texturePeakMiB = frames.peakMiB;
  noteFailed(visit);
  return visit;
}

// What a program wrote on its standard output before it ended; nullopt when it could not be
// started or did not end well.
std::optional<std::string> outputOf(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> argCopy = argv;
  std::vector<char*> args;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

// In a real window of the display, at 4x, on its default renderer or SDL's software one: a
// process of its own from its start, on the cores this one is held to, the game's desktop loop
// pacing and presenting every frame.
Visit visitInAWindow(bool software) {
  Visit visit;
  std::vector<std::string> argv = {VELMORA_VISIT};
  if (software) argv.push_back("--software");
  // Kept images shared by the visits of this run, as by a player's starts.
  argv.insert(argv.end(), {"--cache", cacheDir().string()});
  argv.push_back(VELMORA_ASSET_DIR);
  const auto out = outputOf(argv);
  if (!out) {
    visit.failed = "the visit's process";
    return visit;
  }
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    const auto named = std::find(changeNames.begin(), changeNames.end(), what);
    if (named != changeNames.end()) {
      ChangeCost& c = visit.changes[static_cast<std::size_t>(named - changeNames.begin())];
      c.ended = static_cast<bool>(words >> c.longest.step >> c.buildStep >> c.buildAndFirst);
    } else if (what == "board") {
      words >> visit.boardMs;
    } else if (what == "textures") {
      words >> visit.texturePeakMiB >> visit.puzzleMiB;
    } else if (what == "renderer") {
      std::getline(words >> std::ws, visit.renderer);
    }
  }
  noteFailed(visit);
  return visit;
}

// A window's first start resamples its images and keeps them; every later start, which is what
// is measured, reads them back. The first visit at a density in this process makes them.
void keepImages(bool dense) {
  static std::set<bool> kept;
  if (kept.insert(dense).second) visitHeadless(dense);
}

// What no frame of a change may take: two display frames on two cores and on a window's default
// renderer, one and a half with more cores on SDL's software renderer.
double frameBoundMs(int cores, bool defaultRenderer) {
  return defaultRenderer || cores == 2 ? 2 * frameMs : 1.5 * frameMs;
}

// Five visits (one a benchmark iteration), each change's longest frame over them: its median
// and the most, how many visits went over the bound, and the texture figures; also as a table
// on standard error.
void sceneChanges(benchmark::State& state, bool dense, int cores, bool window, bool software) {
  benchmark::DoNotOptimize(headlessVideo);
  if (window && !haveDisplay()) {
    state.SkipWithError(noDisplay);
    return;
  }
  keepImages(dense);
  const CorePin pin(cores);
  if (cores > 0 && pin.count() != cores) {
    state.SkipWithError(("the process has fewer than " + std::to_string(cores) + " cores").c_str());
    return;
  }
  std::vector<Visit> visits;
  for (auto _ : state) {
    Visit v = window ? visitInAWindow(software) : visitHeadless(dense);
    if (!v.failed.empty()) {
      state.SkipWithError(("the change did not end: " + v.failed).c_str());
      return;
    }
    visits.push_back(std::move(v));
  }
  if (visits.empty()) return;
  const double bound = frameBoundMs(cores, window && !software);
  const std::string setup = std::to_string(windowWidth(dense)) + "x" + std::to_string(windowHeight(dense)) +
                            (window ? ", a window's renderer (" + visits.front().renderer + "), "
                                    : ", headless, SDL's software renderer, ") +
                            pin.describe();
  std::fprintf(stderr, "scene changes at %s, %zu runs: longest frame, median / max, runs over %.1f ms\n",
               setup.c_str(), visits.size(), bound);
  double worst = 0;
  std::vector<double> peaks, puzzles, boards;
  for (const Visit& v : visits) {
    peaks.push_back(v.texturePeakMiB);
    puzzles.push_back(v.puzzleMiB);
    boards.push_back(v.boardMs);
  }
  for (std::size_t i = 0; i < changeNames.size(); ++i) {
    std::vector<double> longest;
    ChangeCost worstRun;
    int over = 0;
    for (const Visit& v : visits) {
      const ChangeCost& c = v.changes[i];
      longest.push_back(c.longest.total());
      if (c.longest.total() > bound) ++over;
      if (c.longest.total() > worstRun.longest.total()) worstRun.longest = c.longest;
      worstRun.buildAndFirst = std::max(worstRun.buildAndFirst, c.buildAndFirst);
      worstRun.buildStep = std::max(worstRun.buildStep, c.buildStep);
    }
    const std::string name = changeNames[i];
    const double med = median(longest), max = most(longest);
    state.counters[name + "_ms"] = max;
    state.counters[name + "_median_ms"] = med;
    state.counters[name + "_over"] = over;
    state.counters[name + "_draw_ms"] = worstRun.longest.draw;
    state.counters[name + "_build_ms"] = worstRun.buildStep;
    if (i == 1) {
      // The tapped puzzle's build frame and its first frame, on the main thread.
      state.counters["tap_build_first_ms"] = worstRun.buildAndFirst;
      state.counters["tap_build_first_of_frame"] = worstRun.buildAndFirst / frameMs;
    }
    worst = std::max(worst, max);
    std::fprintf(stderr, "  %-17s %6.1f / %6.1f ms  %d of %zu over\n", changeTitles[i], med, max, over,
                 visits.size());
  }
  std::fprintf(stderr, "  %-17s %6.1f / %6.1f ms  (the puzzle alone until its board is composed)\n", "board",
               median(boards), most(boards));
  std::fprintf(stderr, "  textures: %.1f MiB at most after a frame, %.1f MiB with the puzzle of 24 shown\n",
               most(peaks), most(puzzles));
  state.SetLabel(setup);
  state.counters["bound_ms"] = bound;
  state.counters["worst_ms"] = worst;
  state.counters["of_frame"] = worst / frameMs;
  state.counters["texture_peak_MiB"] = most(peaks);
  state.counters["puzzle24_MiB"] = most(puzzles);
  state.counters["board_ms"] = most(boards);
  state.counters["board_median_ms"] = median(boards);
}

// Headless, on SDL's software renderer: at 2x, and at 4x with every core and pinned to four
// and to two.
void BM_Game_SceneChangeLongestFrame(benchmark::State& state) {
  sceneChanges(state, state.range(0) != 0, static_cast<int>(state.range(1)), false, true);
}
BENCHMARK(BM_Game_SceneChangeLongestFrame)
    ->ArgNames({"4x", "cores"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 4})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// At 4x in a real window of the display: on its default renderer with every core, and on SDL's
// software renderer pinned to four cores and to two.
void BM_Game_SceneChangeLongestFrameInAWindow(benchmark::State& state) {
  sceneChanges(state, true, static_cast<int>(state.range(1)), true, state.range(0) != 0);
}
BENCHMARK(BM_Game_SceneChangeLongestFrameInAWindow)
    ->ArgNames({"software", "cores"})
    ->Args({0, 0})
    ->Args({1, 4})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --- An idle title screen -----------------------------------------------------------------------

double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

double threadCpuMs() {
  return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// The desktop loop itself on a title screen nobody touches, from start-up, in a window
// offscreen or of the display: frames presented per second once the title has been shown a
// second, the CPU time the whole process takes in one idle second (and what the same frames'
// steps take alone, each woken for), how late the loop took up a frame it drew, and the
// textures the title holds (with the next puzzle's board), then with its settings panel open,
// and closed again.
void BM_Game_IdleTitleScreen(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  const bool dense = state.range(0) != 0, onDisplay = state.range(1) != 0;
  if (onDisplay && !haveDisplay()) {
    state.SkipWithError(noDisplay);
    return;
  }
  keepImages(dense);
  constexpr std::uint64_t settleFrames = 30, idleFrames = 90;
  std::vector<double> cpu, fps, steps, lates;
  double textures = 0, panelOpen = 0, panelClosed = 0;
  std::string renderer;
  for (auto _ : state) {
    const drive::ScratchDir prefs("bench-idle");
    platform::init(windowedGame(dense, onDisplay, prefs.path()));
    renderer = rendererName();
    velmora::switchscene = false;
    velmora::registerScenes();
    velmora::launch();
    std::uint64_t settled = 0;
    double cpu0 = 0;
    auto t0 = Clock::now();
    std::size_t presented0 = 0;
    bool opened = true;
    double late = 0;
    platform::runtime::addFrameListener([&] {
      const std::uint64_t frame = platform::runtime::frameCount();
      if (settled == 0) {
        if (drive::settledOn(velmora::scenenames::title)) settled = frame;
        if (frame > 400) {
          opened = false;
          platform::system::exitApp();
        }
        return;
      }
      if (frame == settled + settleFrames) {
        cpu0 = cpuMs();
        t0 = Clock::now();
        presented0 = presented;
      } else if (frame == settled + settleFrames + idleFrames) {
        const double seconds = msSince(t0) / 1000;
        cpu.push_back((cpuMs() - cpu0) / seconds);
        fps.push_back(static_cast<double>(presented - presented0) / seconds);
        lates.push_back(late);
        platform::system::exitApp();
      }
    });
    // How late the loop takes up the frames it draws: none, resting or not.
    platform::observeLoop([&](const platform::LoopFrame& f) {
      if (settled > 0 && !f.rested) late = std::max(late, f.beganMs - f.dueMs);
    });
    platform::run();
    platform::observeLoop(nullptr);
    textures = mibOf(platform::Texture::liveBytes());
    if (opened) {
      // The same frames stepped by hand, a sleep before each: what any loop pays for them.
      Pacer pacer;
      const double stepsCpu0 = cpuMs();
      const auto steps0 = Clock::now();
      for (std::uint64_t i = 0; i < idleFrames; ++i) {
        pacer.awaitFrame();
        platform::stepFrame();
      }
      steps.push_back((cpuMs() - stepsCpu0) / (msSince(steps0) / 1000));
      // The settings panel opened, then closed again, each given time to fade.
      const auto panelFor = [&] {
        driver::tap(35, 270);
        for (int i = 0; i < 40; ++i) {
          pacer.awaitFrame();
          platform::stepFrame();
        }
        return mibOf(platform::Texture::liveBytes());
      };
      panelOpen = panelFor();
      panelClosed = panelFor();
    }
    platform::shutdown();
    if (!opened) {
      state.SkipWithError("the title did not open");
      return;
    }
  }
  state.SetLabel(renderer);
  state.counters["frames_per_s"] = most(fps);
  state.counters["cpu_ms_per_s"] = median(cpu);
  state.counters["cpu_max_ms_per_s"] = most(cpu);
  state.counters["of_core"] = median(cpu) / 1000;
  state.counters["steps_ms_per_s"] = median(steps);
  state.counters["frame_late_max_ms"] = most(lates);
  state.counters["textures_MiB"] = textures;
  state.counters["panel_open_MiB"] = panelOpen;
  state.counters["panel_closed_MiB"] = panelClosed;
}
BENCHMARK(BM_Game_IdleTitleScreen)
    ->ArgNames({"4x", "display"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One frame of the idle 4x title as the desktop loop steps it, in a window offscreen or of the
// display, on its default renderer: what the frame's steps cost when nothing changes, each
// iteration one frame, and as CPU ms a second at 30 frames a second.
void BM_Game_IdleTitleFrame(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  const bool onDisplay = state.range(0) != 0;
  if (onDisplay && !haveDisplay()) {
    state.SkipWithError(noDisplay);
    return;
  }
  const drive::ScratchDir prefs("bench-idle-frame");
  platform::init(windowedGame(true, onDisplay, prefs.path()));
  velmora::switchscene = false;
  velmora::registerScenes();
  velmora::launch();
  const bool opened = drive::stepUntil([] { return drive::settledOn(velmora::scenenames::title); }, 400);
  driver::stepFrames(90);  // what the title decodes ahead and uploads is done
  const std::uint64_t presented0 = platform::framesPresented();
  const double cpu0 = threadCpuMs();
  for (auto _ : state) platform::stepFrame();
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  const double perFrame = (threadCpuMs() - cpu0) / frames;
  const double presentedFrames = static_cast<double>(platform::framesPresented() - presented0);
  state.SetLabel(rendererName());
  platform::shutdown();
  if (!opened) {
    state.SkipWithError("the title did not open");
    return;
  }
  state.counters["presented"] = presentedFrames;
  state.counters["cpu_us_per_frame"] = perFrame * 1000;
  state.counters["cpu_ms_per_s"] = perFrame * 30;
}
BENCHMARK(BM_Game_IdleTitleFrame)->ArgNames({"display"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
