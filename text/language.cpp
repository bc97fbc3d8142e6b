/*
 * Turns the device's locale into the language code that text lookups use. chooseLanguage stores
 * the detected code in the global `language`, verifyTextLang narrows that global in place, and
 * setLanguage hands the settled code to the platform.
 */
#include "text/language.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace text {

std::string language = "en";

std::string detectLanguage(const platform::system::Info& info) {
  std::string code = info.localeLanguage;
  if (info.platformName == "Android") {
    if (info.localeIdentifier == "zh_CN") {
      code = "zh-Hans";
    } else if (info.localeIdentifier == "zh_TW") {
      code = "zh-Hant";
    }
  }
  if (code == "zh") {
    // "zh_Hans_CN": the script stands in characters 4 to 7.
    const std::string script = info.localeIdentifier.size() > 3 ? info.localeIdentifier.substr(3, 4) : "";
    if (script == "Hans") {
      code = "zh-Hans";
    } else if (script == "Hant") {
      code = "zh-Hant";
    }
  }
  return code;
}

void verifyTextLang() {
  // Runs before the search, because neither regional code is in the list: "pt-BR" would otherwise
  // end as "en".
  if (language == "pt-PT" || language == "pt-BR") language = "pt";
  static constexpr std::array<std::string_view, 16> offered = {"fr",      "it", "de", "es", "pt", "zh-Hans",
                                                               "zh-Hant", "ja", "ko", "sv", "da", "nl",
                                                               "nb",      "fi", "ru", "ar"};
  // A "zh" left without a recognised script falls back to English here too.
  if (std::find(offered.begin(), offered.end(), language) == offered.end()) language = "en";
}

void setLanguage(std::string code) {
  language = std::move(code);
  platform::system::setTextLanguage(language);
}

void chooseLanguage() {
  language = detectLanguage(platform::system::info());
  verifyTextLang();
  setLanguage(language);
}

}  // namespace text
