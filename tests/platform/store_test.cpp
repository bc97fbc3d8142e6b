/*
 * Checks that boxes of numbers and booleans, and plain text documents, survive being written and
 * read back, and that a bad file costs as little as possible. A test typically changes a box in
 * memory, saves it, then opens the same name again, so the second box shows what reached storage
 * rather than what the first still holds. Damaged files are put directly at the box's path before
 * opening. Two further fixtures alter the options before the platform starts: one names a folder
 * that cannot be created, the other leaves no folder at all, and there values last for the run in
 * memory.
 */
#include "platform/store.h"

#include <fstream>
#include <sstream>

#include "tests/support/platform.h"

namespace {

using platform::store::Box;
using platform::store::Value;
using PlatformTest = testing_platform::PlatformTest2x;

// Binary mode keeps the bytes exactly as given, which the damaged cases need for their zero and
// non-text bytes. The stream closes on return, so the file is complete before a test opens it.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts the direct entries of a folder, subfolders included, without descending into them. The
// folder must exist, or the iterator throws.
std::size_t filesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class StoreTest : public PlatformTest {};

// The numbers are all exact in a double (1e15 lies below 2^53), so they are compared for equality,
// with no tolerance.
TEST_F(StoreTest, ValuesComeBackWithTheTypeTheyWereStoredWith) {
  Box box = platform::store::open("settings");
  box.store("numberofpieces", 16.0);
  box.store("margin", 40.5);
  box.store("puzzleplace", -1234.25);
  box.store("big", 1e15);
  box.store("backhelp", false);
  box.store("outline", true);
  ASSERT_TRUE(box.save());

  const Box back = platform::store::open("settings");
  EXPECT_EQ(back.values(), box.values());
  EXPECT_EQ(back.number("numberofpieces"), 16.0);
  EXPECT_EQ(back.number("puzzleplace"), -1234.25);
  EXPECT_EQ(back.number("big"), 1e15);
  EXPECT_EQ(back.boolean("backhelp"), false);
  EXPECT_EQ(back.boolean("outline"), true);
  // Read with the other type, a value is absent rather than converted.
  EXPECT_EQ(back.boolean("numberofpieces"), std::nullopt);
  EXPECT_EQ(back.number("outline"), std::nullopt);
  EXPECT_EQ(back.retrieve("nothing"), std::nullopt);
}

TEST_F(StoreTest, StoreIfAbsentKeepsWhatIsThereAcrossLaunches) {
  {
    Box box = platform::store::open("settings");
    box.store("numberofpieces", 20.0);
    ASSERT_TRUE(box.save());
  }
  Box box = platform::store::open("settings");
  // The stored 20 wins over this 9, while margin and backhelp, absent from the file, take the
  // values given.
  box.storeIfAbsent("numberofpieces", 9.0);
  box.storeIfAbsent("margin", 40.0);
  box.storeIfAbsent("backhelp", true);
  box.store("puzzleplace", 100.0);
  ASSERT_TRUE(box.save());
  const Box back = platform::store::open("settings");
  EXPECT_EQ(back.number("numberofpieces"), 20.0);
  EXPECT_EQ(back.number("margin"), 40.0);
  EXPECT_EQ(back.boolean("backhelp"), true);
  EXPECT_EQ(back.number("puzzleplace"), 100.0);
}

TEST_F(StoreTest, StoreOnlyChangesTheDeviceOnSave) {
  Box box = platform::store::open("settings");
  box.store("outline", false);
  // This second box is read from storage, so it is empty although the first already holds outline.
  // No file has been created either, by opening or by storing.
  EXPECT_TRUE(platform::store::open("settings").values().empty());
  EXPECT_FALSE(std::filesystem::exists(platform::store::pathOf("settings")));
}

TEST_F(StoreTest, MissingBoxOpensEmpty) {
  EXPECT_TRUE(platform::store::open("settings").values().empty());
  EXPECT_EQ(platform::store::pathOf("settings"), prefs() / "settings.json");
}

// The text is a std::string rather than a C string so that it can hold a zero byte. The expected
// map is everything that should be left after opening.
struct DamagedCase {
  const char* label;
  std::string text;
  std::map<std::string, Value> expected;
};

class DamagedBoxTest : public PlatformTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedBoxTest, OpensWithoutTheBadParts) {
  writeFile(platform::store::pathOf("settings"), GetParam().text);
  // Declared outside the assertion, whose braces would end its scope; the box opened replaces this
  // one whole.
  Box box("x");
  ASSERT_NO_THROW(box = platform::store::open("settings"));
  EXPECT_EQ(box.values(), GetParam().expected);
}

