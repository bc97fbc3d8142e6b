// Reading the piece masks of the largest puzzle at the 4x tier, as a build that found none
// decoded ahead reads them: each file decoded and made coverage, on one thread.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/game.h"
#include "pieces/pieces.h"

namespace {

using namespace bench;

void BM_Platform_Read24MasksAt4x(benchmark::State& state) {
  benchmark::DoNotOptimize(headlessVideo);
  if (platform::initialized()) platform::shutdown();
  platform::init(headlessGame(1440, 960, false));
  double fileBytes = 0;
  for (int n = 1; n <= 24; ++n)
    fileBytes += static_cast<double>(
        std::filesystem::file_size(platform::assetPath(pieces::maskStem(24, n) + "@4x.png")));
  for (auto _ : state) {
    for (int n = 1; n <= 24; ++n) {
      auto mask = platform::Mask::load(pieces::maskStem(24, n) + "@4x.png");
      benchmark::DoNotOptimize(mask);
    }
  }
  state.counters["file_KiB"] = fileBytes / 1024;
  platform::shutdown();
}
BENCHMARK(BM_Platform_Read24MasksAt4x)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
