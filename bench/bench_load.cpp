// The work of decoding a screen's images ahead at the 4x tier on one core (a 1440 x 960
// window, where the 4x files are held at three quarters): the title's and a 24-piece puzzle's,
// resampled from their files as a window's first start does, and read back from what that start
// kept. The ms are the whole batch's, from its start until every file is ready.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/cores.h"
#include "bench/game.h"
#include "platform/imagecache.h"
#include "services/ahead.h"
#include "title/title.h"

namespace {

using namespace bench;

void decodeAhead(benchmark::State& state, const std::string& scene, bool kept) {
  benchmark::DoNotOptimize(headlessVideo);
  const drive::ScratchDir cache("bench-load");
  const auto begin = [&] {
    startPuzzles(true);
    title::registerTitleScene();
    if (!kept) platform::detail::setImageCacheFolder({});
  };
  if (kept) {
    // What a first start leaves for the next.
    begin();
    platform::detail::setImageCacheFolder(cache.path());
    velmora::ahead::take(scene).wait();
  }
  const CorePin pin(1);
  double total = 0;
  for (auto _ : state) {
    begin();
    if (kept) platform::detail::setImageCacheFolder(cache.path());
    const auto t0 = Clock::now();
    velmora::ahead::take(scene).wait();
    const double ms = msSince(t0);
    state.SetIterationTime(ms / 1000);
    total += ms;
  }
  platform::shutdown();
  state.SetLabel(pin.describe());
  state.counters["ms"] =
      total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_Load_TitleImagesAhead(benchmark::State& state) {
  decodeAhead(state, velmora::scenenames::title, state.range(0) != 0);
}
void BM_Load_Puzzle24ImagesAhead(benchmark::State& state) {
  decodeAhead(state, velmora::scenenames::puzzle(3), state.range(0) != 0);
}
// From the files, and from what a first start kept.
void keptOrNot(benchmark::internal::Benchmark* b) {
  b->ArgName("kept")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}
BENCHMARK(BM_Load_TitleImagesAhead)->Apply(keptOrNot);
BENCHMARK(BM_Load_Puzzle24ImagesAhead)->Apply(keptOrNot);

}  // namespace