// Two outcomes are told apart. Text that is cut short, is not an object, has an unquoted key or
// goes on after the closing brace opens empty; a bad value inside a whole object drops its own
// key. The last entry of a repeated key decides even when it is bad: outline is true, then NaN,
// and ends up absent. The binary case passes its length, 5, because the string would otherwise end
// at its leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBoxTest,
    ::testing::Values(
        DamagedCase{"empty", "", {}}, DamagedCase{"open brace", "{", {}},
        DamagedCase{"truncated", "{\"numberofpieces\": 12, \"backhelp\": tr", {}},
        DamagedCase{"not json", "numberofpieces=12", {}}, DamagedCase{"array", "[1, 2, 3]", {}},
        DamagedCase{"number", "42", {}}, DamagedCase{"null", "null", {}},
        DamagedCase{"binary", std::string("\0\xff\xfe{\x01", 5), {}},
        DamagedCase{"wrong types",
                    R"({"numberofpieces": "12", "backhelp": null, "outline": [true], "margin": {"v": 40},
                        "puzzleplace": 100, "adsactive3": false})",
                    {{"puzzleplace", 100.0}, {"adsactive3", false}}},
        DamagedCase{"trailing garbage", R"({"margin": 40} xyz)", {}},
        DamagedCase{"key not a string", R"({"numberofpieces": 12, margin: 25})", {}},
        // A value no JSON reader takes costs its own key, not the box.
        DamagedCase{"number overflow", R"({"margin": 1e999, "outline": true})", {{"outline", true}}},
        DamagedCase{
            "negative overflow", R"({"numberofpieces": 12, "margin": -1e400})", {{"numberofpieces", 12.0}}},
        DamagedCase{"bare NaN", R"({"margin": NaN, "numberofpieces": 16})", {{"numberofpieces", 16.0}}},
        DamagedCase{"bare infinity",
                    R"({"puzzleplace": -Infinity, "numberofpieces": 20})",
                    {{"numberofpieces", 20.0}}},
        DamagedCase{"a word", "{\"margin\": forty,\n\"outline\": false}", {{"outline", false}}},
        DamagedCase{"no value", R"({"margin": , "outline": false})", {{"outline", false}}},
        DamagedCase{"two values", R"({"margin": 20 30, "outline": false})", {{"outline", false}}},
        DamagedCase{"stray bracket", R"({"margin": 25], "outline": false})", {{"outline", false}}},
        DamagedCase{
            "string holding comma and brace", R"({"name": "a, \"b\" }", "margin": 25})", {{"margin", 25.0}}},
        DamagedCase{
            "nested values", R"({"a": [1, {"b": "}"}], "c": {"d": [2]}, "margin": 25})", {{"margin", 25.0}}},
        DamagedCase{"last of a key counts",
                    R"({"margin": 20, "outline": true, "margin": 25, "outline": NaN})",
                    {{"margin", 25.0}}},
        DamagedCase{"escaped keys", R"({"\u006dargin": 25, "bad\q": 1})", {{"margin", 25.0}}},
        DamagedCase{"trailing comma", R"({"margin": 25,})", {{"margin", 25.0}}},
        DamagedCase{"byte order mark", "\xEF\xBB\xBF{\"margin\": 25}", {{"margin", 25.0}}}),
    [](const auto& param) {
      // GoogleTest takes letters, digits and underscores in these names, so "not json" becomes
      // not_json. Labels must still differ after that, as duplicate names are refused.
      std::string name = param.param.label;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(StoreTest, EveryTruncationOfAGoodBoxOpensEmpty) {
  Box box = platform::store::open("settings");
  box.store("numberofpieces", 24.0);
  box.store("outline", false);
  ASSERT_TRUE(box.save());
  const std::string full = readFile(platform::store::pathOf("settings"));
  // Cuts stop before the closing brace, since a cut after it would leave a whole box. Without a
  // brace, end would be npos and the loop would practically never finish, hence the assertion.
  const std::size_t end = full.find_last_of('}');
  ASSERT_NE(end, std::string::npos);
  for (std::size_t cut = 0; cut < end; ++cut) {
    writeFile(platform::store::pathOf("settings"), full.substr(0, cut));
    EXPECT_TRUE(platform::store::open("settings").values().empty()) << "cut at " << cut;
  }
}

TEST_F(StoreTest, AWriteInterruptedBeforeTheRenameLeavesTheOldBox) {
  Box box = platform::store::open("settings");
  box.store("numberofpieces", 12.0);
  ASSERT_TRUE(box.save());

  box.store("numberofpieces", 24.0);
  // The switch is global to the file layer, so it is turned off again before the later save that
  // has to succeed.
  platform::files::setInterruptBeforeRename(true);
  EXPECT_FALSE(box.save());
  platform::files::setInterruptBeforeRename(false);

  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 12.0);
  EXPECT_EQ(box.number("numberofpieces"), 24.0);  // the box in memory is untouched
  // The same box can be saved again after the failure: whatever the interrupted write left does
  // not block it.
  ASSERT_TRUE(box.save());
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 24.0);
}

