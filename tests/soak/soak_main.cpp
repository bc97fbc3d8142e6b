// The soak run: the real game, headless, for a simulated day on the celebration of the
// busiest puzzle, then thousands of round trips title -> puzzle -> title. It samples the
// resident memory, the texture memory and the cost of a frame, prints them, and fails when
// memory keeps growing after the warm-up.
//
//   velmora-soak [--hours 24] [--trips 10000] [--puzzle N] [--draw-every 300]
//                [--rss-tolerance-mib 4] [--assets DIR]

#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/store.h"
#include "tests/support/headless.h"
#include "tools/drive/drive.h"

#ifndef VELMORA_ASSET_DIR
#define VELMORA_ASSET_DIR "assets"
#endif

namespace {

namespace drive = velmora::drive;
namespace driver = platform::driver;
using Clock = std::chrono::steady_clock;

// The game steps at 30 frames a second of simulated time, so an hour is 108,000 frames.
constexpr long framesPerHour = 30L * 60 * 60;

struct Args {
  double hours = 24;
  long trips = 10000;
  int puzzle = 0;  // 0: the costliest celebration, measured first
  int drawEvery = 300;
  double rssToleranceMiB = 4;
  double textureTolerance = 0.01;  // of the warm-up figure
  std::string assets = VELMORA_ASSET_DIR;
};

Args parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--hours") {
      a.hours = std::atof(value);
    } else if (flag == "--trips") {
      a.trips = std::atol(value);
    } else if (flag == "--puzzle") {
      a.puzzle = std::atoi(value);
    } else if (flag == "--draw-every") {
      // The soak divides by this to pick the frames it draws, so zero, which atoi also returns for
      // text that is no number, is raised to 1.
      a.drawEvery = std::max(1, std::atoi(value));
    } else if (flag == "--rss-tolerance-mib") {
      a.rssToleranceMiB = std::atof(value);
    } else if (flag == "--assets") {
      a.assets = value;
    } else {
      std::fprintf(stderr, "velmora-soak: unknown option %s\n", flag.c_str());
      std::exit(2);
    }
  }
  return a;
}

struct Memory {
  double rssMiB = 0;
  double anonMiB = 0;  // RSS less the pages shared with files (libraries, mapped caches)
  double textureMiB = 0;
  std::size_t textures = 0;
  std::size_t elements = 0;  // in the display tree
};

// Walks the tree depth first. A group counts as one element itself, so a group with three plain
// children gives 4.
std::size_t countElements(const platform::DisplayObject& element) {
  std::size_t n = 1;
  if (const auto* group = dynamic_cast<const platform::Group*>(&element)) {
    for (const auto& child : group->children()) n += countElements(*child);
  }
  return n;
}

// Freed heap goes back to the system first, so that RSS counts what is live, not what the
// allocator keeps for later.
Memory memory() {
  ::malloc_trim(0);
  Memory m;
  long pages = 0, resident = 0, shared = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The first three fields of statm are the total, resident and shared sizes, all in pages. A
    // short read zeroes the two that are used, so no half-read figure gets into the sample.
    if (std::fscanf(statm, "%ld %ld %ld", &pages, &resident, &shared) != 3) resident = shared = 0;
    std::fclose(statm);
  }
  // Turns pages into MiB: with pages of 4096 bytes the factor is 1/256, so 25,600 resident pages
  // are 100 MiB.
  const double pageMiB = static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  m.rssMiB = static_cast<double>(resident) * pageMiB;
  m.anonMiB = static_cast<double>(resident - shared) * pageMiB;
  m.textureMiB = static_cast<double>(platform::Texture::liveBytes()) / (1024.0 * 1024.0);
  m.textures = platform::Texture::liveCount();
  m.elements = countElements(platform::stage());
  return m;
}

// Frame costs over an interval, in microseconds.
struct Costs {
  double sum = 0, max = 0;
  long count = 0;
  double drawSum = 0;
  // Draws keep a count of their own because the celebration draws only on some frames; dividing by
  // the step count would make a draw look far too cheap.
  long draws = 0;
  void add(double us) {
    sum += us;
    max = std::max(max, us);
    ++count;
  }
  double mean() const { return count ? sum / static_cast<double>(count) : 0; }
  double drawMean() const { return draws ? drawSum / static_cast<double>(draws) : 0; }
};

double microsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void timedStep(Costs& costs) {
  const auto t0 = Clock::now();
  platform::stepFrame();
  costs.add(microsSince(t0));
}

