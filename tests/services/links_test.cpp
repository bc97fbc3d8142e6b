/*
 * Checks that the store links, the store switches and the encoding of addresses agree with the
 * selected store target. The target is global state: the link functions answer for whichever one
 * setStoreTarget chose last, so a test selects a target before asking for links and ends on the
 * build's own one. The later cases cover encoding, the banner products and the opening of
 * addresses without selecting a target.
 */
#include "services/links.h"

#include <gtest/gtest.h>

#include <set>

#include "buildconfig.h"
#include "platform/system.h"
#include "services/globals.h"

namespace {

using velmora::StoreTarget;
namespace links = velmora::links;

// Built at run time because the company name has to pass through encode before it joins the query;
// the other expected links are plain joined literals.
std::string amazonApps() {
  return std::string(VELMORA_AMAZON_SITE) +
         "/s/ref=bl_sr_mobile-apps?_encoding=UTF8&field-brandtextbin=" + links::encode(VELMORA_COMPANY) +
         "&node=" + VELMORA_AMAZON_NODE;
}

// A nullopt field means the target has no such link. Rows fill the fields by position, so changing
// their order would swap expectations without a compile error.
struct TargetLinks {
  StoreTarget target;
  std::optional<std::string> review, makersApps, sister;
};

class Links : public ::testing::TestWithParam<TargetLinks> {
 protected:
  // Without this reset the last row's target would carry over into whichever test runs next.
  void TearDown() override { velmora::setStoreTarget(velmora::buildStoreTarget()); }
};

TEST_P(Links, FollowTheTargetSwitchedOn) {
  const auto& c = GetParam();
  velmora::setStoreTarget(c.target);
  EXPECT_EQ(links::reviewPage(), c.review);
  EXPECT_EQ(links::makersApps(), c.makersApps);
  EXPECT_EQ(links::sisterProduct(), c.sister);
  // The two web sites are the same on every target.
  EXPECT_EQ(links::illustratorSite(), VELMORA_ILLUSTRATOR_SITE);
  EXPECT_EQ(links::makersSite(), VELMORA_MAKER_SITE);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Links,
    ::testing::Values(
        TargetLinks{StoreTarget::google, "market://details?id=" VELMORA_PACKAGE_ID,
                    "market://search?q=pub:" VELMORA_PUBLISHER,
                    "market://details?id=" VELMORA_SISTER_PACKAGE_ID},
        TargetLinks{StoreTarget::samsung, "samsungapps://ProductDetail/" VELMORA_PACKAGE_ID,
                    "samsungapps://SellerDetail/" VELMORA_SAMSUNG_SELLER_ID, std::nullopt},
        TargetLinks{StoreTarget::windows, "zune:reviewapp?appid=app" VELMORA_WINDOWS_STORE_ID,
                    "zune:search?keyword=" VELMORA_COMPANY "&contenttype=app", std::nullopt},
        TargetLinks{StoreTarget::amazon, VELMORA_AMAZON_SITE "/gp/mas/dl/android?p=" VELMORA_PACKAGE_ID,
                    amazonApps(), std::nullopt},
        TargetLinks{StoreTarget::apple, VELMORA_APPLE_REVIEW_LINK, VELMORA_APPLE_APPS_LINK, std::nullopt},
        TargetLinks{StoreTarget::nook, std::nullopt, std::nullopt, std::nullopt},
        TargetLinks{StoreTarget::none, std::nullopt, std::nullopt, std::nullopt}));

TEST(StoreTargets, ExactlyOneSwitchIsOn) {
  using enum StoreTarget;
  for (const auto target : {google, apple, amazon, samsung, nook, windows, none}) {
    velmora::setStoreTarget(target);
    // Each switch that is on adds 1, so one left on from the previous round would make the sum 2.
    const int on = velmora::googleapp + velmora::appleapp + velmora::amazonapp + velmora::samsungapp +
                   velmora::nookapp + velmora::windowsapp + velmora::otherapp;
    EXPECT_EQ(on, 1);
    EXPECT_EQ(velmora::storeTarget(), target);
  }
  velmora::setStoreTarget(velmora::buildStoreTarget());
}

TEST(StoreTargets, BuildSettingNamesTheTarget) {
  // Fails if the build setting names no known target, because parseStoreTarget then gives nullopt.
  EXPECT_EQ(velmora::parseStoreTarget(VELMORA_STORE_TARGET), velmora::buildStoreTarget());
  EXPECT_EQ(velmora::parseStoreTarget("none"), StoreTarget::none);
  // Names are case-sensitive, and an unknown one gives nullopt, not StoreTarget::none, which is a
  // target of its own.
  EXPECT_EQ(velmora::parseStoreTarget("Google"), std::nullopt);
  EXPECT_EQ(velmora::parseStoreTarget(""), std::nullopt);
}

TEST(StoreTargets, StartUpTurnsOnTheBuildsSwitchAndTheLabelOffset) {
  velmora::setStoreTarget(StoreTarget::none);
  // Cleared so that the 5 expected below has to come from setUpStoreTarget.
  velmora::textfactor = 0;
  velmora::setUpStoreTarget();
  EXPECT_EQ(velmora::storeTarget(), velmora::buildStoreTarget());
  EXPECT_EQ(velmora::textfactor, 5);
}

TEST(LinkValues, AreEncodedWhereTheyJoinAnAddress) {
  EXPECT_EQ(links::encode("com.halvenor.velmora"), "com.halvenor.velmora");
  EXPECT_EQ(links::encode("Halvenor Games & Co"), "Halvenor%20Games%20%26%20Co");
  EXPECT_EQ(links::encode("a?b=c#d/e"), "a%3Fb%3Dc%23d%2Fe");
  // Encoding works on UTF-8 bytes: the ø is the two bytes C3 B8, so it becomes two escapes.
  EXPECT_EQ(links::encode("Sørelind"), "S%C3%B8relind");
}

TEST(LinkValues, NookBannersHaveSixDifferentProducts) {
  const auto& products = links::nookProducts();
  // A set drops duplicates: six products with one repeated would leave only 5 entries.
  EXPECT_EQ(std::set<std::string>(products.begin(), products.end()).size(), 6u);
  for (const auto& p : products) EXPECT_FALSE(p.empty());
}

TEST(LinkValues, OpenHandsOnlyAnAddressToTheSystem) {
  platform::system::clearRecords();
  EXPECT_FALSE(links::open(std::nullopt));
  EXPECT_TRUE(platform::system::openedURLs().empty());
  EXPECT_TRUE(links::open(std::string("https://www.halvenor.com")));
  // Stops the test here if nothing was recorded, since the next line reads the first entry.
  ASSERT_EQ(platform::system::openedURLs().size(), 1u);
  EXPECT_EQ(platform::system::openedURLs()[0], "https://www.halvenor.com");
  platform::system::clearRecords();
}

}  // namespace