TEST_F(StoreTest, AFailedRenameLeavesNoTemporaryFile) {
  // The box's file name is taken by a folder: the rename cannot replace it.
  std::filesystem::create_directories(platform::store::pathOf("settings") / "inside");
  Box box = platform::store::open("settings");
  box.store("margin", 40.0);
  EXPECT_FALSE(box.save());
  EXPECT_EQ(box.number("margin"), 40.0);
  // The one entry is the folder standing in the box's place; a second would be a leftover
  // temporary file.
  EXPECT_EQ(filesIn(prefs()), 1u);
}

class UnwritableFolderTest : public PlatformTest {
 protected:
  platform::Options options() override {
    auto o = PlatformTest::options();
    // A folder below a plain file can be neither created nor written, even by root.
    writeFile(root_ / "plain", "x");
    o.prefsDir = root_ / "plain" / "prefs";
    return o;
  }
};

TEST_F(UnwritableFolderTest, WritesFailQuietlyAndTheGameRunsOn) {
  Box box = platform::store::open("settings");
  EXPECT_TRUE(box.values().empty());
  box.store("numberofpieces", 9.0);
  EXPECT_FALSE(box.save());
  EXPECT_EQ(box.number("numberofpieces"), 9.0);
  EXPECT_FALSE(platform::files::writeDocument("rating.data", "0"));
  // With a folder configured but unwritable, a document that failed to be written is not kept in
  // memory either, unlike when there is no folder.
  EXPECT_EQ(platform::files::readDocument("rating.data"), std::nullopt);
  platform::driver::stepFrames(3);
}

// A game that can have no folder of its own, started from a folder of the user's.
class NoFolderTest : public PlatformTest {
 protected:
  // The folder must exist before it can become the current one, and it is current before the base
  // class sets up, so a file written to a relative path from then on lands where the test counts.
  void SetUp() override {
    std::filesystem::create_directories(here_);
    std::filesystem::current_path(here_);
    PlatformTest::SetUp();
  }
  void TearDown() override {
    PlatformTest::TearDown();
    // The current folder belongs to the whole process, so later tests would otherwise start inside
    // here_.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  platform::Options options() override {
    auto o = PlatformTest::options();
    o.prefsDir.clear();
    o.app.clear();  // so SDL has no preferences folder to give
    return o;
  }
  // Initialised during construction, so it relies on root_ being set by then; a value given to
  // root_ in SetUp would come too late.
  const std::filesystem::path here_ = root_ / "here";
};

TEST_F(NoFolderTest, BoxesAndDocumentsLastTheRunInMemoryAndAreWrittenNowhere) {
  ASSERT_TRUE(platform::files::folder().empty());
  EXPECT_EQ(platform::store::pathOf("settings"), std::filesystem::path());
  Box box = platform::store::open("settings");
  EXPECT_TRUE(box.values().empty());
  box.store("numberofpieces", 16.0);
  box.save();
  // The panel's choice still reaches the puzzle built next.
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 16.0);
  EXPECT_EQ(platform::files::readDocument("rating.data"), std::nullopt);
  platform::files::writeDocument("rating.data", "1");
  EXPECT_EQ(platform::files::readDocument("rating.data"), "1");
  // With an empty folder path, a bare file name would resolve against the current folder, so that
  // is where a stray write would show.
  EXPECT_EQ(filesIn(here_), 0u);

  // The next launch starts from nothing, as on a new device.
  start(options());
  EXPECT_TRUE(platform::store::open("settings").values().empty());
  EXPECT_EQ(platform::files::readDocument("rating.data"), std::nullopt);
  EXPECT_EQ(filesIn(here_), 0u);
}

TEST_F(StoreTest, DocumentsAreCreatedAndOverwrittenWhole) {
  EXPECT_EQ(platform::files::readDocument("rating.data"), std::nullopt);
  ASSERT_TRUE(platform::files::writeDocument("rating.data", "10"));
  EXPECT_EQ(platform::files::readDocument("rating.data"), "10");
  // Shorter than the text before it: writing over the old bytes in place would leave "00".
  ASSERT_TRUE(platform::files::writeDocument("rating.data", "0"));
  EXPECT_EQ(platform::files::readDocument("rating.data"), "0");
  ASSERT_TRUE(platform::files::writeDocument("rating.data", ""));
  // An empty document is still a document, distinct from a missing one, which reads as nullopt.
  EXPECT_EQ(platform::files::readDocument("rating.data"), "");
  EXPECT_EQ(filesIn(prefs()), 1u);
  EXPECT_EQ(platform::files::folder(), prefs());
}

// Parsing needs no folder or running platform, so this is a plain test without the fixture. The
// integer 1 comes back as the double 1.0, and the string entry is dropped without harming its
// neighbours.
TEST(StoreParse, KeepsOnlyNumbersAndBooleansOfAnObject) {
  const auto values = Box::parse(R"({"a": 1, "b": true, "c": "s", "d": -0.5})");
  const std::map<std::string, Value> expected{{"a", 1.0}, {"b", true}, {"d", -0.5}};
  EXPECT_EQ(values, expected);
}

}  // namespace
