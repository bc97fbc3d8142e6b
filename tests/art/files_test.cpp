// Every asset file the game can load exists in each resolution tier, in its format, at the
// pixel size the game draws it at (2 and 4 times that for "@2x" and "@4x").

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string assetDir = VELMORA_ASSET_DIR;

struct Expected {
  std::string name;   // plain name, "spacesprites/martian.png"
  int width, height;  // plain size; 0 x 0: any size, but the tiers must scale by 2 and 4
};

std::vector<Expected> imageTable() {
  std::vector<Expected> t = {
      // sprite sheets
      {"spacesprites/martiansaucer.png", 512, 256},
      {"spacesprites/flyingsaucer.png", 512, 512},
      {"spacesprites/blueastronaut.png", 512, 512},
      {"spacesprites/redastronaut.png", 512, 512},
      {"spacesprites/martian.png", 256, 512},
      {"spacesprites/alien.png", 512, 256},
      // decor images
      {"spacesprites/redrocket.png", 385, 320},
      {"spacesprites/bluerocket.png", 385, 320},
      {"spacesprites/orangerocket.png", 385, 320},
      {"spacesprites/sparks.png", 97, 49},
      {"spacesprites/alienwheel.png", 54, 50},
      {"spacesprites/comet.png", 326, 114},
      {"spacesprites/earthplanet.png", 275, 268},
      {"spacesprites/mars.png", 172, 163},
      {"spacesprites/saturnplanet.png", 218, 116},
      {"spacesprites/uranus.png", 138, 137},
      // backdrops
      {"spacesprites/earth.jpg", 385, 320},
      {"spacesprites/vortex.jpg", 385, 320},
      {"spacesprites/moonsurface.jpg", 385, 320},
      {"spacesprites/saturn.jpg", 385, 320},
      {"spacesprites/moon.jpg", 385, 320},
      {"spacesprites/starfield.jpg", 385, 320},
      // board and particles
      {"back.jpg", 387, 322},
      {"puzzleback2.png", 693, 360},
      {"puzzleback2celebration.png", 693, 360},
      {"randomize.png", 36, 33},
      {"backbutton.png", 63, 63},
      {"star.png", 32, 32},
      {"flame2.png", 0, 0},
      {"smoke.png", 0, 0},
      {"colored_stars.png", 90, 90},
      {"confetti.png", 32, 32},
      // splash
      {"splashscreen.jpg", 693, 360},
      {"splasheyes.png", 41, 14},
      {"splasheyesclosed.png", 41, 14},
      {"splashmouth.png", 43, 20},
      // title and settings panel
      {"titlepage.jpg", 693, 360},
      {"spacesprites/titletext.png", 439, 92},
      {"parentscircle.png", 155, 77},
      {"parents-button-en.png", 112, 28},
      {"plain-banner.png", 270, 75},
      {"ad1pic.jpg", 170, 144},
      {"cancelbutton.png", 37, 37},
      {"settingsbutton.png", 57, 58},
      {"arrowwhite.png", 63, 64},
      {"puz2set.jpg", 162, 132},
      {"blankpuz.jpg", 162, 132},
      // credits
      {"morebanners.png", 345, 81},
      {"ratebutton.png", 355, 58},
      {"ad1pic2.png", 105, 88},
      {"ad3pic2.png", 105, 88},
      {"ad5pic2.png", 105, 88},
      {"ad6pic2.png", 105, 88},
      {"ad7pic2.png", 105, 88},
      {"ad8pic2.png", 105, 88},
  };
  for (int n = 1; n <= 12; ++n) {
    t.push_back({"puzzle" + std::to_string(n) + ".jpg", 385, 320});
    t.push_back({"puz" + std::to_string(n) + ".jpg", 182, 138});
  }
  for (const char* code : {"en", "es", "fr", "it", "ru", "ja", "ko", "zh-Hant", "zh-Hans", "de", "sv", "nb",
                           "fi", "da", "pt", "ar", "nl"})
    t.push_back({std::string("ad1-") + code + ".png", 365, 163});
  for (int count : {9, 12, 16, 20, 24}) t.push_back({std::to_string(count) + "outline.png", 388, 320});
  return t;
}

std::string tier(const std::string& name, int factor) {
  if (factor == 1) return name;
  const auto dot = name.rfind('.');
  return name.substr(0, dot) + "@" + std::to_string(factor) + "x" + name.substr(dot);
}

std::string head(const std::string& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string data(bytes, '\0');
  in.read(data.data(), static_cast<std::streamsize>(bytes));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

bool isPng(const std::string& path) {
  return head(path, 8) == "\x89PNG\r\n\x1a\n";
}
bool isJpeg(const std::string& path) {
  return head(path, 3) == "\xff\xd8\xff";
}

struct Size {
  int w, h;
};

std::optional<Size> pixelSize(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return std::nullopt;
  Size size{s->w, s->h};
  SDL_FreeSurface(s);
  return size;
}

// Checks one image in its three tiers; `needsPlain` false allows the plain tier to be absent.
void checkTiers(const Expected& e, bool needsPlain = true) {
  const bool png = e.name.ends_with(".png");
  std::optional<Size> base;
  for (int f : {1, 2, 4}) {
    const std::string name = tier(e.name, f);
    const std::string path = assetDir + "/" + name;
    if (f == 1 && !needsPlain && !std::ifstream(path)) continue;
    auto size = pixelSize(path);
    ASSERT_TRUE(size) << name << " is missing or unreadable";
    EXPECT_TRUE(png ? isPng(path) : isJpeg(path)) << name << " is not stored as its extension says";
    if (e.width > 0) {
      EXPECT_EQ(size->w, e.width * f) << name;
      EXPECT_EQ(size->h, e.height * f) << name;
    } else if (f == 2) {
      base = size;
    } else if (f == 4 && base) {
      EXPECT_EQ(size->w, base->w * 2) << name << " is not twice the @2x file";
      EXPECT_EQ(size->h, base->h * 2) << name << " is not twice the @2x file";
    }
  }
}

// The asset's pixels as RGBA bytes; null when it cannot be read.
std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgbaOf(const std::string& name) {
  SDL_Surface* loaded = IMG_Load((assetDir + "/" + name).c_str());
  SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  SDL_FreeSurface(loaded);
  return {rgba, SDL_FreeSurface};
}

class AssetFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
  static void TearDownTestSuite() { IMG_Quit(); }
};

