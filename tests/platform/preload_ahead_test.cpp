// Decoding ahead without waiting: the workers decode and compose while frames run, each frame
// uploads what is ready, a load takes what was made (or makes it itself when it comes first),
// and a masked piece composed ahead is drawn as one composed at its first draw.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/loader.h"
#include "platform/pixels.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "tests/support/frame.h"
#include "tests/support/platform.h"

namespace {

using platform::FileChoice;
using platform::loadTexture;
using platform::Mask;
using platform::Texture;
using platform::detail::preloadedCount;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

class PreloadAhead : public PlatformTest {
 protected:
  void writePicture(const std::string& file, int w, int h) {
    writeImage(file, w, h, [](int x, int y) {
      return Rgba{(x * 5) % 256, (y * 3) % 256, (x ^ y) % 256, 255};
    });
  }
  void writeMask(const std::string& file, int w, int h) {
    writeImage(file, w, h, [w, h](int x, int y) {
      const int dx = x - w / 2, dy = y - h / 2;
      return dx * dx + dy * dy < w * h / 5 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
    });
  }
  // Frames until the batch has uploaded everything (bounded).
  void uploadAll(const platform::PreloadedImages& batch) {
    for (int i = 0; i < 200 && !batch.uploaded(); ++i) {
      batch.wait();
      platform::stepFrame();
    }
    ASSERT_TRUE(batch.uploaded());
  }
  std::vector<unsigned char> frame() { return velmora::testing::drawnFrame().rgba; }

