// velmora-replay: plays a script against the real game on the offscreen target.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "services/gamefacts.h"
#include "startup/launch.h"
#include "tools/drive/headless.h"
#include "tools/particledemo/particledemo.h"
#include "tools/replay/arguments.h"
#include "tools/replay/script.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora-replay [--script FILE] [--locale ID] [--language CODE] [--platform NAME]\n"
    "                      [--seed N] [--prefs DIR] [--window WxH] [--assets DIR] [--scene NAME]\n"
    "Reads the script from FILE, or from standard input without --script.\n";

// An empty string means the option was not given. The seed needs its own flag, because 0 is a
// valid seed.
struct Args {
  std::string script;
  std::string locale, language, platformName;
  bool seeded = false;
  std::uint32_t seed = 0;
  std::string prefs;
  int width = 960, height = 640;
  std::string assets = VELMORA_ASSET_DIR;
  std::string scene;
};

// 0 on success, else the exit code.
int parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      // Negative so that main can tell a request for help from a failure: it ends the program with
      // exit code 0.
      return -1;
    }
    // Checked before the name of the option, as each one except help takes a value; an unknown
    // option at the very end is therefore reported as lacking its value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "velmora-replay: %s needs a value\n%s", opt.c_str(), kUsage);
      return 2;
    }
    // The next argument is taken as it stands, even if it begins with dashes: "--script --seed"
    // reads a script named "--seed". When an option is repeated, the last value wins.
    const std::string v = argv[++i];
    if (opt == "--script")
      a.script = v;
    else if (opt == "--locale")
      a.locale = v;
    else if (opt == "--language")
      a.language = v;
    else if (opt == "--platform")
      a.platformName = v;
    else if (opt == "--prefs")
      a.prefs = v;
    else if (opt == "--assets")
      a.assets = v;
    else if (opt == "--scene")
      a.scene = v;
    else if (opt == "--seed") {
      // The limit is the largest 32-bit value, so the cast below loses nothing.
      const auto n = replay::wholeNumber(v, 0xffffffffull);
      if (!n) {
        std::fprintf(stderr, "velmora-replay: --seed takes a whole number\n");
        return 2;
      }
      a.seeded = true;
      a.seed = static_cast<std::uint32_t>(*n);
    } else if (opt == "--window") {
      const auto size = replay::windowSize(v);
      if (!size) {
        std::fprintf(stderr, "velmora-replay: --window takes WxH in device pixels, e.g. 960x640\n");
        return 2;
      }
      a.width = size->width;
      a.height = size->height;
    } else {
      std::fprintf(stderr, "velmora-replay: unknown option %s\n%s", opt.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

// A name not listed here is returned unchanged.
std::string platformOf(const std::string& name) {
  if (name == "Android") return "android";
  if (name == "iPhone OS") return "ios";
  if (name == "Win") return "win32";
  if (name == "Mac OS X") return "macos";
  if (name == "Linux") return "linux";
  return name;
}

// Starts from the info the platform reports and replaces only what was asked for, so it must run
// after platform::init; main calls it before the scenes are registered or launched, so that they
// start with the replaced values.
void applySystemOptions(const Args& a) {
  auto info = platform::system::info();
  if (!a.platformName.empty()) {
    info.platformName = a.platformName;
    info.platform = platformOf(a.platformName);
  }
  if (!a.locale.empty()) {
    info.localeIdentifier = a.locale;
    // "pt_BR" gives "pt"; without an underscore the whole locale is the language. An explicit
    // --language takes precedence.
    if (a.language.empty()) info.localeLanguage = a.locale.substr(0, a.locale.find('_'));
  }
  if (!a.language.empty()) info.localeLanguage = a.language;
  platform::system::setInfo(info);
  if (a.seeded) {
    // Every draw comes from this sequence, whatever the game seeds from the clock.
    auto engine = std::make_shared<std::mt19937>(a.seed);
    // The lambda shares ownership of the engine, which thus outlives this function. Asking for 32
    // bits makes each number, from 0 up to 1, use exactly one draw of the engine.
    platform::random::setSource([engine] { return std::generate_canonical<double, 32>(*engine); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (const int code = parseArgs(argc, argv, a)) return code < 0 ? 0 : code;

  std::vector<std::string> errors;
  std::vector<replay::Command> commands;
  if (a.script.empty()) {
    commands = replay::parseScript(std::cin, errors);
  } else {
    std::error_code error;
    // The error_code form does not throw. A missing or unreadable path is let through the checks
    // below and reported when opening it fails.
    const auto type = std::filesystem::status(a.script, error).type();
    if (type == std::filesystem::file_type::directory) {
      std::fprintf(stderr, "velmora-replay: %s is a folder, not a script\n", a.script.c_str());
      return 2;
    }
    // Opening a pipe waits for a writer, perhaps for ever; a stream comes on standard input.
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::none) {
      std::fprintf(stderr, "velmora-replay: %s is not a plain file; give a stream on standard input\n",
                   a.script.c_str());
      return 2;
    }
    std::ifstream in(a.script);
    if (!in) {
      std::fprintf(stderr, "velmora-replay: cannot read %s\n", a.script.c_str());
      return 2;
    }
    commands = replay::parseScript(in, errors);
  }
  // All script errors are listed at once, and nothing of the game has started by then.
  for (const auto& e : errors) std::fprintf(stderr, "velmora-replay: %s\n", e.c_str());
  if (!errors.empty()) return 2;

  std::filesystem::path prefs = a.prefs;
  // Set only for a folder chosen here, so that one given with --prefs is never deleted.
  bool scratchPrefs = false;
  if (prefs.empty()) {
    // A fresh settings folder, so that a replay starts from the first launch every time.
    prefs =
        std::filesystem::temp_directory_path() / ("velmora-replay-" + std::to_string(std::random_device{}()));
    scratchPrefs = true;
  }
  std::error_code ec;
  std::filesystem::create_directories(prefs, ec);

  try {
    platform::init(velmora::drive::headless(velmora::platformOptions(), prefs, a.assets, a.width, a.height));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-replay: %s\n", e.what());
    return 1;
  }
  applySystemOptions(a);

  velmora::registerScenes();
  registerParticleDemo();

  int status = 0;
  try {
    // A named scene skips the game's launch, so the scene view has to be put on the stage here.
    if (!a.scene.empty()) {
      if (!platform::scenes::isRegistered(a.scene)) {
        std::fprintf(stderr, "velmora-replay: no scene \"%s\"\n", a.scene.c_str());
        platform::shutdown();
        return 2;
      }
      platform::stage().insert(platform::scenes::view());
      platform::scenes::gotoScene(a.scene, platform::scenes::Effect::none);
    } else {
      velmora::launch();
    }

    for (const auto& c : commands) {
      // Asked before each command, so the line named is that of the first command not carried out.
      // An app that ends early does not change the exit status.
      if (platform::system::exitRequested()) {
        std::fprintf(stderr, "velmora-replay: the app ended before line %d\n", c.line);
        break;
      }
      switch (c.kind) {
        case replay::Command::Kind::touch: platform::driver::touch(c.touchPhase, c.x, c.y); break;
        case replay::Command::Kind::key: platform::driver::key(c.keyName, c.keyPhase); break;
        case replay::Command::Kind::wait:
          // The exit request is tested before each frame: if the app asks to end during the third
          // frame of a wait of 10, the other seven are not run.
          for (int i = 0; i < c.frames && !platform::system::exitRequested(); ++i) platform::stepFrame();
          break;
        case replay::Command::Kind::screenshot:
          if (!platform::driver::screenshot(c.file)) {
            std::fprintf(stderr, "velmora-replay: line %d: cannot write %s\n", c.line, c.file.c_str());
            // A failed screenshot or dump is remembered for the exit code, but the script goes on.
            status = 1;
          }
          break;
        case replay::Command::Kind::dump:
          if (!platform::files::writeFile(c.file, platform::driver::dumpTree())) {
            std::fprintf(stderr, "velmora-replay: line %d: cannot write %s\n", c.line, c.file.c_str());
            status = 1;
          }
          break;
      }
    }
  } catch (const std::exception& e) {
    // A file that cannot be read has been named already.
    const auto* load = dynamic_cast<const platform::LoadError*>(&e);
    // Any other exception leaves load null and is printed here. Either way the script stops with
    // status 1, while the shutdown and clean-up below still run.
    if (!load || !load->named()) std::fprintf(stderr, "velmora-replay: %s\n", e.what());
    status = 1;
  }
  platform::shutdown();
  // Comes after the shutdown, as the platform was started with this folder for its settings. A
  // failed removal goes into ec and leaves the status as it is.
  if (scratchPrefs) std::filesystem::remove_all(prefs, ec);
  return status;
}
