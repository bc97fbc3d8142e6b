// What a damaged device does to the game: a preferences folder it cannot write, a settings
// file that became a folder, a missing picture, no sound card. The game either plays on or,
// where a screen cannot be built, says why and ends cleanly once the alert is answered.

#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/audio.h"
#include "platform/store.h"
#include "tests/support/damage.h"
#include "tests/support/headless.h"
#include "tools/drive/drive.h"

namespace {

namespace fs = std::filesystem;
namespace drive = velmora::drive;
namespace driver = platform::driver;
using velmora::testing::stderrOf;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// A box a player left behind: 16 pieces, no faint picture.
const char* const playedBox =
    R"({"adsactive3":true,"backhelp":false,"margin":40,"numberofpieces":16,"outline":true,"puzzleplace":100})";

class GameFault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    prefs_ = root_ / "prefs";
    fs::create_directories(prefs_);
  }
  void TearDown() override {
    platform::shutdown();
    for (auto& undo : undo_) undo();
  }

  void start(platform::Options options = {}) {
    if (options.assetDir.empty()) options.assetDir = VELMORA_ASSET_DIR;
    if (options.prefsDir.empty()) options.prefsDir = prefs_;
    drive::startGame(options);
  }

  // Title -> puzzle -> title: both screens store and write the box on the way.
  void roundTrip(int puzzleNumber) {
    ASSERT_TRUE(drive::waitForTitle());
    ASSERT_TRUE(drive::openPuzzle(puzzleNumber));
    ASSERT_NE(puzzle::access::current(), nullptr);
    ASSERT_TRUE(drive::backToTitle());
  }

  // Sets an environment variable for this test only.
  void setEnv(const char* name, const std::string& value) {
    const char* was = std::getenv(name);
    std::optional<std::string> previous;
    if (was) previous = was;
    ::setenv(name, value.c_str(), 1);
    undo_.push_back([name = std::string(name), previous] {
      if (previous) {
        ::setenv(name.c_str(), previous->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    });
  }

  void expectPlaying() const {
    EXPECT_FALSE(platform::alert::isShowing())
        << (platform::alert::current() ? platform::alert::current()->message : "");
    EXPECT_FALSE(platform::system::exitRequested());
  }

  velmora::testing::ScratchDir root_{"faults"};
  fs::path prefs_;
  std::vector<std::function<void()>> undo_;
};

// --- A preferences folder the game cannot write ----------------------------------------------

bool canCreateIn(const fs::path& folder) {
  const fs::path probe = folder / ".probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool setImmutable(const fs::path& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

struct Unwritable {
  const char* name;
  bool seeded;          // a box from an earlier session is there and must survive untouched
  bool blocksCreation;  // no new file can appear in the folder
  // Makes the folder unwritable; returns how it was done, or nullopt when this machine
  // cannot. The undo restores what the fixture needs to clean up.
  std::function<std::optional<std::string>(const fs::path& root, fs::path& prefs,
                                           std::vector<std::function<void()>>&)>
      arrange;
};

const Unwritable unwritableCases[] = {
    {"ReadOnlyFolder", true, true,
     [](const fs::path& root, fs::path& prefs,
        std::vector<std::function<void()>>& undo) -> std::optional<std::string> {
       const auto readOnly = [&] {
         fs::permissions(prefs, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         undo.push_back([prefs] { fs::permissions(prefs, fs::perms::owner_all); });
       };
       if (::geteuid() != 0) {
         readOnly();
         return "mode 0555";
       }
       // Root writes through permission bits. The immutable flag stops root too...
       if (setImmutable(prefs, true)) {
         undo.push_back([prefs] { setImmutable(prefs, false); });
         return "immutable flag";
       }
       // ...and where that is not allowed, the game runs as nobody for the while.
       fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
       readOnly();
       constexpr uid_t nobody = 65534;
       if (::seteuid(nobody) != 0) return std::nullopt;
       undo.insert(undo.begin(), [] { (void)::seteuid(0); });
       const std::string splash = std::string(VELMORA_ASSET_DIR) + "/splashscreen.jpg";
       if (::access(splash.c_str(), R_OK) != 0) return std::nullopt;  // nobody cannot read the assets here
       return "mode 0555, run as nobody";
     }},
    {"FolderUnderARegularFile", false, true,
     [](const fs::path& root, fs::path& prefs,
        std::vector<std::function<void()>>&) -> std::optional<std::string> {
       // The folder can never be made: its parent is a file.
       writeFile(root / "not-a-folder", "x");
       prefs = root / "not-a-folder" / "prefs";
       return "parent is a file";
     }},
    {"FullDisk", true, false,
     [](const fs::path&, fs::path&, std::vector<std::function<void()>>& undo) -> std::optional<std::string> {
       // Not one byte fits, as on a full disk; the signal a file-size limit raises is ignored
       // so that write() reports the failure instead.
       rlimit old{};
       if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return std::nullopt;
       rlimit tiny = old;
       tiny.rlim_cur = 0;
       auto* previous = ::signal(SIGXFSZ, SIG_IGN);
       if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) return std::nullopt;
       undo.push_back([old, previous] {
         ::setrlimit(RLIMIT_FSIZE, &old);
         ::signal(SIGXFSZ, previous);
       });
       return "file size limit 0";
     }},
};

class UnwritablePrefs : public GameFault, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritablePrefs, GamePlaysOnAndLeavesTheFolderAsItWas) {
  const Unwritable& c = GetParam();
  if (c.seeded) writeFile(prefs_ / "settings.json", playedBox);
  const auto how = c.arrange(root_.path(), prefs_, undo_);
  if (!how) {
    GTEST_SKIP() << "this machine cannot make a folder unwritable this way";
  }
  RecordProperty("fault", *how);
  // The fault must really be there, or the test proves nothing.
  if (c.blocksCreation) {
    ASSERT_FALSE(canCreateIn(prefs_)) << *how;
  }
  const auto before = fs::is_directory(prefs_) ? namesIn(prefs_) : std::set<std::string>{};

  start();
  roundTrip(2);
  // The box on disk was never replaced, so the puzzle read what the player had chosen.
  ASSERT_TRUE(drive::openPuzzle(1));
  auto state = puzzle::access::current();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->n, c.seeded ? 16 : 9);
  EXPECT_EQ(state->backhelp, !c.seeded);
  ASSERT_TRUE(drive::completePuzzle());
  driver::stepFrames(60);
  ASSERT_TRUE(drive::backToTitle());
  expectPlaying();

  platform::shutdown();
  for (auto& undo : undo_) undo();
  undo_.clear();
  if (c.seeded) {
    EXPECT_EQ(readFile(prefs_ / "settings.json"), playedBox);
  }
  // No half-written temporary file is left behind either.
  EXPECT_EQ(fs::is_directory(prefs_) ? namesIn(prefs_) : std::set<std::string>{}, before);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnwritablePrefs, ::testing::ValuesIn(unwritableCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- A preferences file replaced by a folder --------------------------------------------------

class FileIsAFolder : public GameFault, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileIsAFolder, GamePlaysOnWithDefaultsAndLeavesTheFolder) {
  const fs::path file = prefs_ / GetParam();
  fs::create_directories(file);
  writeFile(file / "inside", "kept");

  start();
  roundTrip(1);
  ASSERT_TRUE(drive::openPuzzle(2));
  auto state = puzzle::access::current();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->n, 9);  // the defaults, as nothing could be read
  ASSERT_TRUE(drive::backToTitle());
  expectPlaying();
  platform::shutdown();

  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(readFile(file / "inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Faults, FileIsAFolder, ::testing::Values("settings.json", "rating.data"),
                         [](const auto& p) {
                           std::string name = p.param;
                           return name.substr(0, name.find('.'));
                         });

// --- A preferences file that is no file to read ---------------------------------------------

struct NotAFile {
  const char* name;
  const char* file;
  std::function<void(const fs::path&)> make;
};

// A box of 3 MB: valid, and far more than any box of the game.
std::string hugeBox() {
  std::string text = R"({"numberofpieces": 16)";
  for (int key = 0; key < 200000; ++key) text += ",\"k" + std::to_string(key) + "\": 1";
  return text + "}";
}

const NotAFile notAFileCases[] = {
    {"SettingsPipe", "settings.json", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
    {"RatingPipe", "rating.data", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
    {"SettingsEndless", "settings.json", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
    {"RatingEndless", "rating.data", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
    {"SettingsHuge", "settings.json", [](const fs::path& f) { writeFile(f, hugeBox()); }},
};

class PrefsFileIsNoFile : public GameFault, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(PrefsFileIsNoFile, GamePlaysOnWithDefaultsAndReplacesIt) {
  const fs::path file = prefs_ / GetParam().file;
  GetParam().make(file);

  start();
  roundTrip(1);
  ASSERT_TRUE(drive::openPuzzle(2));
  auto state = puzzle::access::current();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->n, 9);
  ASSERT_TRUE(drive::backToTitle());
  expectPlaying();
  platform::shutdown();

  // What the game wrote in its place is a file of its own, and small.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_LT(fs::file_size(file), 200u);
}

INSTANTIATE_TEST_SUITE_P(Faults, PrefsFileIsNoFile, ::testing::ValuesIn(notAFileCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- A missing asset file ---------------------------------------------------------------------

// The generated assets, linked one by one into a new folder, less the files named.
void linkAssetsWithout(const fs::path& to, const std::set<std::string>& missing) {
  const fs::path from = VELMORA_ASSET_DIR;
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const auto relative = fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(to / relative);
    } else if (!missing.contains(relative.string())) {
      fs::create_symlink(entry.path(), to / relative);
    }
  }
}

struct MissingAsset {
  const char* name;
  std::set<std::string> missing;
  const char* scene;  // the scene that cannot be built
  int puzzle;         // 0: the title, reached by the hand-over
  bool answerWithBackKey;
};

const MissingAsset missingCases[] = {
    {"PuzzlePictureAnsweredOk", {"puzzle3.jpg", "puzzle3@2x.jpg", "puzzle3@4x.jpg"}, "puzzle3", 3, false},
    {"PuzzlePictureAnsweredBack", {"puzzle3.jpg", "puzzle3@2x.jpg", "puzzle3@4x.jpg"}, "puzzle3", 3, true},
    {"PieceMask", {"24p7.png", "24p7@2x.png", "24p7@4x.png"}, "puzzle5", 5, false},
    {"TitleThumbnail", {"puz3.jpg", "puz3@2x.jpg", "puz3@4x.jpg"}, "title", 0, false},
};

class MissingAssetFile : public GameFault, public ::testing::WithParamInterface<MissingAsset> {};

TEST_P(MissingAssetFile, SceneErrorAlertThenACleanEnd) {
  const MissingAsset& c = GetParam();
  const fs::path assets = root_ / "assets";
  linkAssetsWithout(assets, c.missing);
  if (c.missing.contains("24p7.png")) writeFile(prefs_ / "settings.json", R"({"numberofpieces":24})");

  start({.assetDir = assets});
  if (c.puzzle > 0) {
    ASSERT_TRUE(drive::waitForTitle());
    drive::openPuzzle(c.puzzle);
  }
  ASSERT_TRUE(drive::stepUntil([] { return platform::alert::isShowing(); }, 400))
      << "no alert for " << c.scene;
  const auto* shown = platform::alert::current();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title, "Error");
  EXPECT_NE(shown->message.find(std::string("\"") + c.scene + "\""), std::string::npos) << shown->message;
  // The reason names the file that is not there.
  const std::string stem = fs::path(*c.missing.begin()).stem().string();
  EXPECT_NE(shown->message.find(stem), std::string::npos) << shown->message;

  // The alert does not block: the game runs on beneath it until it is answered.
  driver::stepFrames(90);
  EXPECT_TRUE(platform::alert::isShowing());
  EXPECT_FALSE(platform::system::exitRequested());
  if (c.answerWithBackKey) {
    driver::key("back", platform::input::KeyPhase::down);
    driver::key("back", platform::input::KeyPhase::up);
  } else {
    platform::alert::press(1);
  }
  EXPECT_FALSE(platform::alert::isShowing());
  EXPECT_TRUE(platform::system::exitRequested());
  // The loop ends after this frame; a last frame and the end must hold no surprise.
  driver::stepFrames(1);
  platform::shutdown();
  EXPECT_FALSE(platform::initialized());
}

INSTANTIATE_TEST_SUITE_P(Faults, MissingAssetFile, ::testing::ValuesIn(missingCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- A damaged asset file ---------------------------------------------------------------------

TEST_F(GameFault, DamagedPieceMasksGiveTheSceneErrorAndLeaveNothingBehind) {
  // Every mask of puzzle 1's nine pieces cut in half, as an interrupted copy leaves them: the
  // image decoders fail on each, on the worker threads too. The sanitizer build checks that
  // those threads leave nothing behind.
  std::set<std::string> masks;
  for (int piece = 1; piece <= 9; ++piece) {
    for (const char* suffix : {"", "@2x", "@4x"})
      masks.insert("9p" + std::to_string(piece) + suffix + ".png");
  }
  const fs::path assets = root_ / "assets";
  linkAssetsWithout(assets, masks);
  for (const auto& mask : masks) {
    const std::string whole = readFile(fs::path(VELMORA_ASSET_DIR) / mask);
    writeFile(assets / mask, whole.substr(0, whole.size() / 2));
  }

  start({.assetDir = assets});
  ASSERT_TRUE(drive::waitForTitle());
  drive::openPuzzle(1);
  ASSERT_TRUE(drive::stepUntil([] { return platform::alert::isShowing(); }, 200));
  const auto* shown = platform::alert::current();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->message.find("\"puzzle1\""), std::string::npos) << shown->message;
  EXPECT_NE(shown->message.find("9p"), std::string::npos) << shown->message;
  platform::alert::press(1);
  EXPECT_TRUE(platform::system::exitRequested());
  driver::stepFrames(1);
}

// --- Every damaged file said ------------------------------------------------------------------

// A file of each kind the game reads, as a 960 x 640 window picks it, with the screen that
// shows it and how that screen comes by it.
struct FileKind {
  const char* name;
  const char* file;
  int puzzle;            // 0: the title, built at the hand-over
  bool opaque = false;   // made a PNG without alpha before it is damaged
  bool isSound = false;  // played as silence, with no alert
};

const FileKind fileKinds[] = {
    {"PngWithAlpha", "backbutton@2x.png", 1},                 // decoded ahead of the puzzle's build
    {"OpaquePng", "randomize@2x.png", 1, true},               // the same, held without alpha
    {"Jpeg", "titlepage@2x.jpg", 0},                          // the title's background
    {"SpriteSheet", "spacesprites/blueastronaut@2x.png", 1},  // decoded after the rest, shown late
    {"ParticleImage", "confetti@2x.png", 1},                  // the same, for a particle type
    {"FairyDust", "colored_stars@2x.png", 1},                 // a particle type's, decoded ahead
    {"Mask", "9p5@2x.png", 1},                                // loaded by its piece
    {"Wav", "chime.wav", 1, false, true},
};

using DamagedFile = velmora::testing::Damaged<FileKind>;

// The file's pixels again as a PNG without an alpha channel.
std::string opaquePng(const fs::path& file) {
  SDL_Surface* read = IMG_Load(file.c_str());
  if (!read) return "";
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(read);
  const fs::path written = file.string() + ".opaque.png";
  const bool saved = rgb && IMG_SavePNG(rgb, written.c_str()) == 0;
  SDL_FreeSurface(rgb);
  return saved ? readFile(written) : "";
}

class DamagedAsset : public GameFault, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedAsset, IsNamedOnceAndItsSceneSaysItCannotBeShown) {
  const FileKind& kind = GetParam().kind;
  const fs::path assets = root_ / "assets";
  linkAssetsWithout(assets, {kind.file});
  std::string whole = readFile(fs::path(VELMORA_ASSET_DIR) / kind.file);
  if (kind.opaque) {
    writeFile(root_ / "opaque.png", whole);
    whole = opaquePng(root_ / "opaque.png");
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(whole[25], 2) << "a PNG of colour type 2 holds no alpha";
  }
  writeFile(assets / kind.file, GetParam().damage.of(whole));

  const std::string scene = kind.puzzle == 0 ? "title" : "puzzle" + std::to_string(kind.puzzle);
  const std::string said = stderrOf(
      [&] {
        start({.assetDir = assets});
        if (kind.puzzle > 0) {
          ASSERT_TRUE(drive::waitForTitle());
          ASSERT_TRUE(drive::tapThumbnail(kind.puzzle));
          drive::stepUntil([&] { return platform::alert::isShowing() || drive::settledOn(scene); }, 120);
          // What the visit decodes after the rest is done, and what was made of it uploaded.
          if (auto state = puzzle::access::current()) state->decoded.wait();
        }
        drive::stepUntil([] { return platform::alert::isShowing(); }, 200);
        // A sound is read on a worker; the snap that plays it waits for it.
        if (kind.isSound) {
          ASSERT_TRUE(drive::completePuzzle());
        }
        // The game runs on beneath an alert, and says nothing more.
        driver::stepFrames(60);
      },
      root_ / "stderr");
  if (HasFatalFailure()) return;

  // One line, naming the file, whichever load came upon it first and however often it is read.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(std::string("/") + kind.file + ": "), std::string::npos) << said;
  if (kind.isSound) {
    expectPlaying();
    return;
  }
  ASSERT_TRUE(platform::alert::isShowing());
  EXPECT_EQ(platform::alert::count(), 1u);
  const auto* shown = platform::alert::current();
  EXPECT_EQ(shown->title, "Error");
  EXPECT_NE(shown->message.find("\"" + scene + "\""), std::string::npos) << shown->message;
  EXPECT_NE(shown->message.find(kind.file), std::string::npos) << shown->message;
  EXPECT_FALSE(platform::system::exitRequested());
  platform::alert::press(1);
  EXPECT_TRUE(platform::system::exitRequested());
  driver::stepFrames(1);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedAsset,
                         ::testing::ValuesIn(velmora::testing::everyDamageOf(fileKinds)),
                         velmora::testing::damagedName<FileKind>);

// --- No audio device --------------------------------------------------------------------------

struct NoAudio {
  const char* name;
  bool openDevice;
  const char* driver;  // SDL_AUDIODRIVER for the run
  bool noSoundCard;    // ALSA's configuration names no card
};

class NoAudioDevice : public GameFault, public ::testing::WithParamInterface<NoAudio> {};

TEST_P(NoAudioDevice, WholeGamePlaysSilently) {
  const NoAudio& c = GetParam();
  setEnv("SDL_AUDIODRIVER", c.driver);
  if (c.noSoundCard) {
    writeFile(root_ / "alsa.conf", "");
    setEnv("ALSA_CONFIG_PATH", (root_ / "alsa.conf").string());
  }

  const std::string said = stderrOf([&] { start({.audio = c.openDevice}); }, root_ / "stderr");
  EXPECT_FALSE(platform::audio::deviceOpen());
  // One line of the game's own says it, whatever the sound libraries would have printed.
  if (c.openDevice) {
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no sound device"), std::string::npos) << said;
  } else {
    EXPECT_EQ(said, "");
  }
  ASSERT_TRUE(drive::waitForTitle());
  ASSERT_TRUE(drive::openPuzzle(4));
  ASSERT_TRUE(drive::completePuzzle());
  driver::stepFrames(90);
  ASSERT_TRUE(drive::backToTitle());
  expectPlaying();
  // What would have played is still known: the game went through its sounds.
  const auto& log = platform::audio::playLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "applause.wav"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "chime.wav"), log.end());
}

INSTANTIATE_TEST_SUITE_P(Faults, NoAudioDevice,
                         ::testing::Values(NoAudio{"AudioSwitchedOff", false, "dummy", false},
                                           NoAudio{"NoSuchDriver", true, "velmora-no-such-driver", false},
                                           NoAudio{"NoSoundCard", true, "alsa", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