  // A piece of "picture.png" shown through "mask.png", as decoded ahead and as placed.
  static platform::MaskedImageRequest piece(float drawnAt = 0) {
    return {.picture = "picture.png",
            .srcX = 60,
            .srcY = 40,
            .srcW = 120,
            .srcH = 96,
            .width = 120,
            .height = 96,
            .mask = "mask.png",
            .maskX = 6,
            .maskY = -4,
            .drawnAt = drawnAt};
  }
  static std::shared_ptr<platform::Image> placePiece(float scale = 1) {
    platform::stage().removeAll();
    auto sheet = platform::ImageSheet::load("picture.png", {.frames = {{60, 40, 120, 96}}});
    auto image = platform::newImageFromSheet(nullptr, sheet, 1);
    image->setMask(Mask::load("mask.png"), 6, -4);
    image->x = 200;
    image->y = 150;
    image->xScale = image->yScale = scale;
    return image;
  }
};

TEST_F(PreloadAhead, FramesUploadWhatIsDecodedAndLoadsTakeIt) {
  writePicture("a.png", 300, 200);
  writeSolid("b.png", 40, 40, {0, 255, 0, 255});
  auto batch =
      platform::startPreloading({.images = {{"a.png", FileChoice::exact}, {"b.png", FileChoice::byDensity}}});
  uploadAll(batch);
  EXPECT_EQ(preloadedCount(), 2u);
  const auto textures = Texture::liveCount();
  std::filesystem::remove(assets_ / "a.png");  // only what was made can serve the load
  auto a = loadTexture("a.png", FileChoice::exact);
  EXPECT_EQ(a->width(), 300);
  EXPECT_EQ(Texture::liveCount(), textures) << "the load took the uploaded texture";
  EXPECT_EQ(preloadedCount(), 1u);
}

// A frame uploads what it has time left for as the uploads so far tell what one costs, not
// one image beyond it, and always one: never none, never an image too many.
TEST_F(PreloadAhead, AFrameUploadsWhatItsBudgetHasTimeForAndAtLeastOneImage) {
  struct Case {
    const char* name;
    double msPerByte, budgetMs;
    std::vector<std::size_t> perCall;  // textures made by each call until all are
  };
  const Case cases[] = {
      {"no time at all", 1e-12, 0, {1, 1, 1}},
      {"uploads known to cost more than the budget", 1, 10, {1, 1, 1}},
      {"time for every one", 1e-12, 1e6, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(options());
    for (const char* file : {"a.png", "b.png", "c.png"}) writePicture(file, 100, 100);
    auto batch = platform::startPreloading(
        {.images = {
             {"a.png", FileChoice::exact}, {"b.png", FileChoice::exact}, {"c.png", FileChoice::exact}}});
    batch.wait();
    std::vector<std::size_t> perCall;
    for (int i = 0; i < 5 && !batch.uploaded(); ++i) {
      platform::detail::setUploadCost(c.msPerByte);
      perCall.push_back(platform::detail::uploadDecoded(c.budgetMs).made.size());
    }
    EXPECT_EQ(perCall, c.perCall);
  }
  platform::detail::setUploadCost(1.0 / (1024 * 1024));
}

TEST_F(PreloadAhead, ALoadThatComesFirstStillGetsItsImage) {
  platform::ImageFiles files;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "big" + std::to_string(i) + ".png";
    writePicture(name, 400 + i, 300);
    files.emplace_back(name, FileChoice::exact);
  }
  auto batch = platform::startPreloading({.images = files});
  // No frame, no wait: each load takes the job, waits for its worker, or decodes it itself.
  for (int i = 11; i >= 0; --i) {
    auto t = loadTexture("big" + std::to_string(i) + ".png", FileChoice::exact);
    EXPECT_EQ(t->width(), 400 + i);
    EXPECT_TRUE(t->alive());
  }
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadAhead, AMaskedPieceComposedAheadDrawsAsOneComposedAtItsFirstDraw) {
  writePicture("picture.png", 256, 192);
  writeMask("mask.png", 100, 80);
  const auto draw = [this] {
    auto image = placePiece();
    return frame();
  };
  const auto composedHere = draw();
  platform::shutdown();
  start(480, 320);
  auto batch = platform::startPreloading({.masked = {piece()}});
  uploadAll(batch);
  std::filesystem::remove(assets_ / "mask.png");  // the mask too was read ahead
  const auto composedAhead = draw();
  EXPECT_TRUE(composedAhead == composedHere);
  EXPECT_EQ(preloadedCount(), 0u) << "the picture went to the sheet, the piece to its image";
}

// A piece first drawn small, in a tray, has its version of that size made with it: its first
// frame draws as every later one does, and as a piece composed where it is drawn comes to.
TEST_F(PreloadAhead, APieceMadeForTheTrayDrawsItsFirstFrameAsItsLaterOnes) {
  writePicture("picture.png", 256, 192);
  writeMask("mask.png", 100, 80);
  auto here = placePiece(0.3f);
  frame();
  const auto settled = frame();  // drawn from the version made after its first frame
  here.reset();
  platform::shutdown();
  start(480, 320);
  auto batch = platform::startPreloading({.masked = {piece(0.3f)}});
  uploadAll(batch);
  auto ahead = placePiece(0.3f);
  EXPECT_TRUE(frame() == settled) << "the first frame drew the piece otherwise";
  EXPECT_TRUE(frame() == settled);
}

// A change of scene draws two of them in each of its frames: those upload only what they
// draw, as they draw it; what waits is uploaded once the change is over.
TEST_F(PreloadAhead, FramesOfAChangeOfSceneUploadOnlyWhatTheyDraw) {
  writePicture("picture.png", 300, 200);
  writeMask("mask.png", 120, 96);
  auto batch = platform::startPreloading(
      {.images = {{"picture.png", FileChoice::exact}}, .masks = {"mask.png"}, .masked = {piece()}});
  batch.wait();
  platform::stage().insert(platform::scenes::view());
  platform::scenes::registerScene("tray", [] {
    auto group = std::make_shared<platform::Group>();
    group->insert(placePiece());
    group->children().front()->isVisible = false;  // not dealt yet
    return group;
  });
  platform::scenes::gotoScene("tray");
  while (platform::scenes::isChanging()) {
    EXPECT_FALSE(batch.uploaded()) << "a frame of the change uploaded what it does not draw";
    frame();
    platform::stepFrame();
  }
  EXPECT_TRUE(batch.uploaded()) << "the step that ended the change";
}

TEST_F(PreloadAhead, AHandleLetGoWhileWorkersRunFreesEverything) {
  platform::ImageFiles files;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "late" + std::to_string(i) + ".png";
    writePicture(name, 512, 512);
    files.emplace_back(name, FileChoice::exact);
  }
  const auto textures = Texture::liveCount();
  {
    auto batch = platform::startPreloading({.images = files});
    platform::stepFrame();
  }
  EXPECT_EQ(preloadedCount(), 0u);
  EXPECT_EQ(Texture::liveCount(), textures);
  // And at shutdown with the workers still at it.
  auto batch = platform::startPreloading({.images = files});
  platform::shutdown();
  EXPECT_EQ(preloadedCount(), 0u);
}

