/*
 * Keeps the store target as global switches and builds the addresses of the links out of the app
 * from them. setStoreTarget writes the switches, storeTarget reads them back, and reviewPage,
 * makersApps and sisterProduct ask storeTarget at each call, so a changed switch shows in the next
 * address. Settings used as path or query values pass through encode, while whole addresses and
 * site prefixes go in as they are. A link that a target lacks is nullopt, which open answers with
 * false.
 */
#include "services/links.h"

#include <cstdio>

#include "buildconfig.h"
#include "platform/system.h"
#include "services/globals.h"

namespace velmora {

// The match is exact, case included: "nook" gives a target, "Nook" gives nullopt.
std::optional<StoreTarget> parseStoreTarget(std::string_view name) {
  if (name == "google") return StoreTarget::google;
  if (name == "apple") return StoreTarget::apple;
  if (name == "amazon") return StoreTarget::amazon;
  if (name == "samsung") return StoreTarget::samsung;
  if (name == "nook") return StoreTarget::nook;
  if (name == "windows") return StoreTarget::windows;
  if (name == "none") return StoreTarget::none;
  return std::nullopt;
}

StoreTarget buildStoreTarget() {
  // CMake accepts only the seven names.
  return parseStoreTarget(VELMORA_STORE_TARGET).value_or(StoreTarget::google);
}

// Assigns every switch, so the one that was on goes off without a separate reset.
void setStoreTarget(StoreTarget target) {
  googleapp = target == StoreTarget::google;
  appleapp = target == StoreTarget::apple;
  amazonapp = target == StoreTarget::amazon;
  samsungapp = target == StoreTarget::samsung;
  nookapp = target == StoreTarget::nook;
  windowsapp = target == StoreTarget::windows;
  otherapp = target == StoreTarget::none;
}

// The first switch found on wins, in this order. otherapp is not read: none is the answer whenever
// the six above are off.
StoreTarget storeTarget() {
  if (googleapp) return StoreTarget::google;
  if (appleapp) return StoreTarget::apple;
  if (amazonapp) return StoreTarget::amazon;
  if (samsungapp) return StoreTarget::samsung;
  if (nookapp) return StoreTarget::nook;
  if (windowsapp) return StoreTarget::windows;
  return StoreTarget::none;
}

// Overwrites switches set earlier, so a run that wants another target must call setStoreTarget
// after this.
void setUpStoreTarget() {
  setStoreTarget(buildStoreTarget());
  textfactor = 5;
}

}  // namespace velmora

namespace velmora::links {

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes. "%"
// is escaped too, so encoding a value twice turns %20 into %2520.
std::string encode(std::string_view value) {
  std::string out;
  // Unsigned matters: where char is signed, the byte C3 would reach snprintf as a negative int and
  // print as FFFFFFC3.
  for (const unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      // Room for "%", two hex digits and the terminating null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> reviewPage() {
  switch (storeTarget()) {
    case StoreTarget::google: return "market://details?id=" + encode(VELMORA_PACKAGE_ID);
    case StoreTarget::samsung: return "samsungapps://ProductDetail/" + encode(VELMORA_PACKAGE_ID);
    case StoreTarget::windows: return "zune:reviewapp?appid=app" + encode(VELMORA_WINDOWS_STORE_ID);
    case StoreTarget::amazon:
      return std::string(VELMORA_AMAZON_SITE) + "/gp/mas/dl/android?p=" + encode(VELMORA_PACKAGE_ID);
    case StoreTarget::apple: return std::string(VELMORA_APPLE_REVIEW_LINK);
    case StoreTarget::nook:
    case StoreTarget::none: break;
  }
  return std::nullopt;
}

std::optional<std::string> makersApps() {
  switch (storeTarget()) {
    case StoreTarget::google: return "market://search?q=pub:" + encode(VELMORA_PUBLISHER);
    case StoreTarget::samsung: return "samsungapps://SellerDetail/" + encode(VELMORA_SAMSUNG_SELLER_ID);
    case StoreTarget::windows: return "zune:search?keyword=" + encode(VELMORA_COMPANY) + "&contenttype=app";
    case StoreTarget::amazon:
      return std::string(VELMORA_AMAZON_SITE) +
             "/s/ref=bl_sr_mobile-apps?_encoding=UTF8&field-brandtextbin=" + encode(VELMORA_COMPANY) +
             "&node=" + encode(VELMORA_AMAZON_NODE);
    case StoreTarget::apple: return std::string(VELMORA_APPLE_APPS_LINK);
    case StoreTarget::nook:
    case StoreTarget::none: break;
  }
  return std::nullopt;
}

std::optional<std::string> sisterProduct() {
  if (storeTarget() != StoreTarget::google) return std::nullopt;
  return "market://details?id=" + encode(VELMORA_SISTER_PACKAGE_ID);
}

std::string illustratorSite() {
  return VELMORA_ILLUSTRATOR_SITE;
}

std::string makersSite() {
  return VELMORA_MAKER_SITE;
}

const std::array<std::string, 6>& nookProducts() {
  static const std::array<std::string, 6> products = {VELMORA_NOOK_PRODUCTS};
  return products;
}

// True means only that the address was handed over, not that a page opened.
bool open(const std::optional<std::string>& address) {
  if (!address) return false;
  platform::system::openURL(*address);
  return true;
}

}  // namespace velmora::links
