/*
 * Gives each test a running headless platform whose assets and preferences live in temporary
 * folders. Tests write PNGs into the asset folder, build objects from them, then read back pixels,
 * which draws the frame first. The folders are made by the first start and outlive restarts within
 * a test; teardown removes them.
 */
#pragma once

// A headless platform on a scratch asset folder, with helpers to make images and read the
// drawn frame.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace testing_platform {

// Channels run from 0 to 255; writeImage keeps only the low eight bits, so 256 would be stored as
// 0.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// The process id separates test processes running at once, the counter the folders within one.
// Clearing first drops leftovers of an earlier process that had the same id.
inline std::filesystem::path scratchDir(const std::string& what) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("velmora-core-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { start(480, 320); }
  void TearDown() override {
    platform::shutdown();
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of teardown.
    std::filesystem::remove_all(assets_, ec);
    std::filesystem::remove_all(prefs_, ec);
  }

  // Restarts at a new window size; a running platform is shut down first, so objects on its stage
  // do not carry over.
  void start(int w, int h) {
    if (platform::initialized()) platform::shutdown();
    if (assets_.empty()) assets_ = scratchDir("assets");
    if (prefs_.empty()) prefs_ = scratchDir("prefs");
    platform::Options o;
    o.headless = true;
    o.windowWidth = w;
    o.windowHeight = h;
    o.assetDir = assets_;
    o.prefsDir = prefs_;
    o.audio = false;
    platform::init(o);
  }

  // Writes a PNG of w x h pixels into the asset folder, coloured by f(x, y).
  void writeImage(const std::string& file, int w, int h, const std::function<Rgba(int, int)>& f) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
      // Rows are stepped by pitch, which may be larger than w * 4.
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
    // Lets the file name contain subfolders.
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
  }
  void writeSolid(const std::string& file, int w, int h, Rgba c) {
    writeImage(file, w, h, [c](int, int) { return c; });
  }

  // Draws the current frame and reads one device pixel of the offscreen target.
  Rgba pixel(int x, int y) {
    platform::detail::drawFrame();
    // SDL may still hold queued draws; without the flush the surface could show old pixels.
    SDL_RenderFlush(platform::renderer().sdl());
    SDL_Surface* t = platform::detail::headlessTarget();
    const auto* p = static_cast<const unsigned char*>(t->pixels) + y * t->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // The pixel under a content point.
  Rgba at(float cx, float cy) {
    // Fractions are cut off, not rounded: device 200.7 reads pixel 200.
    const auto d = platform::content::toDevice().apply({cx, cy});
    return pixel(static_cast<int>(d.x), static_cast<int>(d.y));
  }

  std::filesystem::path assets_, prefs_;
};

}  // namespace testing_platform
