#include "tests/monkey/monkey.h"

#include <stdlib.h>

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "platform/input.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "puzzle/scene_access.h"
#include "services/gamefacts.h"
#include "services/settings.h"
#include "startup/launch.h"
#include "tools/drive/headless.h"

namespace monkey {

namespace {

using platform::TouchPhase;
namespace driver = platform::driver;

struct Spot {
  float x, y;
};

// Where the controls of the screens stand, so that a random child still finds them often.
constexpr std::array<Spot, 22> hotSpots{{
    {100, 161}, {300, 161}, {420, 161},  // thumbnails
    {407, 278}, {185, 278},              // the parents gate, with and without the banner
    {253, 275}, {74, 242},               // the banner's picture and close button
    {35, 270},  {320, 270}, {34, 269},   // settings button and save arrow
    {83, 150},  {240, 150}, {397, 150},  // the panel's tiles
    {443, 295}, {43, 306},               // a puzzle's back and randomize buttons
    {245, 135}, {245, 174}, {253, 85},  {243, 220}, {38, 155},  // the credits screen
    {250, 60},  {300, 30},                                      // where stars fall
}};

class Monkey {
 public:
  explicit Monkey(const Options& options) : options_(options), rng_(options.seed) {}

  Report run() {
    launch();
    while (report_.events < options_.events && !(options_.stop && *options_.stop)) {
      ++report_.events;
      event();
    }
    platform::shutdown();
    return report_;
  }

 private:
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  Spot anywhere(float margin = 0) {
    return {static_cast<float>(-margin + uniform() * (480 + 2 * margin)),
            static_cast<float>(-margin + uniform() * (320 + 2 * margin))};
  }
  Spot target() {
    if (uniform() < 0.6) {
      Spot s = hotSpots[static_cast<std::size_t>(between(0, hotSpots.size() - 1))];
      return {s.x + static_cast<float>(between(-6, 6)), s.y + static_cast<float>(between(-6, 6))};
    }
    return anywhere();
  }

  void launch() {
    ++report_.launches;
    // With the audio device open, as the game opens it.
    platform::init(velmora::drive::headless(velmora::platformOptions(), options_.prefsDir, options_.assetDir,
                                            options_.windowWidth, options_.windowHeight, true));
    // The game's own draws come from the seeded stream, so a seed replays its run.
    gameRng_.seed(rng_());
    platform::random::setSource(
        [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(gameRng_); });
    velmora::registerScenes();
    velmora::launch();
    scene_.clear();
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      driver::stepFrames(1);
      ++report_.frames;
      watchScene();
      if (platform::system::exitRequested()) {
        // The child left the app; it is opened again.
        platform::shutdown();
        launch();
        return;
      }
    }
  }

  void watchScene() {
    const std::string now = platform::scenes::currentName();
    if (now == scene_) return;
    scene_ = now;
    if (now.empty()) return;
    ++report_.visits[now];
    const std::string problem = checkSettingsFile(platform::store::pathOf("settings"));
    if (!problem.empty()) report_.problems.push_back("entering " + now + ": " + problem);
  }

  void touch(TouchPhase phase, Spot at) { driver::touch(phase, at.x, at.y); }

  void event() {
    if (platform::alert::isShowing() && uniform() < 0.7) {
      answerAlert();
      step(between(1, 3));
      return;
    }
    const double pick = uniform();
    if (pick < 0.25) {
      tap();
    } else if (pick < 0.42) {
      drag(target(), target());
    } else if (pick < 0.52) {
      longHold();
    } else if (pick < 0.57) {
      drag(target(), anywhere(120));  // off the edges
    } else if (pick < 0.62) {
      backKey();
    } else if (pick < 0.85) {
      placePiece();
    } else {
      step(between(1, 45));
    }
    step(between(0, 3));
  }

  void tap() {
    const Spot at = target();
    touch(TouchPhase::began, at);
    step(between(0, 4));
    touch(TouchPhase::ended, at);
  }

