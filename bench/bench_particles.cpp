// The cost of one particle frame with 1000 live particles: the update alone, and the update
// with the drawing of the frame (software renderer, 960 x 640).

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/internal.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/system.h"
#include "tools/drive/headless.h"

namespace {

namespace pp = platform::particles;

constexpr int kParticles = 1000;

// Building one brings the whole platform up with its particles started, and destroying it takes
// the platform down again, so only one may live at a time. Each benchmark holds one as a local
// outside its timed loop.
struct ParticleScene {
  ParticleScene() {
    // The process id keeps two runs at the same time from sharing a folder that each deletes at
    // its end.
    assets =
        std::filesystem::temp_directory_path() / ("velmora-bench-particles-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets);
    writeDot(assets / "dot.png");
    platform::init(velmora::drive::headless({}, {}, assets));
    // A fixed seed makes the random spreads below repeat from run to run.
    platform::random::seed(7);

    auto sky = platform::newRect(nullptr, 240, 160, 480, 320);
    sky->setFillColor({0.1f, 0.1f, 0.3f, 1});
    group = platform::newGroup(nullptr);

    // Every rule at work: spread, slowing, weight, fades, growth to a maximum, spin, colour
    // change, a disc of emission; the edges keep the particles on screen for the whole run.
    pp::ParticleType t;
    t.image = "dot.png";
    t.imageWidth = t.imageHeight = 16;
    t.startSpeed = 30;
    t.speedSpread = 40;
    t.speedChange = -0.2f;
    t.directionSpread = 360;
    t.startAlpha = 0.2f;
    t.alphaSpread = 0.3f;
    t.fadeInSpeed = 0.5f;
    t.startScale = 0.5f;
    t.scaleSpread = 0.5f;
    t.growSpeed = 0.2f;
    t.maxScale = 1.5f;
    t.rotationSpread = 360;
    t.spinSpeed = 45;
    t.weight = 0.01f;
    t.emissionShape = 3;
    t.emissionRadius = 120;
    // Long enough that no particle expires during the loop, which would shrink the load being
    // measured.
    t.lifeTime = 1e9f;
    t.blendMode = "add";
    t.colorChange = std::array<float, 3>{-0.01f, -0.02f, 0};
    t.bounceX = t.bounceY = true;
    t.bounceFactor = 1;
    pp::createParticleType("dot", t);
    pp::createEmitter("bench", 240, 160, 0, false, false);
    group->insert(pp::getEmitter("bench"));
    pp::attachParticleType("bench", "dot", static_cast<float>(kParticles), 500, 0);
    pp::startEmitter("bench", true);
    // One update happens here, so the first after the start is not timed.
    pp::update();
  }
  ~ParticleScene() {
    pp::cleanUp();
    platform::shutdown();
    // With an error code a failed removal is ignored; a throw from a destructor would end the
    // program.
    std::error_code ec;
    std::filesystem::remove_all(assets, ec);
  }

  static void writeDot(const std::filesystem::path& file) {
    constexpr int n = 32;
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, as the writes below
    // assume.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < n; ++y) {
      // Rows are stepped by pitch, in bytes, since a surface may pad its rows.
      auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < n; ++x) {
        const float d = std::hypot(x - n / 2 + 0.5f, y - n / 2 + 0.5f) / (n / 2);
        row[x * 4 + 0] = 255;
        row[x * 4 + 1] = 220;
        row[x * 4 + 2] = 150;
        // Alpha falls from the middle to the rim: pixel (16, 16) has d = 0.044 and gets 243. A
        // corner has d = 1.37, and without the clamp its negative value would not fit the byte.
        row[x * 4 + 3] = static_cast<unsigned char>(255 * std::fmax(0.0f, 1 - d));
      }
    }
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
  }

  std::filesystem::path assets;
  platform::GroupPtr group;
};

void BM_Particles1000_Update(benchmark::State& state) {
  ParticleScene scene;
  for (auto _ : state) pp::update();
  state.counters["particles"] = static_cast<double>(pp::liveParticles());
}
BENCHMARK(BM_Particles1000_Update)->Unit(benchmark::kMicrosecond);

void BM_Particles1000_UpdateAndDraw(benchmark::State& state) {
  ParticleScene scene;
  for (auto _ : state) {
    pp::update();
    platform::detail::drawFrame();
    // SDL queues draw calls, so the flush brings their work inside the timed iteration.
    SDL_RenderFlush(platform::renderer().sdl());
  }
  state.counters["particles"] = static_cast<double>(pp::liveParticles());
  state.counters["quads"] = static_cast<double>(platform::renderer().quadsThisFrame());
}
BENCHMARK(BM_Particles1000_UpdateAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
