#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/internal.h"
#include "platform/store.h"

namespace platform::files {

namespace {
std::filesystem::path folder_;
bool interruptBeforeRename_ = false;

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

std::filesystem::path defaultFolder(const Options& options) {
  if (char* pref =
          options.app.empty() ? nullptr : SDL_GetPrefPath(options.maker.c_str(), options.app.c_str())) {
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

  // The temporary file lives next to the target so that the rename stays on one file system.
  std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && interruptBeforeRename_) return false;  // as a crash would: the temporary file stays
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void setInterruptBeforeRename(bool interrupt) {
  interruptBeforeRename_ = interrupt;
}

}  // namespace platform::files

namespace platform::detail {

void filesInit(const Options& options) {
  files::setInterruptBeforeRename(false);
  files::setFolder(options.prefsDir.empty() ? files::defaultFolder(options) : options.prefsDir);
}

}  // namespace platform::detail
