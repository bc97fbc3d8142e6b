/*
 * Checks the message table as a whole and the lookup made on it. Each English text is also its
 * key, so the list of keys in use serves both as the rows the table must hold and as the expected
 * "en" cells. In the other columns a cell that equals its key counts as untranslated, unless the
 * key and language are listed as rightly the same. The lookup test works through the global
 * language setting, which it changes and puts back.
 */
#include "text/translations.h"

#include <gtest/gtest.h>

#include <set>

#include "buildconfig.h"
#include "services/globals.h"
#include "text/language.h"

namespace {

// Every key a screen looks up: the rating alert, the title screen, the credits screen.
std::vector<std::string> keysInUse() {
  // The strings must match the table's keys byte for byte. A key added to the table must be added
  // here too, or the size comparison fails. The last one is computed because it carries the
  // address set for the build.
  return {"Enjoying Velmora?",
          "Please support us and encourage continued updates by rating it on the app store",
          "Rate This App",
          "Remind Me Later",
          "No, Thanks",
          "Parents",
          "Hold for 3 seconds",
          "Hold to remove notices",
          "Puzzle",
          "Settings",
          "Save",
          "Pieces",
          "Background:",
          "Outline:",
          "On",
          "Off",
          "More apps from Halvenor",
          "More art from Sorelind",
          "Please Rate this App",
          "Visit our website for support or suggestions",
          "Produced by Halvenor",
          "Illustrated by Sorelind",
          text::fullCreditsKey()};
}

// Cells that rightly read as in English: the same word in that language.
const std::set<std::pair<std::string, std::string>> sameAsEnglish = {{"Parents", "fr"}, {"Puzzle", "fr"},
                                                                     {"Puzzle", "it"},  {"Puzzle", "de"},
                                                                     {"Puzzle", "pt"},  {"Puzzle", "pt-PT"}};

TEST(MessageTable, HasEveryColumnInOrder) {
  EXPECT_EQ(text::languageCodes(),
            (std::vector<std::string>{"en", "es", "fr", "it", "ru", "ja", "ko", "zh-Hant", "zh-Hans", "de",
                                      "sv", "nb", "fi", "da", "pt", "pt-PT", "ar", "nl"}));
}

TEST(MessageTable, HoldsEveryKeyInUseWithATextInEveryColumn) {
  const auto& table = text::translations();
  const auto keys = keysInUse();
  // Equal sizes, together with each key being found below, mean the table holds exactly these keys
  // and no others.
  EXPECT_EQ(table.size(), keys.size()) << "a key no screen uses, or a key missing";
  for (const auto& key : keys) {
    const auto entry = table.find(key);
    // ASSERT rather than EXPECT: the lines below dereference the iterator, which must not be
    // end().
    ASSERT_NE(entry, table.end()) << key;
    EXPECT_EQ(entry->second.size(), 18u) << key;
    EXPECT_EQ(entry->second.at("en"), key) << "the English text is the key";
    for (const auto& code : text::languageCodes()) {
      const auto cell = entry->second.find(code);
      ASSERT_NE(cell, entry->second.end()) << key << " / " << code;
      EXPECT_FALSE(cell->second.empty()) << key << " / " << code;
      if (code != "en" && !sameAsEnglish.contains({key, code})) {
        EXPECT_NE(cell->second, key) << key << " / " << code << " is still English";
      }
    }
  }
}

// Keys are case-sensitive: "Rate This App" and "Please Rate this App" are separate rows, and the
// mixed form is neither.
TEST(MessageTable, TwoRateKeysAreTwoEntries) {
  const auto& table = text::translations();
  EXPECT_TRUE(table.contains("Rate This App"));
  EXPECT_TRUE(table.contains("Please Rate this App"));
  EXPECT_FALSE(table.contains("Rate this App"));
}

TEST(MessageTable, FullCreditsLineNamesThePublishedAddressInEveryLanguage) {
  const std::string address = VELMORA_CREDITS_ADDRESS;
  EXPECT_EQ(text::fullCreditsKey(), "Full credits at " + address);
  for (const auto& [code, line] : text::translations().at(text::fullCreditsKey())) {
    EXPECT_NE(line.find(address), std::string::npos) << code;
    // The search begins just past the address, so an '@' within the address itself would not
    // count.
    EXPECT_EQ(line.find('@', line.find(address) + address.size()), std::string::npos) << code;
  }
}

TEST(MessageTable, LooksUpTheChosenLanguage) {
  // The language is global to the process. Only EXPECT is used below, so a failed check still
  // reaches the line that restores it.
  const auto saved = text::language;
  text::language = "fr";
  EXPECT_EQ(text::tr("Settings"), "Réglages");
  text::language = "zh-Hans";
  EXPECT_EQ(text::tr("Settings"), "设定");
  text::language = "ar";
  EXPECT_EQ(text::tr("Save"), "حفظ");
  // No fall-back: an unknown key or column gives nothing.
  EXPECT_EQ(text::tr("Not a key"), "");
  // "pl" is not among the table's columns, so even a known key gives an empty text.
  text::language = "pl";
  EXPECT_EQ(text::tr("Settings"), "");
  text::language = saved;
}

}  // namespace
