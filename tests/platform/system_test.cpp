#include "platform/system.h"

#include <SDL.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <set>

#include "tests/support/platform.h"

namespace {

using PlatformTest = testing_platform::PlatformTest2x;

struct LocaleCase {
  const char* language;
  const char* country;
  const char* identifier;
};

class LocaleIdentifierTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleIdentifierTest, TakesTheMobileForm) {
  const auto& c = GetParam();
  EXPECT_EQ(platform::system::mobileLocaleIdentifier(c.language, c.country), c.identifier);
}

// Chinese gains a script from its country: Hans for CN and SG, Hant for TW, HK and MO. With no
// country there is no script and no trailing underscore. Other languages are joined to the country
// as they are.
INSTANTIATE_TEST_SUITE_P(Table, LocaleIdentifierTest,
                         ::testing::Values(LocaleCase{"zh", "CN", "zh_Hans_CN"},
                                           LocaleCase{"zh", "SG", "zh_Hans_SG"},
                                           LocaleCase{"zh", "TW", "zh_Hant_TW"},
                                           LocaleCase{"zh", "HK", "zh_Hant_HK"},
                                           LocaleCase{"zh", "MO", "zh_Hant_MO"}, LocaleCase{"zh", "", "zh"},
                                           LocaleCase{"en", "US", "en_US"}, LocaleCase{"pt", "BR", "pt_BR"},
                                           LocaleCase{"nb", "NO", "nb_NO"}, LocaleCase{"de", "", "de"},
                                           LocaleCase{"ar", "EG", "ar_EG"}));

// The language choice reads characters 4 to 7 of the identifier for the script of Chinese.
TEST(LocaleIdentifier, ChineseScriptSitsWhereTheLanguageChoiceReadsIt) {
  // substr counts from 0: in "zh_Hans_CN" the script starts at index 3 and takes four characters.
  EXPECT_EQ(platform::system::mobileLocaleIdentifier("zh", "CN").substr(3, 4), "Hans");
  EXPECT_EQ(platform::system::mobileLocaleIdentifier("zh", "HK").substr(3, 4), "Hant");
}

struct EnvLocaleCase {
  const char* lang;
  const char* identifier;
  const char* language;
};

