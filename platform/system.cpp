#include "platform/system.h"

#include "platform/internal.h"

namespace platform::system {
namespace {
Info info_;
std::vector<std::string> urls_, popups_;
int reviews_ = 0;
bool exit_ = false;
}  // namespace
const Info& info() { return info_; }
void setInfo(Info info) { info_ = std::move(info); }
std::string mobileLocaleIdentifier(const std::string& language, const std::string& country) {
  return country.empty() ? language : language + "_" + country;
}
void openURL(const std::string& url) { urls_.push_back(url); }
const std::vector<std::string>& openedURLs() { return urls_; }
void requestReview() { ++reviews_; }
int reviewRequests() { return reviews_; }
void showStorePopup(const std::string& productNumber) { popups_.push_back(productNumber); }
const std::vector<std::string>& storePopups() { return popups_; }
void setStatusBarHidden(bool) {}
void exitApp() { exit_ = true; }
bool exitRequested() { return exit_; }
void clearRecords() {
  urls_.clear();
  popups_.clear();
  reviews_ = 0;
}
}  // namespace platform::system

namespace platform::random {
namespace {
std::uint64_t draws_ = 0;
}
void seed(std::uint32_t) {}
int integer(int a, int) {
  ++draws_;
  return a;
}
double real() {
  ++draws_;
  return 0;
}
void setSource(std::function<double()>) {}
std::uint64_t drawCount() { return draws_; }
std::uint32_t clockSeconds() { return 0; }
}  // namespace platform::random

namespace platform::detail {
void systemInit() {}
void systemShutdown() {}
}  // namespace platform::detail
