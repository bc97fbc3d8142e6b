#pragma once

// The choice of language, once per launch, from the device's locale; English is the fall-back.

#include <string>

#include "platform/system.h"

namespace text {

// The language code chosen at start-up ("en", "es", ... "zh-Hans", "ar"); every shown text is
// looked up in it.
extern std::string language;
// Sets `language`, and tells the platform, which draws a text in Han alone in its letter forms.
void setLanguage(std::string code);

// The code the locale gives before it is settled: on Android "zh_CN" and "zh_TW" name the
// script; elsewhere the locale language, with "zh" refined by a script in the identifier.
std::string detectLanguage(const platform::system::Info& info);
// Settles the detected code in `language` into one of the 17 the app offers.
void verifyTextLang();
// The start-up step: detect, settle, and leave the code in `language`.
void chooseLanguage();

}  // namespace text
