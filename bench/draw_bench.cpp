// The cost of drawing through the display tree, next to the same quads drawn by bare SDL.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/content.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "tools/drive/headless.h"

namespace {

constexpr int kImages = 100;
constexpr int kSide = 64;

// Brings the platform up for one benchmark and takes it down again. Each benchmark declares it
// before anything else, so that it is destroyed last, after the groups and images that need the
// running platform.
struct Headless {
  Headless() {
    platform::init(velmora::drive::headless({}, {}, {}));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < kSide; ++y) {
      // The pitch counts bytes and the pointer steps by four-byte pixels, hence the division.
      auto* row = static_cast<Uint32*>(s->pixels) + y * s->pitch / 4;
      // Squares of 8 pixels, opaque ones alternating with half-transparent white, so both kinds of
      // pixel go through blending.
      for (int x = 0; x < kSide; ++x) row[x] = ((x / 8 + y / 8) % 2) ? 0xff3080ffu : 0x80ffffffu;
    }
    texture = platform::Texture::fromSurface(s, "checker");
    SDL_FreeSurface(s);
  }
  ~Headless() {
    // Members outlive the destructor's body, so without this the texture would be let go only
    // after the shutdown.
    texture.reset();
    platform::shutdown();
  }
  std::shared_ptr<platform::Texture> texture;
};

// Where quad i stands: spread over the content area, each scaled and turned a little.
struct Placement {
  float x, y, scale, rotation, alpha;
};
// Ten to a row, and a pure function of i, so both benchmarks get the same quads. Quad 37 is in
// column 7 of row 3: x 346, y 110, scale 0.6, rotation 1369 % 360 = 289 degrees, alpha 1.
Placement place(int i) {
  return {24.0f + static_cast<float>(i % 10) * 46, 20.0f + static_cast<float>(i / 10) * 30,
          0.5f + 0.05f * static_cast<float>(i % 7), static_cast<float>(i * 37 % 360),
          0.5f + 0.5f * static_cast<float>(i % 2)};
}

// SDL may queue draw calls until a present or a flush; flushing inside the timed loop charges each
// iteration with its own drawing.
void flush() {
  SDL_RenderFlush(platform::renderer().sdl());
}

void BM_Draw100Images_DisplayTree(benchmark::State& state) {
  Headless h;
  auto group = platform::newGroup(nullptr);
  for (int i = 0; i < kImages; ++i) {
    // Drawn 40 by 40 before scaling, which the bare version matches with corners 20 either side of
    // the centre.
    auto img = std::make_shared<platform::Image>(h.texture, 0.0f, 0.0f, static_cast<float>(kSide),
                                                 static_cast<float>(kSide), 40.0f, 40.0f);
    const Placement p = place(i);
    img->x = p.x;
    img->y = p.y;
    img->xScale = img->yScale = p.scale;
    img->rotation = p.rotation;
    img->alpha = p.alpha;
    group->insert(img);
  }
  for (auto _ : state) {
    platform::detail::drawFrame();
    flush();
  }
  // Read after the loop, so it is the count of the last frame alone.
  state.counters["quads"] = static_cast<double>(platform::renderer().quadsThisFrame());
  group.reset();
}
BENCHMARK(BM_Draw100Images_DisplayTree)->Unit(benchmark::kMicrosecond);

// Placement, sine and cosine are worked out afresh for every quad in the timed loop, so they are
// part of the bare figure.
void BM_Draw100Images_BareSDL(benchmark::State& state) {
  Headless h;
  SDL_Renderer* r = platform::renderer().sdl();
  SDL_Texture* t = h.texture->sdl();
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  const platform::Affine toDevice = platform::content::toDevice();
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  static const int indices[6] = {0, 1, 2, 0, 2, 3};
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kImages; ++i) {
      const Placement p = place(i);
      const float rad = p.rotation * 3.14159265f / 180.0f;
      const float cs = std::cos(rad) * p.scale, sn = std::sin(rad) * p.scale;
      const float corners[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      SDL_Vertex v[4];
      // Truncated, not rounded: alpha 0.5 gives 127.
      const auto a = static_cast<Uint8>(p.alpha * 255);
      for (int k = 0; k < 4; ++k) {
        const float cx = p.x + cs * corners[k][0] - sn * corners[k][1];
        const float cy = p.y + sn * corners[k][0] + cs * corners[k][1];
        const platform::Point d = toDevice.apply({cx, cy});
        v[k] = {{d.x, d.y}, {255, 255, 255, a}, {uv[k][0], uv[k][1]}};
      }
      SDL_RenderGeometry(r, t, v, 4, indices, 6);
    }
    flush();
  }
}
BENCHMARK(BM_Draw100Images_BareSDL)->Unit(benchmark::kMicrosecond);

// Masking one large piece image: what each of 24 pieces costs at the 4x tier, once.
void BM_MaskedPieceBuild_960px(benchmark::State& state) {
  Headless h;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 960, 960, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, 0xff8040c0u);
  auto big = platform::Texture::fromSurface(s, "big");
  big->keepPixels(s);  // owns it now
  std::vector<unsigned char> cov(static_cast<std::size_t>(900 * 900));
  // In each row of 900 the first 600 columns are covered and the last 300 are not.
  for (std::size_t i = 0; i < cov.size(); ++i) cov[i] = (i % 900) < 600 ? 255 : 0;
  auto mask = platform::Mask::fromCoverage(900, 900, std::move(cov));
  auto group = platform::newGroup(nullptr);
  for (auto _ : state) {
    // A new image every iteration, since one already drawn would have its masked pixels built.
    auto img = std::make_shared<platform::Image>(big, 0.0f, 0.0f, 960.0f, 960.0f, 960.0f, 960.0f);
    img->xScale = img->yScale = 0.25f;
    img->setMask(mask, 10, -10);
    group->insert(img);
    platform::detail::drawFrame();  // the first draw builds the masked pixels
    flush();
    // Taken out again so that the next iteration's frame draws one image, not a growing pile.
    img->removeSelf();
  }
  group.reset();
}
BENCHMARK(BM_MaskedPieceBuild_960px)->Unit(benchmark::kMillisecond);

}  // namespace
