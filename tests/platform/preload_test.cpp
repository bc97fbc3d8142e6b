// Decoding images ahead: loads take what was decoded, nothing outlives the handle, and a file
// that cannot be read still fails at its own load.

#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/loader.h"
#include "platform/render.h"
#include "tests/support/platform.h"

namespace {

using platform::FileChoice;
using platform::LoadError;
using platform::loadTexture;
using platform::Mask;
using platform::Texture;
using platform::detail::preloadedCount;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

// The tests write small images into the assets folder, decode them with preloadImages, and read
// preloadedCount() to see how many decoded images still wait for a load. A load that finds its
// file waiting takes that entry and the count falls by one; the handle frees the rest when it
// goes, so each test keeps it in a named local even where nothing reads it. Several tests delete
// or rewrite a file between decoding and loading, so that a load going back to disk would fail or
// show another size.
class PreloadTest : public PlatformTest {
 protected:
  // The channels follow different patterns and alpha varies too, so pixels that were shifted or
  // mixed up are likely to show. The modulo keeps each value within a byte: at (22, 16) alpha is
  // 354 % 256 = 98.
  void writeGradient(const std::string& file, int w, int h) {
    writeImage(file, w, h, [](int x, int y) {
      return Rgba{(x * 37) % 256, (y * 53) % 256, (x + y) % 256, (x * 11 + y * 7) % 256};
    });
  }
  // The file exists and has an image's name, so it is the decoding that fails, not the opening.
  void writeGarbage(const std::string& file) {
    std::ofstream(assets_ / file, std::ios::binary) << "not an image at all";
  }
};

TEST_F(PreloadTest, LoadsTakeTheDecodedPixels) {
  writeSolid("a.png", 8, 6, {255, 0, 0, 255});
  writeSolid("b.png", 5, 4, {0, 255, 0, 255});
  // Returns with the decoding done, so the count can be read and a file deleted straight after,
  // with no wait.
  auto preloaded = platform::preloadImages({"a.png", "b.png"}, FileChoice::exact);
  EXPECT_EQ(preloadedCount(), 2u);
  // Gone from disk: only what was decoded can serve the load.
  std::filesystem::remove(assets_ / "a.png");
  auto a = loadTexture("a.png", FileChoice::exact);
  EXPECT_EQ(a->width(), 8);
  EXPECT_EQ(a->height(), 6);
  EXPECT_EQ(preloadedCount(), 1u);
  // Decoded as exact but asked for by density: with no denser variant on disk both choices resolve
  // to b.png, and the load finds the entry.
  auto b = loadTexture("b.png", FileChoice::byDensity);
  EXPECT_EQ(b->width(), 5);
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, TheDrawnPictureIsTheSameAsWithoutPreloading) {
  writeSolid("red.png", 4, 4, {255, 0, 0, 255});
  {
    auto preloaded = platform::preloadImages({"red.png"}, FileChoice::exact);
    auto image = platform::newImageRect(nullptr, "red.png", 100, 100);
    image->x = 240;
    image->y = 160;
    const Rgba p = at(240, 160);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
  }
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, NamesResolveByDensityAsTheLoadResolvesThem) {
  start(1440, 960);
  writeSolid("pic.png", 10, 10, {0, 0, 255, 255});
  writeSolid("pic@4x.png", 40, 40, {0, 0, 255, 255});
  auto preloaded = platform::preloadImages({"pic.png"}, FileChoice::byDensity);
  ASSERT_EQ(preloadedCount(), 1u);
  // Rewritten at another size: a load that took the decoded pixels still has the first.
  writeSolid("pic@4x.png", 8, 8, {0, 0, 255, 255});
  auto t = loadTexture("pic.png", FileChoice::byDensity);
  EXPECT_EQ(t->file(), "pic@4x.png");
  EXPECT_EQ(t->width(), 40);
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, WhatNoLoadTakesIsFreedWithTheHandle) {
  writeSolid("used.png", 4, 4, {1, 2, 3, 255});
  writeSolid("unused1.png", 64, 64, {1, 2, 3, 255});
  writeSolid("unused2.png", 32, 32, {1, 2, 3, 255});
  {
    auto preloaded = platform::preloadImages({"used.png", "unused1.png", "unused2.png"}, FileChoice::exact);
    EXPECT_EQ(preloadedCount(), 3u);
    auto t = loadTexture("used.png", FileChoice::exact);
    EXPECT_EQ(preloadedCount(), 2u);
  }
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, AMovedHandleFreesOnce) {
  writeSolid("x.png", 4, 4, {1, 2, 3, 255});
  auto first = platform::preloadImages({"x.png"}, FileChoice::exact);
  platform::PreloadedImages second = std::move(first);
  EXPECT_EQ(preloadedCount(), 1u);
  // The moved-from handle owns nothing, so overwriting it must free nothing. Had the move left the
  // file with both handles, the count would drop to 0 here.
  first = platform::PreloadedImages();
  EXPECT_EQ(preloadedCount(), 1u);
  // Assigning over the owning handle frees its files at once, without waiting for the end of the
  // scope.
  second = platform::PreloadedImages();
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, AHandleFreesOnlyItsOwnFiles) {
  writeSolid("one.png", 4, 4, {1, 2, 3, 255});
  writeSolid("two.png", 4, 4, {1, 2, 3, 255});
  auto outer = platform::preloadImages({"one.png"}, FileChoice::exact);
  {
    // one.png is decoded already and stays the outer handle's.
    auto inner = platform::preloadImages({"one.png", "two.png"}, FileChoice::exact);
    // The inner call adds only two.png: 1 + 1 = 2, not 3.
    EXPECT_EQ(preloadedCount(), 2u);
  }
  // Had the inner handle claimed one.png as well, the count would be 0 here and the load below,
  // its file deleted, would throw.
  EXPECT_EQ(preloadedCount(), 1u);
  std::filesystem::remove(assets_ / "one.png");
  EXPECT_NO_THROW(loadTexture("one.png", FileChoice::exact));
}

TEST_F(PreloadTest, AMissingFileStillFailsAtItsLoad) {
  writeSolid("here.png", 4, 4, {1, 2, 3, 255});
  auto preloaded = platform::preloadImages({"here.png", "gone.png"}, FileChoice::exact);
  // The missing file neither throws from the preload nor leaves an entry; only here.png counts.
  EXPECT_EQ(preloadedCount(), 1u);
  // Caught by hand because the message is checked too: it has to name the file.
  try {
    loadTexture("gone.png", FileChoice::exact);
    FAIL() << "a missing file loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read image gone.png"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Mask::load("gone.png"), LoadError);
}

TEST_F(PreloadTest, AnUnreadableFileIsLeftToItsLoad) {
  writeGarbage("broken.png");
  auto preloaded = platform::preloadImages({"broken.png"}, FileChoice::exact);
  EXPECT_EQ(preloadedCount(), 0u);
  EXPECT_THROW(loadTexture("broken.png", FileChoice::exact), LoadError);
  EXPECT_THROW(Mask::load("broken.png"), LoadError);
}

TEST_F(PreloadTest, AMaskFromDecodedPixelsHasTheSameCoverage) {
  writeGradient("m.png", 23, 17);
  // Loaded first, while the file is still there to read. Holding this mask does not keep m.png
  // from being decoded, as a live texture would.
  const auto direct = Mask::load("m.png");
  auto preloaded = platform::preloadImages({"m.png"}, FileChoice::exact);
  ASSERT_EQ(preloadedCount(), 1u);
  std::filesystem::remove(assets_ / "m.png");
  const auto ahead = Mask::load("m.png");
  EXPECT_EQ(preloadedCount(), 0u);
  EXPECT_EQ(ahead->width(), direct->width());
  EXPECT_EQ(ahead->height(), direct->height());
  EXPECT_EQ(ahead->coverage(), direct->coverage());
}

TEST_F(PreloadTest, ManyFilesAcrossTheWorkersAllArrive) {
  platform::ImageFiles files;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "many" + std::to_string(i) + ".png";
    // Each width is unique, so a result filed under another name would show: i = 7 gives 11 by 5.
    writeSolid(name, 4 + i, 3 + i % 5, {i, 2 * i, 3 * i, 255});
    files.emplace_back(name, i % 2 ? FileChoice::exact : FileChoice::byDensity);
    files.emplace_back(name, FileChoice::exact);  // asked twice, decoded once
  }
  auto preloaded = platform::preloadImages(files);
  // 80 requests leave 40 entries. For even i the two requests differ in their choice but resolve
  // to the same file, so duplicates are matched by resolved file.
  EXPECT_EQ(preloadedCount(), 40u);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "many" + std::to_string(i) + ".png";
    std::filesystem::remove(assets_ / name);
    auto t = loadTexture(name, FileChoice::exact);
    EXPECT_EQ(t->width(), 4 + i);
    EXPECT_EQ(t->height(), 3 + i % 5);
  }
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadTest, AnAliveTextureIsNotDecodedAgain) {
  writeSolid("alive.png", 4, 4, {1, 2, 3, 255});
  // Holding t is what keeps the texture alive, and so what makes the preload skip the file.
  auto t = loadTexture("alive.png", FileChoice::exact);
  auto preloaded = platform::preloadImages({"alive.png"}, FileChoice::exact);
  EXPECT_EQ(preloadedCount(), 0u);
  // Compares pointers: the second load returns the very same texture, not an equal one.
  EXPECT_EQ(loadTexture("alive.png", FileChoice::exact), t);
}

TEST_F(PreloadTest, ShutdownFreesWhatIsPendingAndTheHandleOutlivesIt) {
  writeSolid("late.png", 16, 16, {1, 2, 3, 255});
  auto preloaded = platform::preloadImages({"late.png"}, FileChoice::exact);
  EXPECT_EQ(preloadedCount(), 1u);
  // The handle is still in scope here and is destroyed only at the end of the test, when its entry
  // is already gone.
  platform::shutdown();
  EXPECT_EQ(preloadedCount(), 0u);
  // Without a renderer there is nothing to decode for.
  auto none = platform::preloadImages({"late.png"}, FileChoice::exact);
  EXPECT_EQ(preloadedCount(), 0u);
}

}  // namespace