  void drag(Spot from, Spot to) {
    touch(TouchPhase::began, from);
    const int moves = between(2, 20);
    for (int i = 1; i <= moves; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(moves);
      touch(TouchPhase::moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      step(between(0, 2));
    }
    touch(uniform() < 0.1 ? TouchPhase::cancelled : TouchPhase::ended, to);
  }

  void longHold() {
    const Spot at = target();
    touch(TouchPhase::began, at);
    // Around the three seconds that the holds ask for, sometimes a back press in between.
    const int frames = between(40, 140);
    for (int i = 0; i < frames; i += 10) {
      step(10);
      if (uniform() < 0.03) backKey();
    }
    touch(uniform() < 0.1 ? TouchPhase::cancelled : TouchPhase::ended, at);
  }

  void backKey() {
    driver::key("back", platform::input::KeyPhase::down);
    step(between(0, 2));
    driver::key("back", platform::input::KeyPhase::up);
  }

  void answerAlert() {
    ++report_.alertsAnswered;
    const auto* shown = platform::alert::current();
    const double pick = uniform();
    if (pick < 0.15) {
      backKey();
    } else if (pick < 0.25 || !shown || shown->buttons.empty()) {
      platform::alert::dismiss();
    } else if (shown->title == "Exit App") {
      // Leaving now and then is enough to test the next launch; mostly the child plays on.
      platform::alert::press(uniform() < 0.2 ? 2 : 1);
    } else {
      platform::alert::press(between(1, static_cast<int>(shown->buttons.size())));
    }
  }

  // Drags a waiting piece to its place (or close to it), so that puzzles get finished.
  void placePiece() {
    auto state = puzzle::access::current();
    if (!state || scene_.rfind("puzzle", 0) != 0 || platform::scenes::isChanging()) {
      tap();
      return;
    }
    for (const auto& piece : state->pieces) {
      if (!piece.picked || piece.placed || !piece.image || !piece.image->isVisible) continue;
      const bool near = uniform() < 0.85;
      Spot to{piece.targetX + (near ? 0.0f : static_cast<float>(between(-60, 60))),
              piece.targetY + (near ? 0.0f : static_cast<float>(between(-60, 60)))};
      const bool wasComplete = state->completed;
      drag({piece.image->x, piece.image->y}, to);
      if (!wasComplete && state->completed) ++report_.completedPuzzles;
      return;
    }
    tap();
  }

  Options options_;
  std::mt19937_64 rng_;
  std::mt19937_64 gameRng_;
  Report report_;
  std::string scene_;
};

}  // namespace

std::string checkSettingsFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return "no settings file";
  std::stringstream text;
  text << in.rdbuf();
  const auto box = nlohmann::json::parse(text.str(), nullptr, false);
  if (box.is_discarded() || !box.is_object()) return "not a JSON object";
  static const std::set<double> counts{9, 12, 16, 20, 24};
  auto number = [&](const char* key) { return box.contains(key) && box[key].is_number(); };
  auto boolean = [&](const char* key) { return box.contains(key) && box[key].is_boolean(); };
  if (!number("numberofpieces") || !counts.count(box["numberofpieces"].get<double>()))
    return "numberofpieces";
  if (!number("margin") || box["margin"].get<double>() < velmora::settings::minMargin) return "margin";
  if (!number("puzzleplace")) return "puzzleplace";
  const double place = box["puzzleplace"].get<double>();
  if (place > 100 || place <= -1815) return "puzzleplace out of the strip";
  for (const char* key : {"backhelp", "outline", "adsactive3"}) {
    if (!boolean(key)) return key;
  }
  return {};
}

std::filesystem::path freshPrefsFolder(std::uint64_t seed) {
  // Named from the seed for whoever looks, and made unique, so that two runs with one seed on
  // one machine never share their settings.
  std::error_code error;
  const auto temp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (temp / ("velmora-monkey-" + std::to_string(seed) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

Report run(const Options& options) {
  return Monkey(options).run();
}

}  // namespace monkey
