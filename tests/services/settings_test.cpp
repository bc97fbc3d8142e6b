/*
 * Checks how settings are read from a box, written to it and filled with defaults at launch. The
 * reader and writer tests work on a Box that is never saved, where an absent, mistyped or
 * out-of-range value has to read as its default. The tests built on the game fixture go through
 * the device instead: they put a box or a raw file in place where the case needs one, run
 * storeDefaults, and open the box again to see the outcome.
 */
#include "services/settings.h"

#include <fstream>
#include <functional>
#include <map>

#include "tests/support/game.h"

namespace {

using platform::store::Box;
using platform::store::Value;
namespace settings = velmora::settings;

// One stored value and the count it must read as; an empty optional leaves the key out of the box.
struct Piece {
  std::optional<Value> stored;
  int read;
};

class PieceCount : public ::testing::TestWithParam<Piece> {};

// The accepted counts are 9, 12, 16, 20 and 24, and anything else reads as 9. So 16.5 is not cut
// down to 16, true is not taken as 1, and 1e300, far beyond the range of int, falls back as well.
TEST_P(PieceCount, ReadsOnlyTheFiveCounts) {
  Box box(settings::boxName);
  if (GetParam().stored) box.store("numberofpieces", *GetParam().stored);
  EXPECT_EQ(settings::numberofpieces(box), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Values, PieceCount,
                         ::testing::Values(Piece{std::nullopt, 9}, Piece{9.0, 9}, Piece{12.0, 12},
                                           Piece{16.0, 16}, Piece{20.0, 20}, Piece{24.0, 24}, Piece{7.0, 9},
                                           Piece{16.5, 9}, Piece{0.0, 9}, Piece{-16.0, 9}, Piece{1e300, 9},
                                           Piece{true, 9}));

// The same shape for the tolerance, with a double as the result because fractions such as 25.5 are
// kept.
struct Margin {
  std::optional<Value> stored;
  double read;
};

class MarginValue : public ::testing::TestWithParam<Margin> {};

// The lower limit of 10 is inclusive: 9.5 reads as 40 while 10.0 stays 10. There is no upper limit
// in the table, where even 1e30 comes back unchanged. The comparison is exact, so a reader that
// rounded would fail.
TEST_P(MarginValue, ReadsOnlyAToleranceAChildCanPlayWith) {
  Box box(settings::boxName);
  if (GetParam().stored) box.store("margin", *GetParam().stored);
  EXPECT_EQ(settings::margin(box), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Values, MarginValue,
                         ::testing::Values(Margin{std::nullopt, 40}, Margin{40.0, 40}, Margin{25.5, 25.5},
                                           Margin{0.0, 40}, Margin{-10.0, 40}, Margin{false, 40},
                                           // Nothing snaps, even a piece dropped on its place.
                                           Margin{1e-10, 40}, Margin{5e-324, 40}, Margin{9.5, 40},
                                           // The least the game takes; a wider tolerance is the
                                           // user's to choose.
                                           Margin{10.0, 10}, Margin{40.5, 40.5}, Margin{60.0, 60},
                                           Margin{1e30, 1e30}));

TEST(SettingsFlags, ReadBooleansAndDefaultToOn) {
  using Reader = bool (*)(const Box&);
  // All three flags share one signature and one default, so a single loop over plain function
  // pointers covers them.
  const std::pair<const char*, Reader> flags[] = {
      {"backhelp", settings::backhelp}, {"outline", settings::outline}, {"adsactive3", settings::adsactive3}};
  for (const auto& [key, read] : flags) {
    // A fresh box for each flag, since the first check needs the key to be absent.
    Box box(settings::boxName);
    EXPECT_TRUE(read(box)) << key << " absent";
    box.store(key, false);
    EXPECT_FALSE(read(box)) << key << " false";
    // Stored over the false from the step before. Reading true here shows that 0.0 is treated as
    // the wrong type and gives the default, rather than being converted to false.
    box.store(key, 0.0);
    EXPECT_TRUE(read(box)) << key << " a number";
    box.store(key, true);
    EXPECT_TRUE(read(box)) << key << " true";
  }
}

// Each writer stores under the key its reader and the file on the device use, and nothing else.
TEST(SettingsWriters, StoreUnderTheKeyTheirReaderReads) {
  // The write goes through the setter, readsWritten asks the matching getter, and written is the
  // raw value expected in the box.
  struct Case {
    const char* key;
    std::function<void(Box&)> write;
    std::function<bool(const Box&)> readsWritten;
    Value written;
  };
  // Each written value differs from the default of its setting, for example 20 against 9 and -315
  // against 100. A writer that used another key would leave the getter on its default and fail the
  // case.
  const Case cases[] = {
      {"numberofpieces", [](Box& b) { settings::storeNumberofpieces(b, 20); },
       [](const Box& b) { return settings::numberofpieces(b) == 20; }, 20.0},
      {"backhelp", [](Box& b) { settings::storeBackhelp(b, false); },
       [](const Box& b) { return !settings::backhelp(b); }, false},
      {"outline", [](Box& b) { settings::storeOutline(b, false); },
       [](const Box& b) { return !settings::outline(b); }, false},
      {"margin", [](Box& b) { settings::storeMargin(b, 25); },
       [](const Box& b) { return settings::margin(b) == 25; }, 25.0},
      {"puzzleplace", [](Box& b) { settings::storePuzzleplace(b, -315); },
       [](const Box& b) { return settings::puzzleplace(b) == -315; }, -315.0},
      {"adsactive3", [](Box& b) { settings::storeAdsactive3(b, false); },
       [](const Box& b) { return !settings::adsactive3(b); }, false},
  };
  for (const Case& c : cases) {
    Box box(settings::boxName);
    c.write(box);
    EXPECT_TRUE(c.readsWritten(box)) << c.key;
    // Comparing the whole map catches a stray second key as well as a value of the wrong type,
    // such as a number where a flag belongs.
    EXPECT_EQ(box.values(), (std::map<std::string, Value>{{c.key, c.written}})) << c.key;
  }
}

// The place has no entry in the box at first and reads as 100; negative places are valid and come
// back as stored.
TEST(SettingsPlace, ReadsTheStoredPlace) {
  Box box(settings::boxName);
  EXPECT_EQ(settings::puzzleplace(box), 100);
  box.store("puzzleplace", -915.0);
  EXPECT_EQ(settings::puzzleplace(box), -915);
}

// Uses the game fixture because these tests save and reopen the box, which the plain tests above
// do not.
class SettingsDefaults : public velmora::testing::GameTest {};

TEST_F(SettingsDefaults, FirstLaunchWritesEveryDefault) {
  settings::storeDefaults();
  const auto box = platform::store::open(settings::boxName);  // read back from the device
  EXPECT_EQ(box.number("puzzleplace"), 100);
  EXPECT_EQ(box.boolean("adsactive3"), true);
  EXPECT_EQ(box.number("numberofpieces"), 9);
  EXPECT_EQ(box.boolean("backhelp"), true);
  EXPECT_EQ(box.boolean("outline"), true);
  EXPECT_EQ(box.number("margin"), 40);
  // With the six checks above, this rules out any additional key.
  EXPECT_EQ(box.values().size(), 6u);
}

// Every value here is valid and differs from its default, so a setting that was overwritten would
// show. Only puzzleplace changes, from -700 to 100, because storeDefaults resets it even when a
// valid place is stored.
TEST_F(SettingsDefaults, KeptBoxOnlyGetsItsStripBack) {
  auto kept = platform::store::open(settings::boxName);
  kept.store("puzzleplace", -700.0);
  kept.store("adsactive3", false);
  kept.store("numberofpieces", 16.0);
  kept.store("backhelp", false);
  kept.store("outline", false);
  kept.store("margin", 25.0);
  // If the save failed, the checks below would run against a box that was never kept, so the test
  // stops here.
  ASSERT_TRUE(kept.save());

  settings::storeDefaults();
  const auto box = platform::store::open(settings::boxName);
  EXPECT_EQ(box.number("puzzleplace"), 100);
  EXPECT_EQ(box.boolean("adsactive3"), false);
  EXPECT_EQ(box.number("numberofpieces"), 16);
  EXPECT_EQ(box.boolean("backhelp"), false);
  EXPECT_EQ(box.boolean("outline"), false);
  EXPECT_EQ(box.number("margin"), 25);
}

TEST_F(SettingsDefaults, DamagedValuesReadAsDefaults) {
  // The user's file, edited by hand: out-of-range and mistyped values.
  {
    // The inner scope closes the stream, which flushes the text to the file before storeDefaults
    // opens it.
    std::ofstream file(platform::store::pathOf(settings::boxName));
    // Two values have the right type but lie out of range, and three have the wrong type. The
    // place is left out altogether, so its default is checked on an absent key.
    file << R"({"numberofpieces": 10, "margin": -5, "backhelp": "no", "outline": 1, "adsactive3": null})";
  }
  settings::storeDefaults();
  const auto box = platform::store::open(settings::boxName);
  EXPECT_EQ(settings::numberofpieces(box), 9);
  EXPECT_EQ(settings::margin(box), 40);
  EXPECT_TRUE(settings::backhelp(box));
  EXPECT_TRUE(settings::outline(box));
  EXPECT_TRUE(settings::adsactive3(box));
  EXPECT_EQ(settings::puzzleplace(box), 100);
}

// One file found at launch and the complete box expected afterwards. The label becomes the test
// name, so it may hold only letters, digits and underscores.
struct Stored {
  const char* label;
  const char* file;  // what the device held
  std::map<std::string, Value> written;
};

// What the first launch writes.
const std::map<std::string, Value> firstLaunch{{"adsactive3", true}, {"numberofpieces", 9.0},
                                               {"backhelp", true},   {"outline", true},
                                               {"margin", 40.0},     {"puzzleplace", 100.0}};

class InvalidStoredValue : public velmora::testing::GameTest, public ::testing::WithParamInterface<Stored> {};

// Checks the stored values themselves rather than what the getters return, since a getter would
// hide a bad value that was still in the file. The second launch starts from the box the first one
// left and must give the same result, so the repair has to be stable.
TEST_P(InvalidStoredValue, IsReplacedByTheDefaultAsIfAbsent) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the first launch reads it.
  std::ofstream(platform::store::pathOf(settings::boxName)) << GetParam().file;
  for (int launch = 1; launch <= 2; ++launch) {
    settings::storeDefaults();
    EXPECT_EQ(platform::store::open(settings::boxName).values(), GetParam().written) << "launch " << launch;
  }
}

// The cases run from one bad value to a box that needs no repair. In NumberTooLarge, 1e400 exceeds
// the range of double, yet the 12 and both false flags survive. NaN is not valid JSON, and there
// too only the margin falls back to 40. The last case keeps the unknown key extra, so
// storeDefaults must not drop what it does not recognise.
INSTANTIATE_TEST_SUITE_P(
    Boxes, InvalidStoredValue,
    ::testing::Values(
        Stored{"NumberForAFlag", R"({"adsactive3": 0})", firstLaunch},
        Stored{"EveryKeyWrong",
               R"({"numberofpieces": 10, "margin": 9, "backhelp": 1, "outline": 0.0, "adsactive3": true,
                   "puzzleplace": -1e300})",
               firstLaunch},
        Stored{"TinyMargin",
               R"({"margin": 5e-324, "numberofpieces": 20, "outline": false})",
               {{"adsactive3", true},
                {"numberofpieces", 20.0},
                {"backhelp", true},
                {"outline", false},
                {"margin", 40.0},
                {"puzzleplace", 100.0}}},
        // One value no reader takes costs its own key only.
        Stored{"NumberTooLarge",
               R"({"numberofpieces": 12, "margin": 1e400, "backhelp": false, "adsactive3": false})",
               {{"adsactive3", false},
                {"numberofpieces", 12.0},
                {"backhelp", false},
                {"outline", true},
                {"margin", 40.0},
                {"puzzleplace", 100.0}}},
        Stored{"BareNaN",
               R"({"numberofpieces": 12, "margin": NaN, "outline": false})",
               {{"adsactive3", true},
                {"numberofpieces", 12.0},
                {"backhelp", true},
                {"outline", false},
                {"margin", 40.0},
                {"puzzleplace", 100.0}}},
        Stored{"WideMarginsStay",
               R"({"margin": 40.5, "numberofpieces": 16})",
               {{"adsactive3", true},
                {"numberofpieces", 16.0},
                {"backhelp", true},
                {"outline", true},
                {"margin", 40.5},
                {"puzzleplace", 100.0}}},
        Stored{"ValidValuesAtTheEdgesStay",
               R"({"margin": 10, "numberofpieces": 24, "backhelp": false, "adsactive3": false, "extra": 3})",
               {{"adsactive3", false},
                {"numberofpieces", 24.0},
                {"backhelp", false},
                {"outline", true},
                {"margin", 10.0},
                {"puzzleplace", 100.0},
                {"extra", 3.0}}}),
    [](const auto& p) { return std::string(p.param.label); });

// A folder stands where the file belongs, so the box can be neither read nor written there.
// storeDefaults must not throw, and a box opened afterwards must still give playable defaults
// through the getters.
TEST_F(SettingsDefaults, BoxThatCannotBeWrittenLeavesTheLaunchGoing) {
  std::filesystem::create_directories(platform::store::pathOf(settings::boxName));
  EXPECT_NO_THROW(settings::storeDefaults());
  const auto box = platform::store::open(settings::boxName);
  EXPECT_EQ(settings::numberofpieces(box), 9);
  EXPECT_TRUE(settings::backhelp(box));
  EXPECT_EQ(settings::margin(box), 40);
}

}  // namespace
