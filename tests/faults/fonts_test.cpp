// A device that lacks the fonts of a language: the game's texts fall back to whatever font
// there is, or draw nothing when there is none, and the game plays on. Built twice: with
// only a Latin font installed, and with no font at all. Fontconfig reads its configuration
// once per process, so each build sets it up before anything starts.

#include "platform/fonts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/render.h"
#include "platform/system.h"
#include "services/globals.h"
#include "tests/support/game.h"
#include "text/language.h"
#include "tools/drive/drive.h"

// Each build names its cases after its fault, so that both sit side by side in one test run.
#ifdef VELMORA_FONT_DIR
#define FONTS_FIXTURE OnlyALatinFont
#define FONTS_GAME OnlyALatinFontGame
#else
#define VELMORA_FONT_DIR ""
#define FONTS_FIXTURE NoFontAtAll
#define FONTS_GAME NoFontAtAllGame
#endif

// The font file the platform picks for a text ("" for none).
namespace {

namespace fs = std::filesystem;
namespace drive = velmora::drive;
namespace driver = platform::driver;

const fs::path& scratch() {
  static const velmora::testing::ScratchDir dir{"fonts"};
  return dir.path();
}

// A fontconfig setup that knows one folder of fonts, or none.
const bool configured = [] {
  const fs::path conf = scratch() / "fonts.conf";
  std::ofstream out(conf);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  if (std::string(VELMORA_FONT_DIR).size() > 0) out << "  <dir>" << VELMORA_FONT_DIR << "</dir>\n";
  out << "  <cachedir>" << (scratch() / "cache").string() << "</cachedir>\n</fontconfig>\n";
  out.close();
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return true;
}();

class FONTS_FIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(configured);
    platform::init(velmora::testing::gameOptions(prefs_.path()));
  }
  void TearDown() override { platform::shutdown(); }
  // Draws the frame as a screenshot does; false when nothing could be written.
  bool draw(const std::string& name) { return driver::screenshot(prefs_ / (name + ".png")); }

  velmora::testing::ScratchDir prefs_{"fonts-prefs"};
};

struct Locale {
  const char* identifier;
  const char* language;
  const char* chosen;  // the game's language code
};

class FONTS_GAME : public FONTS_FIXTURE, public ::testing::WithParamInterface<Locale> {};

TEST_P(FONTS_GAME, TitleAndCreditsDrawWithoutTheirFonts) {
  const Locale& c = GetParam();
  auto info = platform::system::info();
  info.localeIdentifier = c.identifier;
  info.localeLanguage = c.language;
  platform::system::setInfo(info);
  velmora::switchscene = false;
  velmora::registerScenes();
  velmora::launch();
  EXPECT_EQ(text::language, c.chosen);
  ASSERT_TRUE(drive::waitForTitle());
  ASSERT_TRUE(draw("title"));

  // The parents gate, held for the 101 frames it asks for, opens the credits screen.
  driver::touch(platform::TouchPhase::began, 407, 278);
  driver::stepFrames(105);
  driver::touch(platform::TouchPhase::ended, 407, 278);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("credits2"); }, 120));
  ASSERT_TRUE(draw("credits"));
  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("title"); }, 120));

  // The leave-the-app alert is text drawn by the platform itself.
  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  ASSERT_TRUE(platform::alert::isShowing());
  ASSERT_TRUE(draw("leave"));
  platform::alert::press(1);
  driver::stepFrames(2);
  EXPECT_FALSE(platform::system::exitRequested());
  EXPECT_FALSE(platform::alert::isShowing());
}

INSTANTIATE_TEST_SUITE_P(Faults, FONTS_GAME,
                         ::testing::Values(Locale{"en_US", "en", "en"}, Locale{"ru_RU", "ru", "ru"},
                                           Locale{"ar_EG", "ar", "ar"}, Locale{"ja_JP", "ja", "ja"},
                                           Locale{"ko_KR", "ko", "ko"},
                                           Locale{"zh_Hant_TW", "zh", "zh-Hant"}),
                         [](const auto& p) {
                           std::string name = p.param.identifier;
                           for (auto& ch : name) ch = ch == '_' ? 'x' : ch;
                           return name;
                         });

// The fault is real: whatever the text, the only candidate is the one folder, or nothing.
TEST_F(FONTS_FIXTURE, OnlyTheInstalledFontsAreFound) {
  const std::string folder = VELMORA_FONT_DIR;
  for (const char* text : {"Puzzle", "\xE3\x83\x91\xE3\x82\xBA\xE3\x83\xAB", "\xD8\xA7\xD9\x84"}) {
    const std::string file = platform::detail::fonts::fileFor("PrintBold", text);
    if (folder.empty()) {
      EXPECT_EQ(file, "") << text;
    } else {
      EXPECT_EQ(file.rfind(folder, 0), 0u) << text << " -> " << file;
    }
  }
}

// Texts in scripts no installed font covers, alone and beside covered ones, right to left too.
TEST_F(FONTS_FIXTURE, TextInAnyScriptMeasuresAndDraws) {
  const char* texts[] = {
      "\xF0\x91\xBC\x84\xF0\x91\xBC\x85\xF0\x91\xBC\x86",          // Kawi
      "Puzzle \xF0\x9E\x93\x90\xF0\x9E\x93\x91 12",                // Latin, Nag Mundari, digits
      "\xD8\xA7\xD9\x84\xD9\x84\xD8\xBA\xD8\xB2 24 \xE3\x83\x91",  // Arabic, digits, kana
      "\xED\x8D\xBC\xEC\xA6\x90 \xE6\x8B\xBC\xE5\x9C\x96",         // Hangul, Han
      "\xE2\x80\x8F\xE2\x80\x8F",                                  // marks only
      "\xFF\xFE broken \xC3",                                      // not UTF-8 at all
  };
  for (const char* text : texts) {
    auto label = platform::newText(nullptr, text, 240, 160, "PrintBold", 18);
    EXPECT_TRUE(std::isfinite(label->width()) && label->width() >= 0) << text;
    EXPECT_TRUE(std::isfinite(label->height()) && label->height() > 0) << text;
    ASSERT_TRUE(draw("text")) << text;
    label->removeSelf();
  }
}

}  // namespace
