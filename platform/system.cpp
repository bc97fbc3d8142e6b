/*
 * Answers the game's questions about its host and keeps what it asks of that host in variables at
 * file scope. Store popups and review requests are just recorded, and an exit request raises a
 * flag for the caller to poll; addresses are recorded too, and opened when systemInit was told to.
 * The random half draws from one generator, or from a scripted source while one is set. systemInit
 * puts this state back to its starting values, so a language, source or seed of the caller's own
 * has to be set after it.
 */
#include "platform/system.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

#include "platform/internal.h"

namespace platform::system {

namespace {
Info info_;
std::string textLanguage_;
std::vector<std::string> urls_, popups_;
// A desktop platform is running: an address opens in the browser.
bool opensURLs_ = false;
int reviews_ = 0;
bool exit_ = false;
bool diagnostics_ = true;
// SDL's own log function and its data, null until setDiagnosticOutput first runs. They outlast a
// shutdown, since asking SDL again while silenced would hand back silentLog.
SDL_LogOutputFunction sdlLog_ = nullptr;
void* sdlLogData_ = nullptr;

void silentLog(void*, int, SDL_LogPriority, const char*) {}

// Starts from Linux and English and overwrites what SDL can name, so a platform outside the table
// reports as Linux.
Info desktopInfo() {
  Info info;
  const std::string sdlName = SDL_GetPlatform();
  struct Names {
    const char* sdl;
    const char* name;
    const char* id;
  };
  static constexpr Names table[] = {{"Android", "Android", "android"},
                                    {"iOS", "iPhone OS", "ios"},
                                    {"Windows", "Win", "win32"},
                                    {"Mac OS X", "Mac OS X", "macos"}};
  info.platformName = "Linux";
  info.platform = "linux";
  for (const auto& row : table) {
    if (sdlName == row.sdl) {
      info.platformName = row.name;
      info.platform = row.id;
    }
  }
  utsname names{};
  if (::uname(&names) == 0) info.platformVersion = names.release;

  info.localeIdentifier = "en_US";
  info.localeLanguage = "en";
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // "C" and "POSIX" name no language; they keep the English default.
    const std::string language = locales[0].language ? locales[0].language : "";
    const bool named =
        language.size() >= 2 && language.size() <= 3 &&
        std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (named) {
      const std::string country = locales[0].country ? locales[0].country : "";
      info.localeLanguage = language;
      info.localeIdentifier = mobileLocaleIdentifier(language, country);
    }
    // The list is the caller's to free; language and country were copied into strings before this.
    SDL_free(locales);
  }
  return info;
}
}  // namespace

const Info& info() {
  return info_;
}
void setInfo(Info info) {
  info_ = std::move(info);
}

void setTextLanguage(std::string code) {
  textLanguage_ = std::move(code);
}

const std::string& textLanguage() {
  return textLanguage_;
}

// ("pt", "BR") gives "pt_BR", ("zh", "TW") gives "zh_Hant_TW", and an empty country leaves the
// language alone.
std::string mobileLocaleIdentifier(const std::string& language, const std::string& country) {
  if (language == "zh") {
    // Phones name the script of Chinese; the region alone does not tell it.
    if (country == "CN" || country == "SG") return "zh_Hans_" + country;
    if (country == "TW" || country == "HK" || country == "MO") return "zh_Hant_" + country;
  }
  return country.empty() ? language : language + "_" + country;
}

void openURL(const std::string& url) {
  urls_.push_back(url);
  // Headless runs (tests, the replay tool) record the address and open nothing.
  if (!opensURLs_) return;
  SDL_OpenURL(url.c_str());
}
const std::vector<std::string>& openedURLs() {
  return urls_;
}
void requestReview() {
  ++reviews_;
}
int reviewRequests() {
  return reviews_;
}
void showStorePopup(const std::string& productNumber) {
  popups_.push_back(productNumber);
}
const std::vector<std::string>& storePopups() {
  return popups_;
}
void setStatusBarHidden(bool) {}
// If SDL has no log function to give back later, nothing is switched and diagnosticOutput() keeps
// its earlier answer.
void setDiagnosticOutput(bool on) {
  if (!sdlLog_) SDL_LogGetOutputFunction(&sdlLog_, &sdlLogData_);
  if (!sdlLog_) return;
  if (on) {
    SDL_LogSetOutputFunction(sdlLog_, sdlLogData_);
  } else {
    SDL_LogSetOutputFunction(silentLog, nullptr);
  }
  diagnostics_ = on;
}
bool diagnosticOutput() {
  return diagnostics_;
}
// Returns at once; the flag stays up until the next systemInit, and clearRecords leaves it alone.
void exitApp() {
  exit_ = true;
}
bool exitRequested() {
  return exit_;
}
void clearRecords() {
  urls_.clear();
  popups_.clear();
  reviews_ = 0;
}

}  // namespace platform::system

namespace platform::random {

namespace {
std::mt19937 generator_;
std::function<double()> source_;
std::uint64_t draws_ = 0;
}  // namespace

void seed(std::uint32_t value) {
  generator_.seed(value);
}

// Counts one draw per call, scripted or not, though the generator is stepped twice. The negated
// test below sends NaN to 0 along with negative values.
double real() {
  ++draws_;
  if (source_) {
    const double value = source_();
    // A scripted source may hand back 1; keep the half-open range.
    if (!(value >= 0)) return 0;
    return value < 1 ? value : std::nextafter(1.0, 0.0);
  }
  // 53 random bits: always strictly below 1.
  const double high = static_cast<double>(generator_() >> 5);
  // 27 high bits and 26 low ones make a whole number below 2^53, which the division brings under
  // 1. Separate statements fix the order of the two steps, and so the sequence a seed gives.
  const double low = static_cast<double>(generator_() >> 6);
  return (high * 67108864.0 + low) / 9007199254740992.0;
}

int integer(int a, int b) {
  if (b < a) std::swap(a, b);
  const double span = static_cast<double>(b) - static_cast<double>(a) + 1;
  const auto offset = static_cast<long long>(std::floor(real() * span));
  const long long value = static_cast<long long>(a) + offset;
  return static_cast<int>(value > b ? b : value);
}

void setSource(std::function<double()> source) {
  source_ = std::move(source);
}
std::uint64_t drawCount() {
  return draws_;
}
std::uint32_t clockSeconds() {
  return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace platform::random

namespace platform::detail {

void systemInit(bool opensURLs) {
  platform::system::opensURLs_ = opensURLs;
  platform::system::info_ = platform::system::desktopInfo();
  platform::system::textLanguage_.clear();
  platform::system::clearRecords();
  platform::system::exit_ = false;
  platform::system::setDiagnosticOutput(true);
  platform::random::source_ = nullptr;
  platform::random::draws_ = 0;
  // The seed has one-second resolution, so two starts within the same second draw the same
  // sequence.
  platform::random::seed(platform::random::clockSeconds());
}

void systemShutdown() {
  platform::system::opensURLs_ = false;
  // Lets go of whatever the scripted source captured; info and the records stay readable until the
  // next start.
  platform::random::source_ = nullptr;
}

}  // namespace platform::detail
