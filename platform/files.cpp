#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/internal.h"
#include "platform/store.h"

namespace platform::files {

namespace {
std::filesystem::path folder_;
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

// ".settings.json.Ab3dE9": what writeAtomically names the temporary file of "settings.json".
bool isTemporaryName(const std::string& name) {
  constexpr std::size_t suffix = 6;  // mkstemp's letters and digits
  if (name.size() < 2 + 1 + suffix || name[0] != '.' || name[name.size() - suffix - 1] != '.') return false;
  return std::all_of(name.end() - suffix, name.end(), [](unsigned char c) { return std::isalnum(c); });
}

void removeStrayTemporaries(const std::filesystem::path& dir) {
  const FolderLock lock(dir, LOCK_EX);
  if (!lock.held()) return;  // a save is in progress: the next start cleans up
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (!isTemporaryName(it->path().filename().string()) ||
        it->symlink_status(entryError).type() != std::filesystem::file_type::regular)
      continue;
    std::filesystem::remove(it->path(), entryError);
  }
}

std::filesystem::path defaultFolder() {
  if (char* pref = SDL_GetPrefPath("Halvenor", "Velmora")) {
    std::filesystem::path path(pref);
    SDL_free(pref);
    return path;
  }
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : current;
}
}  // namespace

void setFolder(const std::filesystem::path& folder) {
  folder_ = folder;
}
std::filesystem::path folder() {
  return folder_;
}

std::optional<std::string> readDocument(const std::string& name) {
  std::ifstream in(folder_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool writeDocument(const std::string& name, const std::string& content) {
  return writeAtomically(folder_ / name, content);
}

bool writeAtomically(const std::filesystem::path& path, const std::string& content) {
  std::error_code error;
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(dir, error);

  const FolderLock lock(dir, LOCK_SH);
  // The temporary file lives next to the target so that the rename stays on one file system.
  std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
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
  files::setFolder(options.prefsDir.empty() ? files::defaultFolder() : options.prefsDir);
  // Saves that a crash or a kill cut short leave their temporary file; nothing else would
  // ever remove it.
  files::removeStrayTemporaries(files::folder());
}

}  // namespace platform::detail