TEST_F(AssetFiles, EveryImageExistsInEveryTierAtItsSize) {
  for (const auto& e : imageTable()) {
    SCOPED_TRACE(e.name);
    checkTiers(e);
  }
}

TEST_F(AssetFiles, EveryPieceMaskExistsForBothCuttingTiers) {
  // Mask sizes are the cut's own; what matters is that each tier scales the same shape.
  for (int count : {9, 12, 16, 20, 24})
    for (int piece = 1; piece <= count; ++piece) {
      const std::string name = std::to_string(count) + "p" + std::to_string(piece) + ".png";
      SCOPED_TRACE(name);
      checkTiers({name, 0, 0}, /*needsPlain=*/false);
    }
}

TEST_F(AssetFiles, EverySoundIsAWaveFile) {
  for (const char* name : {"chime.wav", "applause.wav", "boing2.wav", "return1.wav", "button.wav", "pop.wav",
                           "splashblink.wav"}) {
    const std::string data = head(assetDir + "/" + name, 12);
    ASSERT_EQ(data.size(), 12u) << name << " is missing or empty";
    EXPECT_EQ(data.substr(0, 4), "RIFF") << name;
    EXPECT_EQ(data.substr(8, 4), "WAVE") << name;
  }
}

TEST_F(AssetFiles, TheFrameOverlayIsOpaqueAroundAWindowExactlyOverTheBoard) {
  // At 2x the window (content x 95 to 481, y 0 to 320, with the overlay's corner at
  // (-106.5, -20)) falls on whole pixels: x 403 to 1175, y 40 to 680. The frame of the
  // celebration is raised over the decor on every frame, so it must not hide any of it either.
  for (const char* frame : {"puzzleback2@2x.png", "puzzleback2celebration@2x.png"}) {
    SCOPED_TRACE(frame);
    const auto pixels = rgbaOf(frame);
    ASSERT_TRUE(pixels);
    const SDL_Surface* s = pixels.get();
    auto alpha = [s](int x, int y) { return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3]; };
    int holes = 0, covered = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const bool inside = x >= 403 && x < 1175 && y >= 40 && y < 680;
        if (inside && alpha(x, y) != 0) ++covered;
        if (!inside && alpha(x, y) != 255) ++holes;
      }
    EXPECT_EQ(covered, 0) << "pixels of the frame cover the board";
    EXPECT_EQ(holes, 0) << "pixels of the frame let the scene behind show through";
  }
}

TEST_F(AssetFiles, TheCelebrationsFrameIsThePlayFrameWithSpaceWhereItsTrayWas) {
  // At 2x; the tray's card, with its rim, lies within content x -20 to 90, y 0 to 315.
  const auto play = rgbaOf("puzzleback2@2x.png"), done = rgbaOf("puzzleback2celebration@2x.png");
  ASSERT_TRUE(play && done);
  ASSERT_EQ(play->w, done->w);
  ASSERT_EQ(play->h, done->h);
  const auto pixel = [](const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
  };
  int elsewhere = 0, tray = 0, changed = 0;
  for (int y = 0; y < play->h; ++y)
    for (int x = 0; x < play->w; ++x) {
      const bool inTray = x >= 173 && x < 393 && y >= 40 && y < 670;
      const bool same =
          std::equal(pixel(play.get(), x, y), pixel(play.get(), x, y) + 4, pixel(done.get(), x, y));
      if (!inTray) {
        elsewhere += same ? 0 : 1;
        continue;
      }
      ++tray;
      changed += same ? 0 : 1;
    }
  EXPECT_EQ(elsewhere, 0) << "pixels of the frame beyond the tray differ";
  EXPECT_GT(changed, tray * 3 / 4) << "the tray is much as it was in play";
}

TEST_F(AssetFiles, ThumbnailsAndTilesAreWhiteCardsToTheirCorners) {
  // A JPEG cannot leave its corners out, so the frame is white all the way to them; any other
  // colour there shows as a dark square corner on the title screen.
  struct Card {
    std::string name;
    double border;  // plain units of white card from each edge to the picture's window
  };
  std::vector<Card> cards = {{"puz2set.jpg", 4.3}, {"blankpuz.jpg", 4.3}};
  for (int n = 1; n <= 12; ++n) cards.push_back({"puz" + std::to_string(n) + ".jpg", 6});
  for (const auto& card : cards)
    for (int f : {1, 2, 4}) {
      const std::string name = tier(card.name, f);
      SCOPED_TRACE(name);
      const auto pixels = rgbaOf(name);
      ASSERT_TRUE(pixels);
      const SDL_Surface* s = pixels.get();
      // The band of card from the edges to a pixel short of the window's rim.
      const int band = static_cast<int>((card.border - 1) * f);
      int dark = 0;
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
          if (x >= band && x < s->w - band && y >= band && y < s->h - band) continue;
          const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
          if (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] < 225) ++dark;
        }
      EXPECT_EQ(dark, 0) << "pixels of the card's frame are not white";
    }
}

}  // namespace
