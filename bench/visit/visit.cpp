// One visit of the game as a player makes it, from process start, in a real window of the
// display: the game's own desktop loop paces, draws and presents every frame, and the visit's
// touches and keys reach it as the window system's events. The benchmark starts it once a run,
// on the cores it is held to, and reads what it prints: for each change of screen its longest
// frame (from the loop taking it up to its end), the step of the frame that built the new
// screen and that step with the frame after it (the new screen's first frame); the longest
// frame of the puzzle shown alone until its board is composed; then the textures held at most
// after a frame and with the puzzle shown, and the renderer's name.
//
//   velmora_visit [--software] ASSET_DIR

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/renderer_name.h"
#include "platform/content.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "platform/texture.h"
#include "puzzle/scene_access.h"
#include "puzzle/scene_state.h"
#include "services/gamefacts.h"
#include "services/globals.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "startup/launch.h"
#include "startup/splash.h"
#include "tools/drive/drive.h"
#include "tools/drive/scratch.h"

namespace {

namespace drive = velmora::drive;
namespace names = velmora::scenenames;

constexpr std::array<const char*, 5> changeNames = {"splash_title", "title_puzzle", "puzzle_title",
                                                    "title_credits", "credits_title"};

struct Change {
  double longest = 0, buildStep = 0, buildAndFirst = 0;
  bool ended = false;
};

double mib(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Where a point of the content area lies in the window, in its points.
SDL_Point windowPoint(float x, float y) {
  const platform::Point device = platform::content::toDevice().apply({x, y});
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_Window* window = SDL_GetWindowFromID(1);
  if (window) {
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(window), &pw, &ph);
  }
  return {static_cast<int>(device.x * static_cast<float>(ww) / static_cast<float>(std::max(pw, 1))),
          static_cast<int>(device.y * static_cast<float>(wh) / static_cast<float>(std::max(ph, 1)))};
}

void pushButton(Uint32 type, float x, float y) {
  const SDL_Point at = windowPoint(x, y);
  SDL_Event e{};
  e.type = type;
  e.button.windowID = 1;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = at.x;
  e.button.y = at.y;
  SDL_PushEvent(&e);
}

void pushKey(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = 1;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

// The visit's steps, each taken once the screen it waits for has come: the title, the
// largest puzzle with its board composed, the title, the credits, the title.
class Visitor {
 public:
  void frame(const platform::LoopFrame& f) {
    peak_ = std::max(peak_, mib(platform::Texture::liveBytes()));
    if (step_ < changes_.size()) {
      Change& c = changes_[step_];
      const double ms = f.endedMs - f.beganMs;
      if (ms > c.longest) c.longest = ms;
      if (sinceBuild_ < 0 && platform::scenes::currentName() != from_) {
        sinceBuild_ = 0;
        c.buildStep = ms;
      }
      if (sinceBuild_ >= 0 && sinceBuild_++ < 2) c.buildAndFirst += ms;
      if (step_ == 1 && drive::settledOn(names::puzzle(1))) board_ = std::max(board_, ms);
    }
    if (++frames_ > maxFrames) {
      platform::system::exitApp();
      return;
    }
    act();
  }

  bool ended() const { return step_ == changes_.size(); }
  const std::array<Change, 5>& changes() const { return changes_; }
  double peakMiB() const { return peak_; }
  double boardMs() const { return board_; }
  double puzzleMiB() const { return puzzle_; }

 private:
  static constexpr int maxFrames = 3000;

  void next() {
    changes_[step_].ended = true;
    ++step_;
    sinceBuild_ = -1;
    from_ = platform::scenes::currentName();
  }

  void act() {
    switch (step_) {
      case 0:
        if (!drive::settledOn(names::title)) return;
        if (const auto x = drive::thumbnailX(1)) {
          next();
          pushButton(SDL_MOUSEBUTTONDOWN, *x, 161);
          pushButton(SDL_MOUSEBUTTONUP, *x, 161);
        }
        return;
      case 1: {
        const auto puzzle = puzzle::access::current();
        if (!(drive::settledOn(names::puzzle(1)) && puzzle && puzzle->boardComposed)) return;
        puzzle_ = mib(platform::Texture::liveBytes());
        // The back button is armed after 300 ms.
        if (++waited_ < 10) return;
        next();
        pushButton(SDL_MOUSEBUTTONDOWN, 443, 295);
        pushButton(SDL_MOUSEBUTTONUP, 443, 295);
        return;
      }
      case 2:
        if (!drive::settledOn(names::title)) return;
        next();
        pushButton(SDL_MOUSEBUTTONDOWN, 407, 278);  // the parents gate, held
        return;
      case 3:
        if (platform::scenes::currentName() == names::credits && !released_) {
          released_ = true;
          pushButton(SDL_MOUSEBUTTONUP, 407, 278);
        }
        if (!drive::settledOn(names::credits)) return;
        next();
        pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
        pushKey(SDL_KEYUP, SDLK_ESCAPE);
        return;
      case 4:
        if (!drive::settledOn(names::title)) return;
        next();
        platform::system::exitApp();
        return;
      default: return;
    }
  }

  std::array<Change, 5> changes_{};
  std::size_t step_ = 0;
  bool released_ = false;
  std::string from_;
  int sinceBuild_ = -1;
  double peak_ = 0, puzzle_ = 0, board_ = 0;
  int frames_ = 0, waited_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool software = false;
  const char* assets = nullptr;
  const char* cache = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--software") == 0) {
      software = true;
    } else if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
      cache = argv[++i];
    } else {
      assets = argv[i];
    }
  }
  if (!assets) {
    std::fputs("usage: velmora_visit [--software] [--cache DIR] ASSET_DIR\n", stderr);
    return 2;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  if (software) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // A first launch: a later one may ask for a rating over the title.
  const drive::ScratchDir prefs("visit");
  platform::Options options = velmora::platformOptions();
  options.windowWidth = 1440;
  options.windowHeight = 960;
  options.assetDir = assets;
  options.prefsDir = prefs.path();
  if (cache) options.cacheDir = cache;  // else the user's, as a player's start
  options.firstImages = velmora::splash::firstImages();
  try {
    platform::init(options);
    velmora::registerScenes();
    velmora::launch();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmora_visit: %s\n", error.what());
    return 1;
  }
  // Every random draw from one fixed sequence, so that each run deals the same tray.
  auto engine = std::make_shared<std::mt19937>(17);
  platform::random::setSource([engine] { return std::generate_canonical<double, 32>(*engine); });
  auto box = velmora::settings::open();  // the largest puzzle there is
  velmora::settings::storeNumberofpieces(box, 24);
  box.save();
  Visitor visitor;
  platform::observeLoop([&visitor](const platform::LoopFrame& f) { visitor.frame(f); });
  platform::run();
  const std::string renderer = bench::rendererName();
  platform::shutdown();
  if (!visitor.ended()) {
    std::fputs("velmora_visit: a change did not end\n", stderr);
    return 1;
  }
  for (std::size_t i = 0; i < changeNames.size(); ++i) {
    const Change& c = visitor.changes()[i];
    std::printf("%s %.3f %.3f %.3f\n", changeNames[i], c.longest, c.buildStep, c.buildAndFirst);
  }
  std::printf("board %.3f\n", visitor.boardMs());
  std::printf("textures %.3f %.3f\n", visitor.peakMiB(), visitor.puzzleMiB());
  std::printf("renderer %s\n", renderer.c_str());
  return 0;
}
