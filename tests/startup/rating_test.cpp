/*
 * Checks rating::ratingStep, which keeps its progress between launches as a short text in the
 * preferences folder. Typically a test writes that text, picks the store target and platform,
 * calls the step as one launch would, and reads back the text, the alert, the review requests and
 * the opened pages. Setup has to come before the step, and an answer can be given only while the
 * alert is up. With a store set, "0" and "1" count up, "2" asks, and "10" ends the asking.
 */
#include "startup/rating.h"

#include <filesystem>
#include <fstream>

#include "platform/store.h"
#include "platform/system.h"
#include "services/links.h"
#include "tests/startup/headless.h"
#include "text/language.h"

namespace {

using velmora::StoreTarget;
namespace rating = velmora::rating;

// GoogleTest builds a new fixture for each test, and with it a new preferences folder, so a test
// that writes no state begins as a first launch does.
class Rating : public velmora::testing::Headless {
 protected:
  std::filesystem::path file() const { return prefs() / rating::fileName; }
  void setState(const std::string& state) const {
    // Binary mode keeps texts such as "1\n" byte for byte, and the stream closes on return, so the
    // step finds the whole text.
    std::ofstream out(file(), std::ios::binary);
    out << state;
  }
  std::optional<std::string> state() const { return platform::files::readDocument(rating::fileName); }
  // Changes a copy of the current info and sets it back whole, which keeps the locale that
  // start-up put there. Any platform but "ios", "win32" included, gets the name "Android".
  static void setPlatform(const std::string& platform, const std::string& version) {
    auto info = platform::system::info();
    info.platform = platform;
    info.platformName = platform == "ios" ? "iPhone OS" : "Android";
    info.platformVersion = version;
    platform::system::setInfo(info);
  }
};

struct Step {
  // An empty string is a different case from none: it writes an empty file, which the step leaves
  // empty, while a missing file counts as "0" and becomes "1".
  std::optional<std::string> before;  // none: no file
  StoreTarget target;
  std::string platform, version;
  // Not optional, so a file must exist after the step even where there was none before.
  std::string after;
  bool alert;
  bool review;
};

class RatingSteps : public Rating, public ::testing::WithParamInterface<Step> {};

TEST_P(RatingSteps, ActOnTheState) {
  const auto& c = GetParam();
  if (c.before) setState(*c.before);
  velmora::setStoreTarget(c.target);
  setPlatform(c.platform, c.version);

  rating::ratingStep();

  EXPECT_EQ(state(), c.after);
  EXPECT_EQ(platform::alert::isShowing(), c.alert);
  EXPECT_EQ(platform::system::reviewRequests(), c.review ? 1 : 0);
  // Asking by itself opens no page; that waits for an answer to the alert.
  EXPECT_TRUE(platform::system::openedURLs().empty());
}

using enum StoreTarget;
// The alert leaves "2" in place because its answer writes the next state, while the system prompt
// goes straight to "10". The version rows sit around the limit: "10.2.1" is read as 10.2 and gets
// the alert, "10.3" gets the prompt, and an empty version is read as 0 and gets the alert.
INSTANTIATE_TEST_SUITE_P(States, RatingSteps,
                         ::testing::Values(
                             // Counting launches, on every store target.
                             Step{std::nullopt, google, "android", "13", "1", false, false},
                             Step{"0", google, "android", "13", "1", false, false},
                             Step{"1", google, "android", "13", "2", false, false},
                             Step{"0", apple, "ios", "17.1", "1", false, false},
                             Step{"1", nook, "android", "4.4", "2", false, false},
                             Step{"0", windows, "win32", "", "1", false, false},
                             // The third launch asks: the alert, or the system prompt from iOS 10.3.
                             Step{"2", google, "android", "13", "2", true, false},
                             Step{"2", amazon, "android", "11", "2", true, false},
                             Step{"2", samsung, "android", "12", "2", true, false},
                             Step{"2", nook, "android", "4.4", "2", true, false},
                             Step{"2", windows, "win32", "", "2", true, false},
                             Step{"2", apple, "ios", "9.3.5", "2", true, false},
                             Step{"2", apple, "ios", "10.2.1", "2", true, false},
                             Step{"2", apple, "ios", "", "2", true, false},
                             Step{"2", apple, "ios", "10.3", "10", false, true},
                             Step{"2", apple, "ios", "10.3.1", "10", false, true},
                             Step{"2", apple, "ios", "11", "10", false, true},
                             Step{"2", apple, "ios", "16.4.1", "10", false, true},
                             Step{"2", google, "android", "10.3", "2", true, false},
                             // Never again, and texts that match no state.
                             Step{"10", google, "android", "13", "10", false, false},
                             Step{"", google, "android", "13", "", false, false},
                             Step{"1\n", google, "android", "13", "1\n", false, false},
                             Step{" 2", google, "android", "13", " 2", false, false},
                             Step{"3", google, "android", "13", "3", false, false},
                             // The build without a store never asks and never counts.
                             Step{std::nullopt, none, "android", "13", "0", false, false},
                             Step{"0", none, "android", "13", "0", false, false},
                             Step{"2", none, "android", "13", "2", false, false},
                             Step{"2", none, "ios", "16.4.1", "2", false, false}));

TEST_F(Rating, AlertTextsAreLookedUpInTheChosenLanguage) {
  // Replaces the English that the fixture set, and must come before the step, which looks the
  // texts up when it shows the alert.
  text::setLanguage("de");
  setState("2");
  rating::ratingStep();
  const auto* shown = platform::alert::current();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title, "Gefällt dir Velmora?");
  EXPECT_EQ(shown->buttons, (std::vector<std::string>{"App bewerten", "Später erinnern", "Nein, danke"}));
}

