// velmora-replay: plays a script against the real game on the offscreen target.

#include <cstdio>
#include <cstdlib>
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
#include "tools/replay/script.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora-replay [--script FILE] [--locale ID] [--language CODE] [--platform NAME]\n"
    "                      [--seed N] [--prefs DIR] [--window WxH] [--assets DIR] [--scene NAME]\n"
    "Reads the script from FILE, or from standard input without --script.\n";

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

bool parseWindow(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  const long lw = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + x) return false;
  const long lh = std::strtol(s.c_str() + x + 1, &end, 10);
  if (*end != '\0' || lw < 1 || lh < 1 || lw > 16384 || lh > 16384) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

// 0 on success, else the exit code.
int parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return -1;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "velmora-replay: %s needs a value\n%s", opt.c_str(), kUsage);
      return 2;
    }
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
      char* end = nullptr;
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n > 0xffffffffull) {
        std::fprintf(stderr, "velmora-replay: --seed takes a whole number\n");
        return 2;
      }
      a.seeded = true;
      a.seed = static_cast<std::uint32_t>(n);
    } else if (opt == "--window") {
      if (!parseWindow(v, a.width, a.height)) {
        std::fprintf(stderr, "velmora-replay: --window takes WxH in device pixels, e.g. 960x640\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "velmora-replay: unknown option %s\n%s", opt.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

std::string platformOf(const std::string& name) {
  if (name == "Android") return "android";
  if (name == "iPhone OS") return "ios";
  if (name == "Win") return "win32";
  if (name == "Mac OS X") return "macos";
  if (name == "Linux") return "linux";
  return name;
}

void applySystemOptions(const Args& a) {
  auto info = platform::system::info();
  if (!a.platformName.empty()) {
    info.platformName = a.platformName;
    info.platform = platformOf(a.platformName);
  }
  if (!a.locale.empty()) {
    info.localeIdentifier = a.locale;
    if (a.language.empty()) info.localeLanguage = a.locale.substr(0, a.locale.find('_'));
  }
  if (!a.language.empty()) info.localeLanguage = a.language;
  platform::system::setInfo(info);
  if (a.seeded) {
    // Every draw comes from this sequence, whatever the game seeds from the clock.
    auto engine = std::make_shared<std::mt19937>(a.seed);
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
    if (std::filesystem::is_directory(a.script, error)) {
      std::fprintf(stderr, "velmora-replay: %s is a folder, not a script\n", a.script.c_str());
      return 2;
    }
    std::ifstream in(a.script);
    if (!in) {
      std::fprintf(stderr, "velmora-replay: cannot read %s\n", a.script.c_str());
      return 2;
    }
    commands = replay::parseScript(in, errors);
  }
  for (const auto& e : errors) std::fprintf(stderr, "velmora-replay: %s\n", e.c_str());
  if (!errors.empty()) return 2;

  std::filesystem::path prefs = a.prefs;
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
      if (platform::system::exitRequested()) {
        std::fprintf(stderr, "velmora-replay: the app ended before line %d\n", c.line);
        break;
      }
      switch (c.kind) {
        case replay::Command::Kind::touch: platform::driver::touch(c.touchPhase, c.x, c.y); break;
        case replay::Command::Kind::key: platform::driver::key(c.keyName, c.keyPhase); break;
        case replay::Command::Kind::wait:
          for (int i = 0; i < c.frames && !platform::system::exitRequested(); ++i) platform::stepFrame();
          break;
        case replay::Command::Kind::screenshot:
          if (!platform::driver::screenshot(c.file)) {
            std::fprintf(stderr, "velmora-replay: line %d: cannot write %s\n", c.line, c.file.c_str());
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
    std::fprintf(stderr, "velmora-replay: %s\n", e.what());
    status = 1;
  }
  platform::shutdown();
  if (scratchPrefs) std::filesystem::remove_all(prefs, ec);
  return status;
}
