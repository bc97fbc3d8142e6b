#pragma once

// The platform's tests: a headless platform on scratch folders, with helpers to make images and
// read the drawn frame.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "tests/support/frame.h"
#include "tests/support/headless.h"

namespace testing_platform {

// A WAV of a sine tone, 16-bit mono at 22050 Hz, as long as asked.
inline void writeWav(const std::filesystem::path& path, double seconds) {
  const std::uint32_t rate = 22050;
  const auto samples = static_cast<std::uint32_t>(rate * seconds);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i)
    u16(static_cast<std::uint16_t>(std::lround(8000 * std::sin(i * 0.1))));
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// A headless platform over a scratch folder of its own (assets and prefs below it), at the
// plain tier unless a test asks for another window.
class PlatformTest : public ::testing::Test {
 protected:
  explicit PlatformTest(int windowWidth = 480, int windowHeight = 320)
      : windowWidth_(windowWidth), windowHeight_(windowHeight) {}

  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    std::filesystem::create_directories(assets_);
    std::filesystem::create_directories(prefs_);
    start(options());
  }
  void TearDown() override { platform::shutdown(); }

  // What the platform starts with; a test that needs other options overrides it.
  virtual platform::Options options() {
    platform::Options o;
    // Two font names as a game gives them, one drawn narrower than its stand-in.
    o.fontAliases = {{"PrintBold", {.family = "Comic Neue", .bold = true}},
                     {"CoolveticaRg-Regular", {.family = "Quicksand", .bold = true, .widthFactor = 0.84f}}};
    o.alertFont = "CoolveticaRg-Regular";
    return velmora::testing::headless(o, prefs_, assets_, windowWidth_, windowHeight_);
  }
  void start(const platform::Options& o) {
    if (platform::initialized()) platform::shutdown();
    platform::init(o);
  }
  // Starts again at another window size, with the same folders.
  void start(int w, int h) {
    auto o = options();
    o.windowWidth = w;
    o.windowHeight = h;
    start(o);
  }
  const std::filesystem::path& prefs() const { return prefs_; }
  const std::filesystem::path& assets() const { return assets_; }

  // Writes a PNG of w x h pixels into the asset folder, coloured by f(x, y).
  void writeImage(const std::string& file, int w, int h, const std::function<Rgba(int, int)>& f) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < w; ++x) {
        const Rgba c = f(x, y);
        row[x * 4 + 0] = static_cast<unsigned char>(c.r);
        row[x * 4 + 1] = static_cast<unsigned char>(c.g);
        row[x * 4 + 2] = static_cast<unsigned char>(c.b);
        row[x * 4 + 3] = static_cast<unsigned char>(c.a);
      }
    }
    auto path = assets_ / file;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
  }
  void writeSolid(const std::string& file, int w, int h, Rgba c) {
    writeImage(file, w, h, [c](int, int) { return c; });
  }

  // Draws the current frame and reads one device pixel of the offscreen target.
  Rgba pixel(int x, int y) {
    const auto frame = velmora::testing::drawnFrame();
    const auto* p = frame.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  // The pixel under a content point.
  Rgba at(float cx, float cy) {
    const auto d = platform::content::toDevice().apply({cx, cy});
    return pixel(static_cast<int>(d.x), static_cast<int>(d.y));
  }

  velmora::testing::ScratchDir root_{"platform"};
  const std::filesystem::path assets_ = root_ / "assets", prefs_ = root_ / "prefs";

 private:
  int windowWidth_, windowHeight_;
};

// The same at the 2x tier, where the game's screens run.
class PlatformTest2x : public PlatformTest {
 protected:
  PlatformTest2x() : PlatformTest(960, 640) {}
};

}  // namespace testing_platform
