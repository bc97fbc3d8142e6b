#include "platform/content.h"

#include <gtest/gtest.h>

#include "tests/support/platform.h"

using namespace platform;
using testing_platform::PlatformTest;

TEST(ContentSuffix, ChosenByDeviceDensity) {
  struct Case {
    float ppu;
    const char* suffix;
  };
  const Case cases[] = {{0.5f, ""},    {1.0f, ""},     {1.49f, ""},   {1.5f, "@2x"},
                        {2.0f, "@2x"}, {2.99f, "@2x"}, {3.0f, "@4x"}, {6.0f, "@4x"}};
  for (const auto& c : cases) EXPECT_EQ(content::suffixFor(c.ppu), c.suffix) << c.ppu;
}

TEST(ContentSuffix, GoesBeforeTheExtension) {
  EXPECT_EQ(content::withSuffix("backbutton.png", "@2x"), "backbutton@2x.png");
  EXPECT_EQ(content::withSuffix("spacesprites/martian.png", "@4x"), "spacesprites/martian@4x.png");
  EXPECT_EQ(content::withSuffix("dir.v2/file", "@2x"), "dir.v2/file@2x");
  EXPECT_EQ(content::withSuffix("a.b.jpg", "@2x"), "a.b@2x.jpg");
  EXPECT_EQ(content::withSuffix("a.png", ""), "a.png");
}

// Letterbox: the content area fits whole and is centred; the bands are what is left.
class Letterbox : public PlatformTest {};

TEST_F(Letterbox, MapsContentIntoTheWindow) {
  struct Case {
    int w, h;
    float scale;             // content units per device pixel
    float originX, originY;  // content point at the window's top-left
    float contentW, contentH;
  };
  const Case cases[] = {
      {480, 320, 1, 0, 0, 480, 320},
      {960, 640, 0.5f, 0, 0, 480, 320},
      {1024, 768, 480.0f / 1024, 0, -20, 480, 360},  // 4:3: bands of 20 units above and below
      {1386, 640, 0.5f, -106.5f, 0, 693, 320},       // 693:320, the background's own width
      {2436, 1125, 320.0f / 1125, -(2436 * 320.0f / 1125 - 480) / 2, 0, 2436 * 320.0f / 1125, 320},
  };
  for (const auto& c : cases) {
    start(c.w, c.h);
    EXPECT_NEAR(content::scaleX(), c.scale, 1e-5) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(content::scaleY(), content::scaleX());
    EXPECT_NEAR(content::screenOriginX(), c.originX, 0.01) << c.w;
    EXPECT_NEAR(content::screenOriginY(), c.originY, 0.01) << c.w;
    EXPECT_NEAR(content::actualContentWidth(), c.contentW, 0.01) << c.w;
    EXPECT_NEAR(content::actualContentHeight(), c.contentH, 0.01) << c.w;
    // The content area's corners land on the window, centred.
    const Point tl = content::toDevice().apply({0, 0});
    const Point br = content::toDevice().apply({480, 320});
    EXPECT_NEAR(tl.x + (c.w - br.x), 2 * tl.x, 0.01);
    EXPECT_NEAR(tl.y + (c.h - br.y), 2 * tl.y, 0.01);
    const Point back = content::deviceToContent(br.x, br.y);
    EXPECT_NEAR(back.x, 480, 0.01);
    EXPECT_NEAR(back.y, 320, 0.01);
  }
}

TEST_F(Letterbox, BackgroundFillsTheBandsOfA4To3Screen) {
  start(1024, 768);
  // A full-screen background of 693 x 360 units placed by its top-left corner at (-106.5, -20).
  auto bg = newRect(nullptr, -106.5f, -20, 693, 360);
  bg->anchorX = bg->anchorY = 0;
  EXPECT_EQ(pixel(0, 0).r, 255);
  EXPECT_EQ(pixel(1023, 767).r, 255);
  EXPECT_EQ(pixel(512, 2).r, 255);
}