void timedDraw(Costs& costs) {
  const auto t0 = Clock::now();
  platform::detail::drawFrame();
  // SDL queues drawing commands, so the flush keeps their submission inside the measured time.
  SDL_RenderFlush(platform::renderer().sdl());
  // Only steps feed max, so the printed maximum never includes a draw.
  costs.drawSum += microsSince(t0);
  ++costs.draws;
}

// Memory from the warm-up on. Growth is the median of the last third of the samples less
// the median of the first third: a leak moves both the level and the trend, while the
// allocator's give and take (freed arenas of the image decoders) only scatters single
// samples. The peak is printed too.
struct Watch {
  const char* phase;
  std::vector<Memory> samples;
  // Drops whatever came before, which makes the warm-up sample the front one that verdict takes as
  // its base.
  void start(const Memory& m) { samples.assign(1, m); }
  void see(const Memory& m) { samples.push_back(m); }

  // Works on its own copy, as sorting would disturb the caller's order. With an even number of
  // values it takes the upper of the middle two: 1, 2, 3, 4 gives 3.
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  template <typename Field>
  std::pair<double, double> growthAndPeak(Field field) const {
    // Nine samples give thirds of three: indexes 0 to 2 against 6 to 8, with the middle ones
    // counting only for the peak. The floor of one keeps both ends filled; a single sample then
    // falls in both, and growth is 0.
    const std::size_t third = std::max<std::size_t>(1, samples.size() / 3);
    std::vector<double> first, last;
    double peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double value = field(samples[i]);
      peak = std::max(peak, value);
      if (i < third) first.push_back(value);
      if (i >= samples.size() - third) last.push_back(value);
    }
    return {median(last) - median(first), peak};
  }
  bool verdict(const Args& a) const {
    // A run that took no sample has shown nothing, so it fails.
    if (samples.empty()) return false;
    const auto [rssGrowth, rssPeak] = growthAndPeak([](const Memory& m) { return m.rssMiB; });
    const auto [textureGrowth, texturePeak] = growthAndPeak([](const Memory& m) { return m.textureMiB; });
    const Memory& base = samples.front();
    // Growth only has an upper limit, so shrinking passes. Resident memory is held to a fixed
    // number of MiB, textures to a share of the base: with 50 MiB at warm-up they may grow by 0.5
    // MiB. The tiny addend absorbs rounding when the base is zero or the growth sits on the limit.
    const bool ok =
        rssGrowth <= a.rssToleranceMiB && textureGrowth <= base.textureMiB * a.textureTolerance + 1e-9;
    std::printf(
        "%s: RSS %.1f MiB after warm-up, peak %.1f MiB, growth %+.2f MiB (tolerance %.1f); textures "
        "%.2f MiB, peak %.2f MiB, growth %+.3f MiB -> %s\n",
        phase, base.rssMiB, rssPeak, rssGrowth, a.rssToleranceMiB, base.textureMiB, texturePeak,
        textureGrowth, ok ? "flat" : "GROWING");
    return ok;
  }
};

void seedSettings(int pieces) {
  auto box = platform::store::open("settings");
  box.store("numberofpieces", static_cast<double>(pieces));
  box.save();
}

// A child taps a falling star now and then: it bursts into confetti.
void tapAStar() {
  auto state = puzzle::access::current();
  if (!state) return;
  for (const auto& star : state->stars) {
    const auto& image = *star.image;
    // Only a visible star inside the band from 10 to 310 is tapped, and the function stops at the
    // first, so each call makes one tap at most.
    if (image.isVisible && image.y > 10 && image.y < 310) {
      driver::tap(image.x, image.y);
      return;
    }
  }
}

bool playToCelebration(int puzzleNumber) {
  if (!drive::openPuzzle(puzzleNumber)) return false;
  return drive::completePuzzle();
}

