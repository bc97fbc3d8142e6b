// The real game, started as a user starts it, among the user's own files: it writes and removes
// only its own files, and only in its own folder. Where that folder can be neither had nor made,
// it says so in one line, plays with the defaults and saves nothing anywhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/drive/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Files a user keeps in a home folder: dotfiles and backups of every shape, some named after
// the game's own files, one of them shaped as an older game's unfinished save.
const std::map<std::string, std::string> decoys{
    {".profile.backup", "export PATH\n"}, {".vimrc.swp123", "set number\n"},
    {".settings.json.backup", "{}"},      {".rating.data.old", "2"},
    {".rating.data.Ab3dE9", "1"},         {".settings.json.saving-", "{}"},
    {".bashrc", "alias l='ls -l'\n"},     {"notes.txt", "milk\n"},
};
// Where the game has no business, files that carry its own names are the user's too.
const std::map<std::string, std::string> namesakes{{"settings.json", R"({"editor": "vim"})"},
                                                   {"rating.data", "five stars\n"}};

// What a folder holds, each entry by name: its kind, content and time of change.
std::map<std::string, std::string> look(const fs::path& dir) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::ostringstream about;
    about << info.st_mode << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " ";
    if (S_ISREG(info.st_mode)) about << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    seen[entry.path().filename().string()] = about.str();
  }
  return seen;
}

void fill(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::create_directories(dir);
  for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
}

std::string readAll(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

// A home folder mounted read-only for the game alone, in a mount namespace of its own.
const char* const readOnlyHome = R"(mount --bind -r "$HOME" "$HOME" && exec "$0")";

struct Start {
  fs::path root, home, here;  // `here`: the folder the game is started from
  std::map<std::string, std::string> env;
  bool homeReadOnly = false;
  fs::path ownFolder;  // empty where the game can have none
};

struct Trigger {
  const char* label;
  std::function<void(Start&)> arrange;
};

const Trigger triggers[] = {
    // Started from the home folder, as a desktop starts it.
    {"DataFolderIsAFile",
     [](Start& r) {
       std::ofstream(r.root / "file") << "x";
       r.here = r.home;
       r.env = {{"HOME", r.home}, {"XDG_DATA_HOME", r.root / "file"}};
     }},
    {"NeitherHomeNorDataFolderSet", [](Start& r) { r.env = {}; }},
    {"HomeOnAReadOnlyFileSystem",
     [](Start& r) {
       r.env = {{"HOME", r.home}};
       r.homeReadOnly = true;
     }},
    // The game's own folder: its own two files appear there, beside what was there before.
    {"OwnFolder",
     [](Start& r) {
       r.env = {{"HOME", r.home}, {"XDG_DATA_HOME", r.root / "data"}};
       r.ownFolder = r.root / "data" / "Halvenor" / "Velmora";
     }},
};

class GameFolder : public ::testing::TestWithParam<Trigger> {
 protected:
  // Starts the game, lets it run past its hand-over and ends it as the desktop does.
  int play(const Start& run) {
    std::vector<std::string> env{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "SDL_VIDEODRIVER=offscreen",
                                 "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    // What a sanitizer build was told, it is told too.
    for (const char* name : {"TSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    for (const auto& [name, value] : run.env) env.push_back(name + "=" + value);
    std::vector<std::string> args{VELMORA_GAME};
    if (run.homeReadOnly) args = {"unshare", "-rm", "sh", "-c", readOnlyHome, VELMORA_GAME};
    const fs::path errors = run.root / "stderr";

    // Made before the fork: the child only opens, duplicates and executes.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t game = ::fork();
    if (game == 0) {
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = ::open("/dev/null", O_WRONLY);
      if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0 || ::chdir(run.here.c_str()) != 0)
        ::_exit(126);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    // The rating step runs at the hand-over, 4.5 s after start-up: a game with a folder has
    // written its rating state by then; one without is given that long and more.
    const auto until = std::chrono::steady_clock::now() + (run.ownFolder.empty() ? 8s : 60s);
    while (std::chrono::steady_clock::now() < until &&
           (run.ownFolder.empty() || !fs::exists(run.ownFolder / "rating.data")))
      std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    ::kill(game, SIGTERM);
    int status = 0;
    ::waitpid(game, &status, 0);
    complaints_ = readAll(errors);
    fs::remove(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string complaints_;
};

TEST_P(GameFolder, TouchesNothingButItsOwnFiles) {
  velmora::drive::ScratchDir scratch("folder");
  ASSERT_FALSE(scratch.path().empty());
  Start run{.root = scratch.path(), .home = scratch / "home", .here = scratch / "here"};
  GetParam().arrange(run);
  for (const auto& dir : {run.home, run.here}) {
    fill(dir, decoys);
    fill(dir, namesakes);
  }
  if (!run.ownFolder.empty()) fill(run.ownFolder, decoys);
  if (run.homeReadOnly && std::system("unshare -rm sh -c 'mount --bind -r /tmp /tmp' 2>/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace can be made here";
  const auto home = look(run.home), here = look(run.here), root = look(run.root);
  const auto own = run.ownFolder.empty() ? decltype(home){} : look(run.ownFolder);

  EXPECT_EQ(play(run), 0) << complaints_;

  EXPECT_EQ(look(run.home), home) << "the home folder changed";
  EXPECT_EQ(look(run.here), here) << "the folder the game started from changed";
  if (run.ownFolder.empty()) {
    EXPECT_EQ(look(run.root), root) << "the game made a folder";
    EXPECT_TRUE(std::regex_match(complaints_, std::regex("velmora: no folder for the settings \\([^\n]+\\): "
                                                         "playing with the defaults, saving nothing\n")))
        << complaints_;
    return;
  }
  auto after = look(run.ownFolder);
  EXPECT_TRUE(after.contains("settings.json"));
  EXPECT_EQ(readAll(run.ownFolder / "rating.data"), "1");
  after.erase("settings.json");
  after.erase("rating.data");
  EXPECT_EQ(after, own) << "the game's folder lost or changed what the user keeps there";
  EXPECT_EQ(complaints_, "");
}

INSTANTIATE_TEST_SUITE_P(Starts, GameFolder, ::testing::ValuesIn(triggers),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