class DesktopLocaleTest : public PlatformTest, public ::testing::WithParamInterface<EnvLocaleCase> {
 protected:
  void SetUp() override {
    // LC_ALL, LC_MESSAGES and LANGUAGE can override LANG, so they are cleared too. Just those that
    // were set are saved, so TearDown leaves the others unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"}) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    ::setenv("LANG", GetParam().lang, 1);
    // The base SetUp starts the platform, so the environment has to be in place before it can read
    // a locale.
    PlatformTest::SetUp();
  }
  void TearDown() override {
    PlatformTest::TearDown();
    ::unsetenv("LANG");
    // Runs after LANG is unset, so a LANG that was not there before stays absent and an earlier
    // one comes back.
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::map<std::string, std::string> saved_;
};

TEST_P(DesktopLocaleTest, ComesFromThePreferredLocale) {
  const auto& info = platform::system::info();
  EXPECT_EQ(info.localeIdentifier, GetParam().identifier);
  EXPECT_EQ(info.localeLanguage, GetParam().language);
  EXPECT_EQ(info.platformName, "Linux");
  EXPECT_EQ(info.platform, "linux");
}

INSTANTIATE_TEST_SUITE_P(Env, DesktopLocaleTest,
                         ::testing::Values(EnvLocaleCase{"zh_TW.UTF-8", "zh_Hant_TW", "zh"},
                                           EnvLocaleCase{"zh_CN.UTF-8", "zh_Hans_CN", "zh"},
                                           EnvLocaleCase{"fr_CA.UTF-8", "fr_CA", "fr"},
                                           EnvLocaleCase{"ar_EG.UTF-8", "ar_EG", "ar"},
                                           EnvLocaleCase{"C", "en_US", "en"}));

class SystemTest : public PlatformTest {};

TEST_F(SystemTest, InfoCanBeSetForTests) {
  platform::system::setInfo({"iPhone OS", "ios", "10.3.1", "zh_Hant_TW", "zh"});
  EXPECT_EQ(platform::system::info().platform, "ios");
  EXPECT_EQ(platform::system::info().platformVersion, "10.3.1");
  // A new start goes back to the desktop's own values.
  platform::shutdown();
  start(options());
  EXPECT_EQ(platform::system::info().platform, "linux");
}

TEST_F(SystemTest, StandInsRecordWhatWasAsked) {
  platform::system::openURL("market://details?id=x");
  platform::system::requestReview();
  platform::system::showStorePopup("2940043847398");
  platform::system::setStatusBarHidden(true);
  EXPECT_EQ(platform::system::openedURLs(), std::vector<std::string>{"market://details?id=x"});
  EXPECT_EQ(platform::system::reviewRequests(), 1);
  EXPECT_EQ(platform::system::storePopups(), std::vector<std::string>{"2940043847398"});
  platform::system::clearRecords();
  EXPECT_TRUE(platform::system::openedURLs().empty());
  EXPECT_EQ(platform::system::reviewRequests(), 0);
  EXPECT_TRUE(platform::system::storePopups().empty());
}

TEST_F(SystemTest, ExitIsARequestThatANewStartForgets) {
  EXPECT_FALSE(platform::system::exitRequested());
  platform::system::exitApp();
  EXPECT_TRUE(platform::system::exitRequested());
  platform::shutdown();
  start(options());
  EXPECT_FALSE(platform::system::exitRequested());
}

TEST_F(SystemTest, DiagnosticOutputGoesNowhereWhenOffUntilANewStart) {
  SDL_LogOutputFunction shown = nullptr, now = nullptr;
  void* shownData = nullptr;
  void* nowData = nullptr;
  SDL_LogGetOutputFunction(&shown, &shownData);
  EXPECT_TRUE(platform::system::diagnosticOutput());
  platform::system::setDiagnosticOutput(false);
  EXPECT_FALSE(platform::system::diagnosticOutput());
  SDL_LogGetOutputFunction(&now, &nowData);
  EXPECT_NE(now, shown);
  SDL_LogError(SDL_LOG_CATEGORY_ERROR, "silenced");  // goes nowhere, harmlessly
  // Had the second call remembered the silent function as the one to restore, the comparison with
  // shown after the new start would fail.
  platform::system::setDiagnosticOutput(false);      // twice is the same as once
  platform::shutdown();
  start(options());
  EXPECT_TRUE(platform::system::diagnosticOutput());
  SDL_LogGetOutputFunction(&now, &nowData);
  EXPECT_EQ(now, shown);
  EXPECT_EQ(nowData, shownData);
}

class RandomTest : public PlatformTest {
 protected:
  // The scripted tests leave their source in place; it is taken off here so that it cannot feed
  // later tests.
  void TearDown() override {
    platform::random::setSource(nullptr);
    PlatformTest::TearDown();
  }
};

TEST_F(RandomTest, SameSeedSameSequence) {
  auto draw = [] {
    std::vector<int> values;
    for (int i = 0; i < 20; ++i) values.push_back(platform::random::integer(1, 1000));
    return values;
  };
  platform::random::seed(1234);
  const auto first = draw();
  platform::random::seed(1234);
  EXPECT_EQ(draw(), first);
  platform::random::seed(1235);
  EXPECT_NE(draw(), first);
}

TEST_F(RandomTest, IntegersIncludeBothEndsAndRealsStayBelowOne) {
  platform::random::seed(7);
  std::set<int> seen;
  // With five possible values, 2000 draws give about 400 of each, so a missing end means a wrong
  // range and not bad luck.
  for (int i = 0; i < 2000; ++i) {
    const int v = platform::random::integer(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 7);
    seen.insert(v);
    const double r = platform::random::real();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(platform::random::integer(5, 5), 5);
}

struct SourceCase {
  double uniform;
  int a, b, expected;
};

class ScriptedRandomTest : public RandomTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ScriptedRandomTest, MapsTheSourceOntoTheRange) {
  const auto c = GetParam();
  platform::random::setSource([u = c.uniform] { return u; });
  // The count may already be above zero, so the difference is checked: one draw per integer, even
  // for the range 9 to 9 with its single answer.
  const auto before = platform::random::drawCount();
  EXPECT_EQ(platform::random::integer(c.a, c.b), c.expected);
  EXPECT_EQ(platform::random::drawCount(), before + 1);
}

// The expected values fit a + floor(uniform * (b - a + 1)), held to b. 0.5 on 1 to 12 gives 1 +
// floor(6) = 7; 0.25 on -2 to 1 gives -2 + floor(1) = -1; 1.0 on 1 to 12 would give 13 and is held
// to 12.
INSTANTIATE_TEST_SUITE_P(Table, ScriptedRandomTest,
                         ::testing::Values(SourceCase{0.0, 1, 12, 1}, SourceCase{0.999999, 1, 12, 12},
                                           SourceCase{0.5, 1, 12, 7}, SourceCase{1.0, 1, 12, 12},
                                           SourceCase{0.25, -2, 1, -1}, SourceCase{0.0, 9, 9, 9}));

TEST_F(RandomTest, ScriptedRealStaysInRange) {
  // Both scripted sources leave the range from 0 up to but not including 1: 1.0 must come out
  // below one, and -0.5 as 0.
  platform::random::setSource([] { return 1.0; });
  EXPECT_LT(platform::random::real(), 1.0);
  platform::random::setSource([] { return -0.5; });
  EXPECT_EQ(platform::random::real(), 0.0);
  platform::random::setSource(nullptr);
  platform::random::seed(1);
  EXPECT_LT(platform::random::real(), 1.0);
}

TEST_F(RandomTest, StartSeedsFromTheClockInWholeSeconds) {
  // Two starts within one second give the same first draws. Both starts are made here, so
  // that the second they fall in is known for each.
  platform::shutdown();
  // Read while the platform is down. If the clock still shows this second after a start, the start
  // fell within it; otherwise the test is skipped, as the two seeds could differ.
  const auto second = platform::random::clockSeconds();
  start(options());
  if (platform::random::clockSeconds() != second) GTEST_SKIP() << "the second turned over";
  std::vector<int> first;
  // The range is about a thousand million wide, so five equal draws in a row point to an equal
  // seed, not to chance.
  for (int i = 0; i < 5; ++i) first.push_back(platform::random::integer(1, 1 << 30));
  platform::shutdown();
  start(options());
  if (platform::random::clockSeconds() != second) GTEST_SKIP() << "the second turned over";
  std::vector<int> again;
  for (int i = 0; i < 5; ++i) again.push_back(platform::random::integer(1, 1 << 30));
  EXPECT_EQ(again, first);
}

}  // namespace
