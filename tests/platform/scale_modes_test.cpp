// Each texture filters as the renderer it is made on asks, whatever SDL's hint says: a
// window's renderer filters what it scales or turns; SDL is asked for a texel as it is on the
// software renderer, which filters those quads itself. The hint is read when a texture is made,
// so a texture left to it would filter as whoever last set it wanted.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/pixels.h"
#include "platform/texture.h"

namespace {

using platform::Texture;
using platform::detail::Surface;
using platform::detail::TextureTarget;

struct Case {
  const char* what;
  const char* hint;
  SDL_ScaleMode scale;
  Uint32 solid, fade;  // the target's formats (unknown: SDL chooses)
  bool opaque;         // the image has no transparent pixel
};

class ScaleModes : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_.get());
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    platform::detail::setTextureTarget({});
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, nullptr);
  }

  Surface surface_;
  SDL_Renderer* renderer_ = nullptr;
};

TEST_F(ScaleModes, EachTextureTakesItsTargetsModeWhateverTheHint) {
  const Case cases[] = {
      {"a window's, the hint nearest", "nearest", SDL_ScaleModeLinear, SDL_PIXELFORMAT_UNKNOWN,
       SDL_PIXELFORMAT_UNKNOWN, false},
      {"a window's, no hint", nullptr, SDL_ScaleModeLinear, SDL_PIXELFORMAT_UNKNOWN, SDL_PIXELFORMAT_UNKNOWN,
       true},
      {"software, solid, the hint linear", "linear", SDL_ScaleModeNearest, SDL_PIXELFORMAT_XRGB8888,
       SDL_PIXELFORMAT_RGBA32, true},
      {"software, with alpha, the hint linear", "linear", SDL_ScaleModeNearest, SDL_PIXELFORMAT_XRGB8888,
       SDL_PIXELFORMAT_RGBA32, false},
  };
  for (const Case& c : cases) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, c.hint);
    platform::detail::setTextureTarget(TextureTarget{renderer_, c.solid, c.fade, c.scale});
    Surface image(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, 200, 80, 40, 255));
    if (!c.opaque) {
      const SDL_Rect clear{0, 0, 2, 2};
      SDL_FillRect(image.get(), &clear, SDL_MapRGBA(image->format, 0, 0, 0, 0));
    }
    const auto texture = Texture::fromSurface(image.get(), "square");
    SDL_ScaleMode mode = c.scale == SDL_ScaleModeLinear ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    ASSERT_NE(texture->sdl(), nullptr) << c.what;
    ASSERT_EQ(SDL_GetTextureScaleMode(texture->sdl(), &mode), 0) << c.what;
    EXPECT_EQ(mode, c.scale) << c.what;
  }
}

}  // namespace