// Each puzzle's celebration, a few seconds of it, update and draw; returns the costliest.
int busiestPuzzle() {
  std::printf("choosing the busiest celebration (24 pieces, update + draw per frame):\n");
  // Stays 1 if no puzzle can be completed, so the caller still gets a valid puzzle number.
  int busiest = 1;
  double worst = 0;
  for (int n = 1; n <= 12; ++n) {
    if (!playToCelebration(n)) {
      std::printf("  puzzle %d: could not be completed\n", n);
      continue;
    }
    driver::stepFrames(150);  // the decor is out and the stars are falling
    Costs costs;
    for (int i = 0; i < 150; ++i) {
      // Ten taps over the 150 frames, at 0, 15 and so on to 135, so the confetti bursts are part
      // of the cost.
      if (i % 15 == 0) tapAStar();
      timedStep(costs);
      timedDraw(costs);
    }
    const double each = costs.mean() + costs.drawMean();
    std::printf("  puzzle %2d: %7.1f us (update %.1f, draw %.1f), %zu particles\n", n, each, costs.mean(),
                costs.drawMean(), platform::particles::liveParticles());
    if (each > worst) {
      worst = each;
      busiest = n;
    }
    drive::backToTitle();
  }
  std::printf("  busiest: puzzle %d\n", busiest);
  return busiest;
}

