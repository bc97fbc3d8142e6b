#pragma once

// The store target of the build, its switches, and the addresses of the links out of the app.
// Every address is made from build settings ("buildconfig.h"); the link functions read the
// switches as they are when called, so every target's links can be exercised.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class StoreTarget { google, apple, amazon, samsung, nook, windows, none };

// "google", "apple", "amazon", "samsung", "nook", "windows" or "none".
std::optional<StoreTarget> parseStoreTarget(std::string_view name);
// The target this build was made for.
StoreTarget buildStoreTarget();
// Turns on the target's switch and every other switch off.
void setStoreTarget(StoreTarget target);
// The target whose switch is on.
StoreTarget storeTarget();
// The start-up step: the build's target and textfactor.
void setUpStoreTarget();

}  // namespace velmora

namespace velmora::links {

// This app's page in the target store. None on Nook and without a store.
std::optional<std::string> reviewPage();
// The maker's apps in the target store. None on Nook and without a store.
std::optional<std::string> makersApps();
// The sister product's store page: Google only (Nook shows it through the store popup).
std::optional<std::string> sisterProduct();
std::string illustratorSite();
std::string makersSite();
// Nook product numbers of the credits screen's six more-apps banners, in banner order.
const std::array<std::string, 6>& nookProducts();

// Hands the address to the system when there is one; false when there is none.
bool open(const std::optional<std::string>& address);

// Percent-encodes a value for a query or a path segment (unreserved characters stay).
std::string encode(std::string_view value);

}  // namespace velmora::links
