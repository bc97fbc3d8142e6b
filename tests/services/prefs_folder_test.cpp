// What the preferences folder may hold besides the game's own files: the temporary files of
// saves that a crash cut short, and the saves in progress of another running copy.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/store.h"
#include "tests/services/fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::PlatformTest;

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
                                     ".rating.data.abc",
                                     ".rating.data.abcdefg",
                                     ".settings.json.ab-12_"};
  for (const auto& name : others) writeFile(prefs() / name, "theirs");
  fs::create_directories(prefs() / ".settings.json.Folder");
  writeFile(prefs() / ".settings.json.Folder" / "inside", "kept");
  fs::create_symlink(prefs() / "notes.txt", prefs() / ".settings.json.Linked");

  relaunch();
  std::set<std::string> expected = others;
  expected.insert({"settings.json", ".settings.json.Folder", ".settings.json.Linked"});
  EXPECT_EQ(namesIn(prefs()), expected);
  EXPECT_EQ(readFile(prefs() / ".settings.json.Folder" / "inside"), "kept");
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 12.0);
}

TEST_F(PrefsFolderTest, AStartKeepsTheSaveThatAnotherCopyIsMaking) {
  // Another copy of the game, paused in the middle of its save: its temporary file is
  // written, its rename not yet done.
  int paused[2], resume[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    platform::files::setBeforeRename([&] {
      char c = 1;
      (void)!::write(paused[1], &c, 1);
      (void)!::read(resume[0], &c, 1);
    });
    const bool saved =
        platform::files::writeAtomically(platform::store::pathOf("settings"), R"({"numberofpieces": 16})");
    ::_exit(saved ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(paused[0], &c, 1), 1);
  ASSERT_EQ(namesIn(prefs()).size(), 1u);

  relaunch();
  EXPECT_EQ(namesIn(prefs()).size(), 1u) << "the other copy's temporary file was removed";

  ASSERT_EQ(::write(resume[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other copy's save failed";
  EXPECT_EQ(platform::store::open("settings").number("numberofpieces"), 16.0);
  EXPECT_EQ(namesIn(prefs()), std::set<std::string>{"settings.json"});
  for (const int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);
}

}  // namespace
