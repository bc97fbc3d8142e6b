/*
 * Checks how the platform turns a font name and a text into a font face, and how large the
 * resulting text objects measure. The face tests call fonts::fileFor and fonts::faceFor directly;
 * where a locale or a text language matters, it is set through platform::system before the lookup.
 * The size tests build objects with newText and mostly compare one measured width with another, so
 * they do not hang on exact glyph metrics. The drawing tests take a screenshot to get a frame, and
 * the last one keeps using a text after the platform has shut down.
 */
#include "platform/content.h"
#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/render.h"
#include "platform/system.h"
#include "tests/support/platform.h"

namespace {

using PlatformTest = testing_platform::PlatformTest2x;

class TextTest : public PlatformTest {};

// fileContains is searched for anywhere in the returned path, so the table does not depend on the
// directory the fonts are installed in.
struct FontCase {
  const char* font;
  const char* text;
  const char* fileContains;
};

class FontChoiceTest : public TextTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontChoiceTest, NamesAndScriptsMapToInstalledFonts) {
  const auto file = platform::detail::fonts::fileFor(GetParam().font, GetParam().text);
  EXPECT_NE(file.find(GetParam().fileContains), std::string::npos) << file;
}

// The script of the text counts as well as the name: PrintBold gives ComicNeue-Bold for Latin,
// PTS75F for Cyrillic and NotoSansCJK for Han. The last row asks only that an unknown family still
// yields some path, hence the bare slash. Cases are named by index because test names must be
// plain ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FontChoiceTest,
    ::testing::Values(FontCase{"PrintBold", "Puzzle", "ComicNeue-Bold"},
                      FontCase{"CoolveticaRg-Regular", "Settings", "Quicksand-Bold"},
                      FontCase{"system", "Exit App", "PTN57F"}, FontCase{"PrintBold", "Настройки", "PTS75F"},
                      FontCase{"CoolveticaRg-Regular", "الإعدادات", "NotoNaskhArabicUI-Bold"},
                      FontCase{"PrintBold", "设置", "NotoSansCJK"},
                      FontCase{"PrintBold", "設定", "NotoSansCJK"},
                      FontCase{"CoolveticaRg-Regular", "パズル", "NotoSansCJK"},
                      FontCase{"CoolveticaRg-Regular", "퍼즐", "NotoSansCJK"},
                      FontCase{"NoSuchFamily", "Hello", "/"}),
    [](const ::testing::TestParamInfo<FontCase>& param) { return "case" + std::to_string(param.index); });

struct HanCase {
  const char* localeIdentifier;
  const char* hanOnly;     // a word of that language in Han characters alone
  const char* sameFaceAs;  // a word of that language whose letters name its script
};

class HanFaceTest : public TextTest, public ::testing::WithParamInterface<HanCase> {};

TEST_P(HanFaceTest, HanOnlyWordsTakeTheFaceOfTheirLanguage) {
  auto info = platform::system::info();
  info.localeIdentifier = GetParam().localeIdentifier;
  // info is a copy, so the changed locale counts only once it is handed back, and that must come
  // before the lookups below.
  platform::system::setInfo(info);
  namespace fonts = platform::detail::fonts;
  // Japanese and Korean share Han characters with Chinese, so a Han word does not name its
  // language. The second word holds kana or hangul, which does, and its face serves as the
  // reference.
  EXPECT_EQ(fonts::faceFor("PrintBold", GetParam().hanOnly),
            fonts::faceFor("PrintBold", GetParam().sameFaceAs));
}

INSTANTIATE_TEST_SUITE_P(Locales, HanFaceTest,
                         ::testing::Values(HanCase{"ja_JP", "設定", "パズル"},
                                           HanCase{"ja_JP", "3秒間長押し", "ピース"},
                                           HanCase{"ko_KR", "設定", "퍼즐"}));