struct Answer {
  StoreTarget target;
  // 1 to 3 follow the order of the alert's buttons: rate, remind later, no thanks. 0 closes the
  // alert without an answer, so "2" stays and the next launch asks again.
  int button;
  std::string after;
  bool opensReview;
};

class RatingAnswers : public Rating, public ::testing::WithParamInterface<Answer> {};

TEST_P(RatingAnswers, WriteTheNewState) {
  const auto& c = GetParam();
  velmora::setStoreTarget(c.target);
  // Android for every row, the apple one too: on iOS from 10.3 the system prompt would take the
  // alert's place and there would be no button to press.
  setPlatform("android", "13");
  setState("2");
  rating::ratingStep();
  ASSERT_TRUE(platform::alert::isShowing());

  if (c.button == 0) {
    platform::alert::dismiss();
  } else {
    platform::alert::press(c.button);
  }

  EXPECT_EQ(state(), c.after);
  const auto& opened = platform::system::openedURLs();
  if (c.opensReview) {
    // Stops the test here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], velmora::links::reviewPage());
  } else {
    EXPECT_TRUE(opened.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, RatingAnswers,
                         ::testing::Values(Answer{google, 1, "10", true}, Answer{google, 2, "0", false},
                                           Answer{google, 3, "10", false}, Answer{google, 0, "2", false},
                                           Answer{amazon, 1, "10", true}, Answer{apple, 1, "10", true},
                                           Answer{samsung, 1, "10", true}, Answer{windows, 1, "10", true},
                                           // Nook has no review page: the answer is kept, nothing opens.
                                           Answer{nook, 1, "10", false}, Answer{nook, 2, "0", false}));

// Starting with no file, the launches write "1", then "2", then ask; button 2 puts back "0" and
// the cycle repeats, so launches 3, 6 and 9 ask.
TEST_F(Rating, RemindMeLaterAsksOnEveryThirdLaunch) {
  setPlatform("android", "13");
  std::vector<bool> asked;
  for (int launch = 0; launch < 9; ++launch) {
    rating::ratingStep();
    asked.push_back(platform::alert::isShowing());
    if (platform::alert::isShowing()) platform::alert::press(2);
  }
  EXPECT_EQ(asked, (std::vector<bool>{false, false, true, false, false, true, false, false, true}));
}

TEST_F(Rating, FailedWriteLeavesTheOldState) {
  setState("1");
  // A completed write would have turned "1" into "2". The switch is not part of the fixture, so it
  // is turned off by hand before anything is checked.
  platform::files::setInterruptBeforeRename(true);
  rating::ratingStep();
  platform::files::setInterruptBeforeRename(false);
  EXPECT_EQ(state(), "1");
}

TEST_F(Rating, StateThatCanBeNeitherReadNorCreatedDoesNothing) {
  // A folder where the file should be: it cannot be read as text nor replaced by one.
  std::filesystem::create_directory(file());
  setPlatform("android", "13");
  // Three launches are enough to reach the question from a missing file, so no alert here shows
  // that the count is not carried on in memory either.
  for (int launch = 0; launch < 3; ++launch) rating::ratingStep();
  EXPECT_FALSE(platform::alert::isShowing());
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(Rating, TextLongerThanTheGameReadsIsLeftAsItIs) {
  setPlatform("android", "13");
  for (const char* state : {"0", "2", "10"}) {
    // Both targets matter because each can write: google counts up, and none creates "0" when
    // there is no file.
    for (const StoreTarget target : {google, none}) {
      velmora::setStoreTarget(target);
      const std::string text = state + std::string(platform::files::maxFileSize + 1024, ' ');
      setState(text);
      for (int launch = 0; launch < 3; ++launch) rating::ratingStep();
      // Read directly instead of through state(), so that the comparison covers every byte
      // whatever readDocument accepts.
      std::ifstream in(file(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << state;
      EXPECT_FALSE(platform::alert::isShowing()) << state;
    }
  }
}

// "10.3.1" is cut to "10.3" and gives 10.3, but "9.3.5" is cut to "9.3.", which is no number and
// gives 0. A single trailing point is accepted, so "10." gives 10. A plain TEST is enough, as the
// function needs no running platform.
TEST(RatingVersion, FirstFourCharactersAsANumber) {
  const std::pair<const char*, double> versions[] = {
      {"9.3.5", 0},     {"10.2.1", 10.2}, {"10.3", 10.3}, {"10.3.1", 10.3}, {"11", 11},
      {"16.4.1", 16.4}, {"", 0},          {"abc", 0},     {"10.", 10},      {"1.2.", 0}};
  for (const auto& [version, number] : versions) EXPECT_EQ(rating::versionNumber(version), number) << version;
}

}  // namespace
