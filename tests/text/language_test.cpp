/*
 * Checks how a device's locale becomes one of the language codes the game has texts for.
 * detectLanguage() derives a code from the device info, and verifyTextLang() then corrects the
 * global text::language in place. The first test runs both in that order; the others set the
 * global by hand to check the correction alone. No platform is started, and each case assigns the
 * global before reading it.
 */
#include "text/language.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace {

struct Locale {
  const char* platformName;
  const char* identifier;
  const char* language;
  // The code after both steps, not what detection alone returns.
  const char* chosen;
};

class LanguageChoice : public ::testing::TestWithParam<Locale> {};

TEST_P(LanguageChoice, SettlesOnAnOfferedCode) {
  const auto& c = GetParam();
  // Only the three fields set below vary; the rest keep their defaults.
  platform::system::Info info;
  info.platformName = c.platformName;
  info.localeIdentifier = c.identifier;
  info.localeLanguage = c.language;
  text::language = text::detectLanguage(info);
  text::verifyTextLang();
  EXPECT_EQ(text::language, c.chosen);
}

// For example, "zh_Hant_TW" with "zh" gives zh-Hant because the identifier names the script. On an
// iPhone "zh_CN" names none, so the bare "zh" is left over and ends as "en".
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageChoice,
    ::testing::Values(
        // Android names the script by the region, whatever the locale language says.
        Locale{"Android", "zh_CN", "zh", "zh-Hans"}, Locale{"Android", "zh_TW", "zh", "zh-Hant"},
        Locale{"Android", "zh_CN", "en", "zh-Hans"}, Locale{"Android", "zh_TW", "fr", "zh-Hant"},
        // Elsewhere the identifier is only a hint for a bare "zh".
        Locale{"iPhone OS", "zh_CN", "zh", "en"}, Locale{"iPhone OS", "zh_CN", "en", "en"},
        Locale{"iPhone OS", "zh_Hant_TW", "zh", "zh-Hant"}, Locale{"Android", "zh_Hant_TW", "zh", "zh-Hant"},
        Locale{"Linux", "zh_Hans_CN", "zh", "zh-Hans"}, Locale{"Android", "zh_HK", "zh", "en"},
        Locale{"iPhone OS", "zh_Hant_TW", "en", "en"}, Locale{"iPhone OS", "zh", "zh", "en"},
        Locale{"iPhone OS", "", "zh", "en"},
        // Portuguese in every form.
        Locale{"iPhone OS", "pt_PT", "pt-PT", "pt"}, Locale{"iPhone OS", "pt_BR", "pt-BR", "pt"},
        Locale{"Android", "pt_BR", "pt", "pt"},
        // Only Bokmål is offered.
        Locale{"Android", "nb_NO", "nb", "nb"}, Locale{"Android", "no_NO", "no", "en"},
        Locale{"Android", "nn_NO", "nn", "en"},
        // Codes with a region, unknown codes and nothing at all fall back to English.
        Locale{"iPhone OS", "en_GB", "en-GB", "en"}, Locale{"iPhone OS", "es_MX", "es-MX", "en"},
        Locale{"Android", "pl_PL", "pl", "en"}, Locale{"Android", "", "", "en"},
        Locale{"Android", "xx_XX", "zh-Hans", "zh-Hans"}));

// An offered code must pass through unchanged; one missing from the accepted set would turn into
// another language here.
TEST(VerifyTextLang, KeepsEveryOfferedCode) {
  for (const char* code : {"fr", "it", "de", "es", "pt", "zh-Hans", "zh-Hant", "ja", "ko", "sv", "da", "nl",
                           "nb", "fi", "ru", "ar", "en"}) {
    text::language = code;
    text::verifyTextLang();
    EXPECT_EQ(text::language, code);
  }
}

TEST(VerifyTextLang, NeverLeavesTheUnchosenColumn) {
  // Set without detection, so this shows that the correction itself maps both forms to "pt" rather
  // than falling back to English.
  for (const char* code : {"pt-PT", "pt-BR"}) {
    text::language = code;
    text::verifyTextLang();
    EXPECT_EQ(text::language, "pt") << code;
  }
}

}  // namespace
