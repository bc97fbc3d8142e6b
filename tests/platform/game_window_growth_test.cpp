// A window that shrinks while a puzzle opens and then grows back: what the visit shows is made
// again for the window as it is, so that its frame is the very frame of a visit whose window
// never changed. The real game on a real (offscreen) window, every random draw from one fixed
// sequence.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/loader.h"
#include "puzzle/scene_access.h"
#include "tests/support/headless.h"
#include "tools/drive/drive.h"

namespace {

namespace drive = velmora::drive;
namespace driver = platform::driver;

struct Shrink {
  const char* name;
  int width, height;  // device pixels of the window meanwhile
  double afterTapMs;  // negative: that long before the tap, while the title shows
  double forMs;       // how long it stays so
};

const Shrink shrinks[] = {
    // The board is drawn into one image while the window is small, as the fade ends.
    {"TinyAsTheFadeEnds", 200, 100, 700, 600},
    {"ThinAsTheFadeEnds", 5000, 10, 1000, 600},
    // Within the fade, and back before its end.
    {"ThinWithinTheFade", 5000, 10, 300, 600},
    // Smaller but of the same tier: decoded ahead and built at five sixths of its pixels.
    {"SmallerFromBeforeTheTap", 800, 533, -2000, 3500},
};

void PrintTo(const Shrink& s, std::ostream* os) {
  *os << s.width << "x" << s.height << " " << s.afterTapMs << " ms after the tap for " << s.forMs << " ms";
}

class WindowGrowth : public ::testing::TestWithParam<Shrink> {
 protected:
  void TearDown() override {
    platform::random::setSource(nullptr);
    if (platform::initialized()) platform::shutdown();
  }

  static void resize(int width, int height) {
    SDL_SetWindowSize(platform::detail::window(), width, height);
    platform::detail::windowSizeChanged();
  }

  // Puzzle 1 opened from the title at 960 x 640 on the shrink's timings, the window shrunk
  // meanwhile when asked, then shown alone once what was made again is in place; its frame.
  std::vector<unsigned char> visit(const Shrink& shrink, bool shrinking, const std::string& shot) {
    // A window nobody sees, drawn by SDL's software renderer as a desktop without a GPU draws.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    velmora::testing::ScratchDir prefs{"growth"};
    auto options = drive::headless(velmora::platformOptions(), prefs.path(), VELMORA_ASSET_DIR, 960, 640);
    options.headless = false;
    platform::init(options);
    velmora::switchscene = false;
    velmora::registerScenes();
    velmora::launch();
    auto engine = std::make_shared<std::mt19937>(7u);
    platform::random::setSource([engine] { return std::generate_canonical<double, 32>(*engine); });
    EXPECT_TRUE(drive::waitForTitle());

    const auto small = [&] {
      if (shrinking) resize(shrink.width, shrink.height);
    };
    if (shrink.afterTapMs < 0) {
      small();
      driver::stepMs(-shrink.afterTapMs);
      EXPECT_TRUE(drive::tapThumbnail(1));
      driver::stepMs(shrink.forMs + shrink.afterTapMs);
    } else {
      EXPECT_TRUE(drive::tapThumbnail(1));
      driver::stepMs(shrink.afterTapMs);
      small();
      driver::stepMs(shrink.forMs);
    }
    if (shrinking) resize(960, 640);
    driver::stepMs(1000);
    // Decoding runs on workers, in its own time: waited for, then uploaded between frames.
    for (int round = 0; round < 2; ++round) {
      platform::detail::remaking().wait();
      if (auto state = puzzle::access::current()) state->boardLayersBack.wait();
      driver::stepFrames(30);
    }
    const auto file = std::filesystem::current_path() / "screenshots" / shot;
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(driver::screenshot(file));
    platform::random::setSource(nullptr);
    platform::shutdown();
    return pixelsOf(file);
  }

  static std::vector<unsigned char> pixelsOf(const std::filesystem::path& file) {
    std::vector<unsigned char> out;
    SDL_Surface* read = IMG_Load(file.c_str());
    if (!read) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(read);
    for (int y = 0; rgba && y < rgba->h; ++y) {
      const auto* row =
          static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
      out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
  }
};

TEST_P(WindowGrowth, TheVisitLooksAsIfTheWindowNeverChanged) {
  const std::string name = GetParam().name;
  const std::vector<unsigned char> never = visit(GetParam(), false, "growth-" + name + "-never.png");
  const std::vector<unsigned char> grown = visit(GetParam(), true, "growth-" + name + ".png");
  ASSERT_EQ(never.size(), std::size_t{960} * 640 * 4);
  ASSERT_EQ(grown.size(), never.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < never.size(); i += 4) {
    differing += std::memcmp(&never[i], &grown[i], 4) != 0;
  }
  EXPECT_EQ(differing, 0u) << "pixels that differ from the visit whose window never changed";
}

INSTANTIATE_TEST_SUITE_P(Shrinks, WindowGrowth, ::testing::ValuesIn(shrinks),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
