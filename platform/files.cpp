#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/store.h"

namespace platform::files {

namespace {
std::filesystem::path folder_;
// Without a folder the documents live here, for this run only.
std::map<std::string, std::string> inMemory_;
bool interruptBeforeRename_ = false;
std::function<void()> beforeRename_;

bool writeAll(int fd, const std::string& content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// A save holds its folder's lock shared from before its temporary file exists until after the
// rename; the clean-up at start takes it alone. So the clean-up never sees the temporary file
// of a save in progress, in this copy of the game or another. Where the file system has no
// locks, the clean-up does nothing and saves go on as before.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& dir, int operation)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    if (operation == LOCK_EX) {
      held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
      return;
    }
    // The clean-up holds the lock for one look at a small folder; should it be stopped
    // there, the save goes ahead after a second rather than freeze the game.
    for (int tries = 0; tries < 1000 && !held_; ++tries) {
      held_ = ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
      if (!held_ && errno != EWOULDBLOCK && errno != EINTR) return;
      if (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  int fd() const { return fd_; }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// ".settings.json.saving-Ab3dE9": what writeAtomically names the temporary file of
// "settings.json". The marker keeps a user's ".settings.json.backup" from looking like one.
constexpr std::string_view savingMarker = ".saving-";
constexpr std::size_t uniqueLetters = 6;  // mkstemp's letters and digits

std::string temporaryPattern(const std::filesystem::path& path) {
  return "." + path.filename().string() + std::string(savingMarker) + std::string(uniqueLetters, 'X');
}

// Whether a file is what writeAtomically left of an unfinished save of one of these files.
bool isTemporaryOf(const std::string& name, const std::vector<std::string>& files) {
  const std::size_t tail = savingMarker.size() + uniqueLetters;
  if (name.size() < 2 + tail || name[0] != '.') return false;
  const std::string_view saved = std::string_view(name).substr(1, name.size() - 1 - tail);
  if (std::find(files.begin(), files.end(), saved) == files.end()) return false;
  if (name.compare(name.size() - tail, savingMarker.size(), savingMarker) != 0) return false;
  return std::all_of(name.end() - uniqueLetters, name.end(), [](unsigned char c) { return std::isalnum(c); });
}

void removeStrayTemporaries(const std::filesystem::path& dir, const std::vector<std::string>& files) {
  const FolderLock lock(dir, LOCK_EX);
  if (!lock.held()) return;  // a save is in progress: the next start cleans up
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (!isTemporaryOf(it->path().filename().string(), files) ||
        it->symlink_status(entryError).type() != std::filesystem::file_type::regular)
      continue;
    std::filesystem::remove(it->path(), entryError);
  }
}

// SDL's preferences folder of the game, made if need be; none when it can be neither had nor
// made. There is no second choice: the folder the game was started from is the user's.
std::filesystem::path defaultFolder(const Options& options) {
  char* pref = options.app.empty() ? nullptr : SDL_GetPrefPath(options.maker.c_str(), options.app.c_str());
  if (!pref) {
    std::fprintf(stderr, "%s: no folder for the settings (%s): playing with the defaults, saving nothing\n",
                 program_invocation_short_name, options.app.empty() ? "no game name" : SDL_GetError());
    return {};
  }
  std::filesystem::path path(pref);
  SDL_free(pref);
  return path;
}
}  // namespace

void setFolder(const std::filesystem::path& folder) {
  folder_ = folder;
  inMemory_.clear();
}
std::filesystem::path folder() {
  return folder_;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  // Looked at before it is opened: opening a pipe waits for a writer, and opening a device
  // may do anything.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  // Looked at again once open, in case another file took its name in between.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= maxFileSize) {
    // One byte more than allowed, to see a file that grew since.
    std::string buffer(maxFileSize + 1, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (!failed && got <= maxFileSize) {
      buffer.resize(got);
      text = std::move(buffer);
    }
  }
  ::close(fd);
  return text;
}

std::optional<std::string> readDocument(const std::string& name) {
  if (!folder_.empty()) return readFile(folder_ / name);
  const auto it = inMemory_.find(name);
  if (it == inMemory_.end()) return std::nullopt;
  return it->second;
}

bool documentTooLarge(const std::string& name) {
  struct stat info {};
  return !folder_.empty() && ::stat((folder_ / name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uintmax_t>(info.st_size) > maxFileSize;
}

bool writeDocument(const std::string& name, const std::string& content) {
  if (!folder_.empty()) return writeAtomically(folder_ / name, content);
  inMemory_[name] = content;
  return true;
}

bool writeAtomically(const std::filesystem::path& path, const std::string& content) {
  std::error_code error;
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(dir, error);

  const FolderLock lock(dir, LOCK_SH);
  // The temporary file lives next to the target so that the rename stays on one file system.
  std::string temp = (dir / temporaryPattern(path)).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && beforeRename_) beforeRename_();
  if (ok && interruptBeforeRename_) return false;  // as a crash would: the temporary file stays
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  if (lock.fd() >= 0) ::fsync(lock.fd());
  return true;
}

bool writeFile(const std::filesystem::path& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat info {};
  const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bool ok = writeAll(fd, content);
  ok = (::close(fd) == 0) && ok;
  // A part of a file is worse than none; a device (/dev/full), or a link to what was written,
  // is not ours to remove.
  if (!ok && plain && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  return ok;
}

void setInterruptBeforeRename(bool interrupt) {
  interruptBeforeRename_ = interrupt;
}

void setBeforeRename(std::function<void()> hook) {
  beforeRename_ = std::move(hook);
}

}  // namespace platform::files

namespace platform::detail {

void filesInit(const Options& options) {
  files::setInterruptBeforeRename(false);
  files::setBeforeRename(nullptr);
  files::setFolder(options.prefsDir.empty() ? files::defaultFolder(options) : options.prefsDir);
  // Saves that a crash or a kill cut short leave their temporary file; nothing else would
  // ever remove it.
  if (!files::folder().empty()) files::removeStrayTemporaries(files::folder(), options.ownFiles);
}

std::filesystem::path imageCacheFolderFor(const Options& options) {
  if (!options.cacheDir.empty()) return options.cacheDir;
  if (options.headless || options.app.empty()) return {};
  const auto from = [](const char* variable) -> std::filesystem::path {
    const char* value = std::getenv(variable);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
  };
  std::filesystem::path base = from("XDG_CACHE_HOME");
  // Only an absolute one counts, as for every XDG folder.
  if (base.empty() || base.is_relative()) {
    const std::filesystem::path home = from("HOME");
    if (home.empty() || home.is_relative()) return {};
    base = home / ".cache";
  }
  return base / options.maker / options.app;
}

}  // namespace platform::detail
