#include "startup/rating.h"

#include <charconv>

#include "platform/store.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "text/translations.h"

namespace velmora::rating {
namespace {

const std::string askNever = "10";

// Digits with at most one point, as a whole; nothing else is a number here.
std::optional<double> decimal(const std::string& s) {
  bool digit = false, point = false;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  double value = 0;
  // from_chars ignores the C locale, so a point is always the decimal point.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

void ask() {
  const auto& info = platform::system::info();
  if (info.platform == "ios" && versionNumber(info.platformVersion) >= 10.3) {
    // Written first: the system decides whether the prompt shows, and it is never asked again.
    writeState(askNever);
    platform::system::requestReview();
    return;
  }
  platform::alert::show(
      text::tr("Enjoying Velmora?"),
      text::tr("Please support us and encourage continued updates by rating it on the app store"),
      {text::tr("Rate This App"), text::tr("Remind Me Later"), text::tr("No, Thanks")}, onRatingAlert);
}

}  // namespace

std::optional<std::string> readState() {
  if (auto state = platform::files::readDocument(fileName)) return state;
  // Far longer than any state: text of the user's, which no step changes.
  if (platform::files::documentTooLarge(fileName)) return std::nullopt;
  if (!platform::files::writeDocument(fileName, "0")) return std::nullopt;
  return "0";
}

void writeState(const std::string& state) {
  platform::files::writeDocument(fileName, state);
}

double versionNumber(const std::string& version) {
  return decimal(version.substr(0, 4)).value_or(0);
}

void ratingStep() {
  auto state = readState();
  if (!state) return;
  if (otherapp) state = askNever;
  if (*state == "0") {
    writeState("1");
  } else if (*state == "1") {
    writeState("2");
  } else if (*state == "2") {
    ask();
  }
}

void onRatingAlert(int buttonIndex) {
  switch (buttonIndex) {
    case 1:
      writeState(askNever);
      links::open(links::reviewPage());
      break;
    case 2: writeState("0"); break;
    case 3: writeState(askNever); break;
    default: break;
  }
}

}  // namespace velmora::rating