TEST_F(TextTest, ChineseFaceFollowsTheScriptOfTheLocale) {
  namespace fonts = platform::detail::fonts;
  auto info = platform::system::info();
  info.localeIdentifier = "zh_Hans_CN";
  platform::system::setInfo(info);
  const auto simplified = fonts::faceFor("PrintBold", "设置");
  info.localeIdentifier = "zh_Hant_TW";
  platform::system::setInfo(info);
  // Asks only that the two locales lead to different faces, not which face either one gets.
  EXPECT_NE(fonts::faceFor("PrintBold", "設定"), simplified);
}

struct HanLanguageCase {
  const char* localeIdentifier;
  const char* textLanguage;
  const char* localeOfThatLanguage;
};

class HanLanguageTest : public TextTest, public ::testing::WithParamInterface<HanLanguageCase> {};

TEST_P(HanLanguageTest, TheLanguageOfTheTextsChoosesTheHanFaceOverTheLocale) {
  namespace fonts = platform::detail::fonts;
  auto info = platform::system::info();
  info.localeIdentifier = GetParam().localeOfThatLanguage;
  platform::system::setInfo(info);
  // The reference face is taken under the locale of the wanted language, before a text language is
  // set. Then the locale is switched away, so a match can come only from the text language
  // winning.
  const auto expected = fonts::faceFor("PrintBold", "設定");
  info.localeIdentifier = GetParam().localeIdentifier;
  platform::system::setInfo(info);
  platform::system::setTextLanguage(GetParam().textLanguage);
  EXPECT_EQ(fonts::faceFor("PrintBold", "設定"), expected);
}

// Locales are written with underscores and text languages with hyphens. In the first row a
// Simplified Chinese locale with zh-Hant texts must give the face that zh_Hant_TW gave.
INSTANTIATE_TEST_SUITE_P(Languages, HanLanguageTest,
                         ::testing::Values(HanLanguageCase{"zh_Hans_CN", "zh-Hant", "zh_Hant_TW"},
                                           HanLanguageCase{"zh_Hant_TW", "zh-Hans", "zh_Hans_CN"},
                                           HanLanguageCase{"ja_JP", "zh-Hant", "zh_Hant_TW"},
                                           HanLanguageCase{"zh_Hant_TW", "ja", "ja_JP"},
                                           HanLanguageCase{"en_US", "ko", "ko_KR"}));

// A stand-in is drawn narrower than itself, to the width of the font it stands in for; a face
// drawn for a script the stand-in lacks keeps its own width (a line of two scripts is drawn in
// runs, each by this rule). Measured against the same stand-in under a name that keeps its width.
class StandInWidthTest : public TextTest,
                         public ::testing::WithParamInterface<std::pair<const char*, float>> {
 protected:
  platform::Options options() override {
    auto o = TextTest::options();
    // Names the same bold Quicksand that CoolveticaRg-Regular resolves to for Latin text, so that
    // dividing the two widths leaves the narrowing alone.
    o.fontAliases["Quicksand at its width"] = {.family = "Quicksand", .bold = true};
    return o;
  }
};

TEST_P(StandInWidthTest, OnlyTheStandInItselfIsNarrowed) {
  const auto [text, narrowing] = GetParam();
  auto narrow = platform::newText(nullptr, text, 0, 0, "CoolveticaRg-Regular", 24);
  auto wide = platform::newText(nullptr, text, 0, 0, "Quicksand at its width", 24);
  // Stops before the division below if nothing was measured.
  ASSERT_GT(wide->width(), 0);
  EXPECT_NEAR(narrow->width() / wide->width(), narrowing, 0.02f);
}

