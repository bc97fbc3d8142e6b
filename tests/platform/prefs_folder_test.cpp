// What the preferences folder may hold besides the game's own files: the temporary files of
// saves that a crash cut short, the saves in progress of another running copy, and files
// that are not what their names say.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>

#include "platform/store.h"
#include "tests/support/platform.h"

namespace {

namespace fs = std::filesystem;
using testing_platform::PlatformTest;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class PrefsFolderTest : public PlatformTest {
 protected:
  platform::Options options() override {
    auto o = PlatformTest::options();
    o.ownFiles = {"settings.json", "rating.data"};
    return o;
  }

  // The next launch, as far as the folder is concerned.
  void relaunch() {
    platform::shutdown();
    start(options());
  }
};

TEST_F(PrefsFolderTest, AStartRemovesTheTemporariesOfSavesThatNeverFinished) {
  // Two saves killed before their rename, as a crash or a file-size limit leaves them.
  {
    platform::store::Box box = platform::store::open("settings");
    box.store("numberofpieces", 12.0);
    ASSERT_TRUE(box.save());
    platform::files::setInterruptBeforeRename(true);
    box.store("numberofpieces", 20.0);
    EXPECT_FALSE(box.save());
    EXPECT_FALSE(platform::files::writeDocument("rating.data", "1"));
    platform::files::setInterruptBeforeRename(false);
  }
  ASSERT_EQ(namesIn(prefs()).size(), 3u) << "the interrupted saves left no temporary file";

  // What only looks like one, or is not the game's, stays.
  const std::set<std::string> others{"notes.txt",
                                     ".hidden",
                                     ".settings.json",
                                     ".settings.json.backup",
                                     ".settings.json.Ab3dE9",
                                     ".rating.data.saving-abc",
                                     ".rating.data.saving-abcdefg",
                                     ".settings.json.saving-ab-12_",
                                     "settings.json.saving-Ab3dE9",
                                     ".notes.txt.saving-Ab3dE9",
                                     "..settings.json.saving-Ab3dE9"};
  for (const auto& name : others) writeFile(prefs() / name, "theirs");
  fs::create_directories(prefs() / ".settings.json.saving-Folder");
  writeFile(prefs() / ".settings.json.saving-Folder" / "inside", "kept");
  fs::create_symlink(prefs() / "notes.txt", prefs() / ".settings.json.saving-Linked");

  relaunch();
  std::set<std::string> expected = others;
  expected.insert({"settings.json", ".settings.json.saving-Folder", ".settings.json.saving-Linked"});
  EXPECT_EQ(namesIn(prefs()), expected);
  EXPECT_EQ(readFile(prefs() / ".settings.json.saving-Folder" / "inside"), "kept");
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 12.0);
}

TEST_F(PrefsFolderTest, AStartKeepsTheSaveThatAnotherCopyIsMaking) {
  // Another copy of the game, paused in the middle of its save: its temporary file is
  // written, its rename not yet done.
  int paused[2], resume[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  const fs::path box = platform::store::pathOf("settings");
  // Forked with the platform stopped, so that no thread of it holds a lock the child needs.
  platform::shutdown();
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    platform::files::setBeforeRename([&] {
      char c = 1;
      (void)!::write(paused[1], &c, 1);
      (void)!::read(resume[0], &c, 1);
    });
    const bool saved = platform::files::writeAtomically(box, R"({"numberofpieces": 16})");
    ::_exit(saved ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(paused[0], &c, 1), 1);
  ASSERT_EQ(namesIn(prefs()).size(), 1u);

  start(options());
  EXPECT_EQ(namesIn(prefs()).size(), 1u) << "the other copy's temporary file was removed";

  ASSERT_EQ(::write(resume[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other copy's save failed";
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 16.0);
  EXPECT_EQ(namesIn(prefs()), std::set<std::string>{"settings.json"});
  for (const int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);
}

// A box of many keys, `size` bytes long, whose first key is valid.
std::string boxOfSize(std::size_t size) {
  std::string text = R"({"numberofpieces": 16)";
  for (int key = 0; text.size() + 20 < size; ++key)
    text += ",\n\"k" + std::to_string(1000000 + key) + "\": 1";
  text += std::string(size - 1 - text.size(), ' ') + "}";
  return text;
}

struct Hostile {
  const char* label;
  std::function<void(const fs::path& file)> make;
  bool read;  // a box and a document the game takes as they are
};

const Hostile hostileCases[] = {
    {"Pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
    {"LinkToAnEndlessDevice", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, false},
    {"Folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }, false},
    {"OverTheSizeCap",
     [](const fs::path& file) { writeFile(file, boxOfSize(platform::files::maxFileSize + 1)); }, false},
    {"AtTheSizeCap", [](const fs::path& file) { writeFile(file, boxOfSize(platform::files::maxFileSize)); },
     true},
    {"LinkToABox",
     [](const fs::path& file) {
       writeFile(file.string() + ".real", boxOfSize(100));
       fs::create_symlink(file.string() + ".real", file);
     },
     true},
};

class HostileFile : public PrefsFolderTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  // Runs `read` on its own thread; a read that waits is freed by opening the pipe's other
  // end, so that the test fails rather than hangs.
  template <typename Read>
  auto readWithoutWaiting(const fs::path& file, Read read) {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ADD_FAILURE() << "reading " << file.filename() << " waits";
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    return result.get();
  }
};

TEST_P(HostileFile, ReadsAsADamagedBoxAtOnce) {
  const Hostile& c = GetParam();
  const fs::path box = platform::store::pathOf("settings"), document = prefs() / "rating.data";
  c.make(box);
  c.make(document);

  const auto values = readWithoutWaiting(box, [] { return platform::store::open("settings").values(); });
  const auto text = readWithoutWaiting(document, [] { return platform::files::readDocument("rating.data"); });
  if (c.read) {
    EXPECT_EQ(values.at("numberofpieces"), platform::store::Value(16.0));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->substr(0, 21), R"({"numberofpieces": 16)");
  } else {
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(text, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(hostileCases),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