TEST_F(PreloadAhead, WhatCannotBeReadIsLeftToItsLoad) {
  writeSolid("here.png", 4, 4, {1, 2, 3, 255});
  auto batch = platform::startPreloading(
      {.images = {{"here.png", FileChoice::exact}, {"gone.png", FileChoice::exact}},
       .masks = {"gone-mask.png"},
       .masked = {
           {.picture = "here.png", .srcW = 4, .srcH = 4, .width = 4, .height = 4, .mask = "gone-mask.png"}}});
  batch.wait();
  EXPECT_THROW(loadTexture("gone.png", FileChoice::exact), platform::LoadError);
  EXPECT_THROW(Mask::load("gone-mask.png"), platform::LoadError);
  EXPECT_NO_THROW(loadTexture("here.png", FileChoice::exact));
}

}  // namespace

namespace {

// An image wanted later is loaded at once, before it can have been decoded, and draws as the
// same image loaded the ordinary way: from its preload, or read where it is drawn when its
// batch went first. One decoded before its load stands in as well, and the frames give it its
// pixels: a load, which may be a build's, does not upload it.
TEST_F(PreloadAhead, AnImageWantedLaterStandsInAtItsSizeAndDrawsAsLoaded) {
  struct Case {
    const char* what;
    bool decodedFirst, batchKept;
  };
  for (const Case& c : {Case{"batch kept", false, true}, Case{"decoded before its load", true, true},
                        Case{"batch gone", false, false}}) {
    SCOPED_TRACE(c.what);
    const bool batchKept = c.batchKept;
    start(480, 320);
    platform::ImageFiles first;
    for (int i = 0; i < 6; ++i) {
      const std::string name = "first" + std::to_string(i) + ".png";
      writePicture(name, 900, 700);
      first.emplace_back(name, FileChoice::exact);
    }
    writePicture("late.png", 170, 90);
    auto batch = platform::startPreloading({.images = first, .later = {{"late.png", FileChoice::exact}}});
    if (c.decodedFirst) batch.wait();
    auto late = platform::newImageRect(nullptr, "late.png", 170, 90);
    EXPECT_EQ(late->texture()->width(), 170);
    EXPECT_EQ(late->texture()->height(), 90);
    if (c.decodedFirst) {
      EXPECT_TRUE(late->texture()->pending()) << "its load uploaded it";
      uploadAll(batch);
      EXPECT_FALSE(late->texture()->pending()) << "no frame gave it its pixels";
    }
    if (!batchKept) batch = {};
    late->x = 120;
    late->y = 80;
    const auto drawn = frame();
    EXPECT_FALSE(late->texture()->pending());

    late->removeSelf();
    late.reset();
    batch = {};
    auto reference = loadTexture("late.png", FileChoice::exact);
    auto plain = std::make_shared<platform::Image>(reference, 0.0f, 0.0f, 170.0f, 90.0f, 170.0f, 90.0f);
    plain->x = 120;
    plain->y = 80;
    platform::stage().insert(plain);
    EXPECT_TRUE(frame() == drawn) << "the stand-in drew otherwise than the image itself";
  }
}

// What the scene to come loads is kept for it: one alive now outlives the scene that shows
// it while the batch lasts, one not yet loaded is decoded after the rest; either is what the
// load takes, with no file read where it draws, and goes with the batch when nothing took it.
TEST_F(PreloadAhead, WhatASceneToComeLoadsIsKeptForIt) {
  writePicture("shown.png", 120, 80);
  writePicture("next.png", 90, 60);
  auto shown = loadTexture("shown.png", FileChoice::exact);
  auto batch = platform::startPreloading(
      {.forNext = {{"shown.png", FileChoice::exact}, {"next.png", FileChoice::exact}}});
  shown.reset();  // the scene that showed it goes
  EXPECT_NE(platform::detail::cachedTexture("shown.png"), nullptr);
  uploadAll(batch);
  platform::detail::readWhileDrawing().clear();
  shown = loadTexture("shown.png", FileChoice::exact);
  auto next = loadTexture("next.png", FileChoice::exact);
  EXPECT_TRUE(platform::detail::readWhileDrawing().empty());

  writePicture("untaken.png", 50, 50);
  next.reset();
  auto again = platform::startPreloading({.forNext = {{"untaken.png", FileChoice::exact}}});
  uploadAll(again);
  const auto textures = Texture::liveCount();
  again = {};
  EXPECT_EQ(Texture::liveCount(), textures - 1) << "what no load took stays after its batch";
}

// An image whose pixels wait costs no texture memory until they are wanted, and then draws as
// the same image loaded the ordinary way: filled between frames by a decoding ahead of its file,
// or where it is first drawn with none; held at the window's density either way. A file that is
// missing or no image still fails at the load.
TEST_F(PreloadAhead, AnImageWhosePixelsWaitDrawsAsLoadedOnceTheyAreWanted) {
  struct Case {
    const char* what;
    bool decodedAhead;
  };
  for (const Case& c : {Case{"decoded ahead", true}, Case{"first drawn", false}}) {
    SCOPED_TRACE(c.what);
    start(1440, 960);
    writePicture("waits@4x.png", 360, 240);
    const auto bytes = Texture::liveBytes();
    auto waiting = platform::newImageRect(nullptr, "waits.png", 90, 60, platform::PixelsRead::whenWanted);
    EXPECT_EQ(waiting->texture()->width(), 360);
    EXPECT_TRUE(waiting->texture()->pending());
    waiting->alpha = 0;  // made, not shown: nothing is read
    platform::stepFrame();
    EXPECT_TRUE(waiting->texture()->pending());
    EXPECT_EQ(Texture::liveBytes(), bytes);
    platform::PreloadedImages batch;
    if (c.decodedAhead) {
      batch = platform::startPreloading({.images = {{"waits.png", FileChoice::byDensity}}});
      uploadAll(batch);
      EXPECT_FALSE(waiting->texture()->pending()) << "no frame gave it its pixels";
    }
    waiting->alpha = 1;
    waiting->x = 120;
    waiting->y = 80;
    const auto drawn = frame();
    EXPECT_FALSE(waiting->texture()->pending());
    EXPECT_EQ(waiting->texture()->density(), 0.75f);

    waiting->removeSelf();
    waiting.reset();
    batch = {};
    auto ahead = platform::preloadImages({"waits.png"}, FileChoice::byDensity);
    auto plain = platform::newImageRect(nullptr, "waits.png", 90, 60);
    plain->x = 120;
    plain->y = 80;
    EXPECT_TRUE(frame() == drawn) << "the image that waited drew otherwise than the image itself";
  }
  std::ofstream(assets_ / "garbage.png") << "not an image";
  for (const char* file : {"gone.png", "garbage.png"})
    EXPECT_THROW(platform::newImageRect(nullptr, file, 10, 10, platform::PixelsRead::whenWanted),
                 platform::LoadError)
        << file;
}

// Masks read ahead by one batch serve another's pieces: its batch composes them ahead with
// them, and nothing is read where they are first drawn.
TEST_F(PreloadAhead, AMaskReadByOneBatchCutsAnothersPieces) {
  writePicture("picture.png", 240, 160);
  writeMask("mask.png", 110, 90);
  const auto drawn = [&] {
    auto image = placePiece();
    return frame();
  };
  std::vector<unsigned char> reference;
  {
    auto alone = platform::preloadImages({"picture.png", "mask.png"}, FileChoice::exact);
    reference = drawn();
  }
  start(480, 320);
  auto first = platform::startPreloading({.masks = {"mask.png"}});
  first.wait();
  std::filesystem::remove(assets_ / "mask.png");  // only the first batch can give it
  auto second = platform::startPreloading({.masked = {piece()}});
  second.wait();
  platform::detail::readWhileDrawing().clear();
  EXPECT_TRUE(drawn() == reference);
  std::string files;
  for (const auto& file : platform::detail::readWhileDrawing()) files += " " + file;
  EXPECT_TRUE(platform::detail::readWhileDrawing().empty()) << "read where it drew:" << files;
}

// An image held until its load is decoded ahead but not uploaded by the frames: it costs no
// texture memory until its load, then stands in and draws as the image loaded the ordinary way.
TEST_F(PreloadAhead, AnImageHeldUntilItsLoadIsUploadedOnlyOnceLoaded) {
  writePicture("frame.png", 200, 120);
  auto batch = platform::startPreloading({.untilLoaded = {{"frame.png", FileChoice::exact}}});
  uploadAll(batch);
  const auto bytes = Texture::liveBytes();
  EXPECT_EQ(preloadedCount(), 1u);
  EXPECT_TRUE(platform::detail::cachedTexture("frame.png") == nullptr) << "a frame uploaded it";
  std::filesystem::remove(assets_ / "frame.png");  // only what was decoded can serve it
  auto held = platform::newImageRect(nullptr, "frame.png", 200, 120);
  EXPECT_TRUE(held->texture()->pending());
  EXPECT_EQ(Texture::liveBytes(), bytes);
  held->x = 150;
  held->y = 100;
  const auto drawn = frame();
  EXPECT_FALSE(held->texture()->pending());

  held->removeSelf();
  held.reset();
  batch = {};
  writePicture("frame.png", 200, 120);
  auto plain = platform::newImageRect(nullptr, "frame.png", 200, 120);
  plain->x = 150;
  plain->y = 100;
  EXPECT_TRUE(frame() == drawn) << "the image held until its load drew otherwise";
}

struct DeclaredCase {
  const char* what;
  std::vector<unsigned char> head;
  bool known;
  int width, height;
};

TEST(DeclaredSize, ReadsPngAndJpegHeadersAndRefusesTheRest) {
  const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0,    13,
                                          'I',  'H', 'D', 'R', 0,    0,    0x06, 0x0c, 0, 0, 0x02, 0x80};
  const std::vector<unsigned char> jpeg = {0xff, 0xd8, 0xff, 0xe0, 0,    4,    0,    0,    0xff,
                                           0xc0, 0,    11,   8,    0x01, 0x40, 0x01, 0x81, 3};
  std::vector<unsigned char> cut = png;
  cut.resize(20);
  const DeclaredCase cases[] = {{"png", png, true, 1548, 640},
                                {"jpeg after an app segment", jpeg, true, 385, 320},
                                {"png cut short", cut, false, 0, 0},
                                {"neither", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false, 0, 0}};
  const auto dir = std::filesystem::temp_directory_path() / ("declared-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const DeclaredCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir / "head";
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(c.head.data(), 1, c.head.size(), out);
    std::fclose(out);
    const auto size = platform::detail::declaredSize(file.string());
    ASSERT_EQ(size.has_value(), c.known);
    if (size) {
      EXPECT_EQ(size->x, c.width);
      EXPECT_EQ(size->y, c.height);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
