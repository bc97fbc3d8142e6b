// A damaged file, whichever way a scene comes by it: read by its build, decoded ahead of it,
// decoded after the rest and shown late, first drawn, read again after its pixels were let go,
// loaded by a frame's work, as a sheet, a mask, a particle type's image or a sound. Each is
// named once on stderr; an image fails the scene that shows it with the scene manager's alert,
// once, whenever it is found; a sound plays as silence.

#include <stdlib.h>

#include <memory>

#include "platform/audio.h"
#include "platform/damage.h"
#include "platform/mask.h"
#include "platform/particles.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "tests/support/damage.h"
#include "tests/support/platform.h"

namespace {

namespace scenes = platform::scenes;
namespace driver = platform::driver;

constexpr const char* image = "ship.png";
constexpr const char* sound = "hum.wav";

// What the scene does with the file, and what the test does around it.
struct Path {
  const char* name;
  void (*build)(platform::Group& group);                        // in the scene's constructor
  void (*before)(const std::filesystem::path& file) = nullptr;  // before the scene is asked for
  void (*after)(const std::filesystem::path& file) = nullptr;   // once it shows
  bool isSound = false;
};

std::shared_ptr<platform::Image> shown(platform::Group& group) {
  return platform::newImageRect(&group, image, 40, 40);
}

// The image the scene's build left in its group.
std::shared_ptr<platform::Image> builtImage() {
  for (const auto& child : scenes::currentGroup()->children()) {
    if (auto found = std::dynamic_pointer_cast<platform::Image>(child)) return found;
  }
  return nullptr;
}

std::unique_ptr<platform::PreloadedImages>& batch() {
  static std::unique_ptr<platform::PreloadedImages> held;
  return held;
}

// Shown once it is decoded after the rest: it stands in meanwhile.
void laterShown(platform::Group& group) {
  batch() = std::make_unique<platform::PreloadedImages>(
      platform::startPreloading({.later = {platform::ImageFile(image)}}));
  shown(group);
}

const Path paths[] = {
    {"ReadByTheBuild", [](platform::Group& g) { shown(g); }},
    {"DecodedAhead", [](platform::Group& g) { shown(g); },
     [](const std::filesystem::path&) {
       batch() = std::make_unique<platform::PreloadedImages>(platform::preloadImages({image}, {}));
     }},
    {"DecodedLater", laterShown, nullptr, [](const std::filesystem::path&) { batch()->wait(); }},
    {"FirstDrawn", laterShown, nullptr,
     [](const std::filesystem::path&) {
       batch()->wait();
       velmora::testing::drawnFrame();
     }},
    {"ReadAgainAfterLettingGo", [](platform::Group& g) { shown(g); },
     // Healthy for the build: damaged after it.
     [](const std::filesystem::path& file) {
       std::filesystem::copy_file(file, file.string() + ".damaged");
       std::filesystem::copy_file(file.string() + ".healthy", file,
                                  std::filesystem::copy_options::overwrite_existing);
     },
     [](const std::filesystem::path& file) {
       std::filesystem::rename(file.string() + ".damaged", file);
       builtImage()->unload();
       velmora::testing::drawnFrame();
     }},
    {"LoadedByAFrame",
     [](platform::Group& g) {
       platform::runtime::addFrameListener([group = &g, done = false]() mutable {
         if (!std::exchange(done, true)) shown(*group);
       });
     }},
    {"Sheet",
     [](platform::Group& g) {
       auto sheet = platform::ImageSheet::load(image, {.frames = {{0, 0, 16, 16}}});
       platform::newImageFromSheet(&g, sheet, 1);
     }},
    {"Mask", [](platform::Group& g) { shown(g)->setMask(platform::Mask::load(image), 0, 0); }},
    {"ParticleImage",
     [](platform::Group&) {
       platform::particles::ParticleType type;
       type.image = image;
       platform::particles::createParticleType("dust", type);
     }},
    {"Sound", [](platform::Group&) { platform::audio::play(platform::audio::loadSound(sound)); }, nullptr,
     nullptr, true},
};

using DamagedLoad = velmora::testing::Damaged<Path>;

class DamagedLoads : public testing_platform::PlatformTest2x,
                     public ::testing::WithParamInterface<DamagedLoad> {
 protected:
  platform::Options options() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto o = PlatformTest2x::options();
    o.audio = true;
    return o;
  }
  void TearDown() override {
    batch().reset();
    PlatformTest2x::TearDown();
  }
};

TEST_P(DamagedLoads, AreNamedOnceAndFailTheirScene) {
  const Path& path = GetParam().kind;
  const std::filesystem::path file = assets() / (path.isSound ? sound : image);
  if (path.isSound) {
    testing_platform::writeWav(file, 0.5);
  } else {
    writeImage(image, 64, 48, [](int x, int y) {
      return testing_platform::Rgba{x * 4, y * 5, 90, x < 8 ? 0 : 255};
    });
  }
  std::filesystem::copy_file(file, file.string() + ".healthy");
  velmora::testing::damageFile(file, GetParam().damage);
  platform::stage().insert(scenes::view());  // as start-up places it: scenes are drawn
  scenes::registerScene("first", [] { return std::make_shared<platform::Group>(); });
  scenes::registerScene("damaged", [build = path.build] {
    auto group = std::make_shared<platform::Group>();
    build(*group);
    return group;
  });

  const std::string said = velmora::testing::stderrOf(
      [&] {
        scenes::gotoScene("first", scenes::Effect::none);
        if (path.before) path.before(file);
        scenes::gotoScene("damaged", scenes::Effect::none);
        if (path.after && scenes::currentName() == "damaged") path.after(file);
        driver::stepFrames(5);
        platform::audio::stopAll();
      },
      root_ / "stderr");

  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(file.string() + ": "), std::string::npos) << said;
  if (path.isSound) {
    EXPECT_FALSE(platform::alert::isShowing());
    return;
  }
  ASSERT_TRUE(platform::alert::isShowing()) << said;
  EXPECT_EQ(platform::alert::count(), 1u);
  EXPECT_NE(platform::alert::current()->message.find("\"damaged\""), std::string::npos)
      << platform::alert::current()->message;
  EXPECT_NE(platform::alert::current()->message.find(image), std::string::npos)
      << platform::alert::current()->message;
  platform::alert::press(1);
  EXPECT_TRUE(platform::system::exitRequested());
}

// The checks are strict because the build makes every file: each of them must pass.
TEST(DamagedFiles, NoFileTheBuildMakesLooksDamaged) {
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORA_ASSET_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".png" && ext != ".jpg" && ext != ".wav") continue;
    const std::string bytes = velmora::testing::fileBytes(entry.path());
    EXPECT_EQ(platform::detail::damageOf(entry.path().string(), bytes), "") << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 400);
}

INSTANTIATE_TEST_SUITE_P(Paths, DamagedLoads, ::testing::ValuesIn(velmora::testing::everyDamageOf(paths)),
                         velmora::testing::damagedName<Path>);

}  // namespace