// With 0.84, a word 100 wide under the alias must come out between 82 and 86 under the narrowed
// name. The Cyrillic, Arabic and East Asian rows expect 1.0 because another face draws them.
INSTANTIATE_TEST_SUITE_P(Scripts, StandInWidthTest,
                         ::testing::Values(std::pair{"Settings", 0.84f}, std::pair{"設定", 1.0f},
                                           std::pair{"퍼즐", 1.0f}, std::pair{"パズル", 1.0f},
                                           std::pair{"الإعدادات", 1.0f}, std::pair{"Настройки", 1.0f}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(TextTest, SizesAreInContentUnitsAtEveryDensity) {
  auto text = platform::newText(nullptr, "Remind Me Later", 240, 160, "CoolveticaRg-Regular", 16);
  const float width2x = text->width(), height2x = text->height();
  // The text has 15 characters, so the upper bound of 240 would need each to be a full 16 units
  // wide. The height must lie between 14.4 and 32.
  EXPECT_GT(width2x, 16 * 4);
  EXPECT_LT(width2x, 16 * 15);
  EXPECT_GT(height2x, 16 * 0.9f);
  EXPECT_LT(height2x, 16 * 2.0f);
  // The first sizes are already held as plain floats, so the platform can be restarted with a
  // smaller window and the same text measured again.
  platform::shutdown();
  auto plain = options();
  plain.windowWidth = 480;
  plain.windowHeight = 320;
  start(plain);
  auto small = platform::newText(nullptr, "Remind Me Later", 240, 160, "CoolveticaRg-Regular", 16);
  EXPECT_NEAR(small->width(), width2x, width2x * 0.06f);
  EXPECT_NEAR(small->height(), height2x, height2x * 0.1f);
}

TEST_F(TextTest, WidthFollowsTheTextAndTheSize) {
  auto text = platform::newText(nullptr, "Pieces", 0, 0, "PrintBold", 20);
  const float before = text->width();
  text->setText("Pieces: 24");
  EXPECT_GT(text->width(), before);
  // Back to the first text before the size changes, so that the doubling from 20 to 40 is the one
  // difference from the width in before.
  text->setText("Pieces");
  text->setSize(40);
  EXPECT_NEAR(text->width(), 2 * before, before * 0.1f);
  text->setText("");
  EXPECT_EQ(text->width(), 0);
}

TEST_F(TextTest, EmbossedTextDrawsALightCopyUnderneath) {
  // Headless frames are drawn when a screenshot asks for one.
  const auto shot = root_ / "shot.png";
  // The returned handle is dropped, yet the text stays on the stage: the second count still
  // includes its quad.
  platform::newText(nullptr, "Puzzle", 100, 100, "PrintBold", 20);
  ASSERT_TRUE(platform::driver::screenshot(shot));
  const auto plain = platform::renderer().quadsThisFrame();
  EXPECT_EQ(plain, 1u);
  platform::newEmbossedText(nullptr, "Puzzle", 100, 200, "PrintBold", 20);
  ASSERT_TRUE(platform::driver::screenshot(shot));
  // One quad for the earlier text and two for the embossed one, its light copy and the text
  // itself, make three.
  EXPECT_EQ(platform::renderer().quadsThisFrame(), plain + 2);
}

TEST_F(TextTest, ArabicWithALatinWordIsOneLineOfBothWidths) {
  auto mixed = platform::newText(nullptr, "هل تستمتع بـ Velmora؟", 0, 0, "CoolveticaRg-Regular", 16);
  // The same sentence without the Latin word, keeping the space and the question mark, so that the
  // two parts add up to the mixed line.
  auto arabic = platform::newText(nullptr, "هل تستمتع بـ ؟", 0, 0, "CoolveticaRg-Regular", 16);
  auto latin = platform::newText(nullptr, "Velmora", 0, 0, "CoolveticaRg-Regular", 16);
  EXPECT_NEAR(mixed->width(), arabic->width() + latin->width(), 2.0f);
  EXPECT_TRUE(platform::driver::screenshot(root_ / "shot.png"));  // and it draws
}

TEST_F(TextTest, TextOutlivesThePlatform) {
  auto text = platform::newText(nullptr, "Save", 0, 0, "PrintBold", 16);
  ASSERT_TRUE(platform::driver::screenshot(root_ / "shot.png"));
  platform::shutdown();
  text->setText("Saved");
  EXPECT_GT(text->width(), 0);
  // Freed while the platform is still down, so destruction is covered as well as setText and
  // width. The restart afterwards leaves a running platform, as the test found it.
  text.reset();
  start(options());
}

}  // namespace