bool celebrationSoak(const Args& a, int puzzleNumber) {
  // With the default 24 hours this is 2,592,000 frames, a warm-up of 18,000 and a sample every
  // 108,000. That gives the warm-up sample, 23 more and one at the last frame: 25, so each third
  // holds 8. At half an hour the quarter and the eighth take over: 54,000 frames, 13,500 and
  // 6,750.
  const long total = static_cast<long>(a.hours * static_cast<double>(framesPerHour));
  const long warmUp = std::min(total / 4, 30L * 60 * 10);  // ten simulated minutes
  const long every = std::max(1L, std::min(framesPerHour, total / 8));
  std::printf("\ncelebration of puzzle %d: %ld frames (%.2f simulated hours), draw every %d frames\n",
              puzzleNumber, total, a.hours, a.drawEvery);
  if (!playToCelebration(puzzleNumber)) {
    std::printf("  the puzzle could not be completed\n");
    return false;
  }
  std::printf("  %10s %8s %9s %9s %9s %9s %10s %10s %10s %9s\n", "sim h", "RSS MiB", "anon MiB", "tex MiB",
              "textures", "elements", "step us", "max us", "draw us", "particles");
  Watch watch{"celebration"};
  Costs costs;
  const auto wall0 = Clock::now();
  for (long f = 1; f <= total; ++f) {
    // A tap every 1.5 simulated seconds.
    if (f % 45 == 0) tapAStar();
    timedStep(costs);
    if (f % a.drawEvery == 0) timedDraw(costs);
    const bool warmed = f == warmUp;
    // The last frame is sampled even off the interval, so that growth near the end is not lost.
    if (warmed || (f > warmUp && (f - warmUp) % every == 0) || f == total) {
      const Memory m = memory();
      if (warmed) {
        watch.start(m);
      } else {
        watch.see(m);
      }
      std::printf("  %10.2f %8.1f %9.1f %9.2f %9zu %9zu %10.1f %10.1f %10.1f %9zu%s\n",
                  static_cast<double>(f) / static_cast<double>(framesPerHour), m.rssMiB, m.anonMiB,
                  m.textureMiB, m.textures, m.elements, costs.mean(), costs.max, costs.drawMean(),
                  platform::particles::liveParticles(), warmed ? "  <- after warm-up" : "");
      std::fflush(stdout);
      // Each printed row covers only the frames since the one before.
      costs = {};
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  std::printf("  %ld frames in %.1f s of wall time: %.0f frames/s, %.1fx real time\n", total, wall,
              static_cast<double>(total) / wall, static_cast<double>(total) / 30.0 / wall);
  const bool ok = watch.verdict(a);
  // The round trips open their first puzzle from the title, so failing to return fails the phase
  // even if memory stayed flat.
  if (!drive::backToTitle()) {
    std::printf("  could not get back to the title\n");
    return false;
  }
  return ok;
}

bool roundTrips(const Args& a) {
  // At 10,000 trips the warm-up is 120, ten rounds of the twelve puzzles, and a sample follows
  // every 250 trips.
  const long warmUp = std::min(a.trips / 4, 120L);
  const long every = std::max(1L, std::min(250L, a.trips / 20));
  std::printf("\n%ld round trips title -> puzzle -> title (puzzles 1 to 12 in turn, 24 pieces)\n", a.trips);
  std::printf("  %8s %8s %9s %9s %9s %9s %10s %10s %10s\n", "trips", "RSS MiB", "anon MiB", "tex MiB",
              "textures", "elements", "step us", "max us", "draw us");
  Watch watch{"round trips"};
  Costs costs;
  int failedOpens = 0;
  const auto wall0 = Clock::now();
  for (long trip = 1; trip <= a.trips; ++trip) {
    const int n = static_cast<int>((trip - 1) % 12) + 1;
    if (!drive::openPuzzle(n)) {
      // Worth knowing, but the memory figures still matter: note it, get back, go on.
      ++failedOpens;
      const auto x = drive::thumbnailX(n);
      std::printf("  trip %ld: puzzle %d did not open (scene \"%s\"%s, thumbnail at %s, alert %s)\n", trip, n,
                  platform::scenes::currentName().c_str(), platform::scenes::isChanging() ? ", changing" : "",
                  x ? std::to_string(*x).c_str() : "-",
                  platform::alert::isShowing() ? platform::alert::current()->title.c_str() : "none");
      const auto shot =
          std::filesystem::temp_directory_path() / ("velmora-soak-trip" + std::to_string(trip) + ".png");
      if (driver::screenshot(shot)) std::printf("  the screen then: %s\n", shot.c_str());
      if (platform::alert::isShowing()) platform::alert::dismiss();
      driver::stepFrames(60);
      if (platform::scenes::currentName() != "title") driver::tap(443, 295);
      // Gives up when the title does not settle, or at the eleventh failed open.
      if (!drive::stepUntil([] { return drive::settledOn("title"); }, 120) || failedOpens > 10) return false;
      continue;
    }
    timedDraw(costs);  // masks applied, every texture of the scene made
    for (int i = 0; i < 10; ++i) timedStep(costs);
    driver::tap(443, 295);
    if (!drive::stepUntil([] { return drive::settledOn("title"); }, 120)) {
      std::printf("  trip %ld: no way back from puzzle %d\n", trip, n);
      return false;
    }
    timedStep(costs);
    timedDraw(costs);
    const bool warmed = trip == warmUp;
    if (warmed || (trip > warmUp && (trip - warmUp) % every == 0) || trip == a.trips) {
      driver::stepMs(600);  // the scene manager's clean-up after the change
      const Memory m = memory();
      if (warmed) {
        watch.start(m);
      } else {
        watch.see(m);
      }
      std::printf("  %8ld %8.1f %9.1f %9.2f %9zu %9zu %10.1f %10.1f %10.1f%s\n", trip, m.rssMiB, m.anonMiB,
                  m.textureMiB, m.textures, m.elements, costs.mean(), costs.max, costs.drawMean(),
                  warmed ? "  <- after warm-up" : "");
      std::fflush(stdout);
      costs = {};
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  std::printf("  %ld trips in %.1f s of wall time: %.1f ms each; %d did not open\n", a.trips, wall,
              wall * 1000 / static_cast<double>(std::max(1L, a.trips)), failedOpens);
  // The verdict comes first so that its line is printed even when puzzles failed to open. One such
  // failure is enough to fail the phase, though the loop carried on.
  return watch.verdict(a) && failedOpens == 0;
}

}  // namespace

// Sets up a scratch preferences folder, starts the game and runs the two phases one after the
// other. Returns 0 when both passed, 1 when either failed and 2 when an exception stopped the run.
int main(int argc, char** argv) {
  const Args a = parse(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
  std::printf(
      "sanitizer build: RSS includes the memory AddressSanitizer holds back after free; judge RSS in a "
      "release build\n");
#endif
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Declared outside the try block so that it outlives platform::shutdown, whatever happens in
  // between.
  const velmora::testing::ScratchDir prefs{"soak"};
  int code = 0;
  try {
    drive::startGame(
        {.windowWidth = 960, .windowHeight = 640, .assetDir = a.assets, .prefsDir = prefs.path()});
    // Comes after startGame, which is told the preferences folder, so the value lands in the
    // scratch box. 24 is the largest count the settings accept.
    seedSettings(24);
    if (!drive::waitForTitle()) throw std::runtime_error("the title screen never came");
    const int puzzleNumber = a.puzzle > 0 ? a.puzzle : busiestPuzzle();
    const bool celebrationFlat = a.hours <= 0 || celebrationSoak(a, puzzleNumber);
    // Worked out even when the celebration failed, so that one run reports on both phases. A count
    // of zero or less skips the phase and counts as passed.
    const bool tripsFlat = a.trips <= 0 || roundTrips(a);
    code = celebrationFlat && tripsFlat ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmora-soak: %s\n", error.what());
    code = 2;
  }
  platform::shutdown();
  std::printf("\n%s\n", code == 0 ? "memory flat" : "FAILED");
  return code;
}
