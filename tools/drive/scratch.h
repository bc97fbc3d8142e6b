#pragma once

// A fresh folder under the temporary folder for one run of the game (its settings, its
// documents), removed with everything in it when its owner goes.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::drive {

// A fresh folder under the temporary folder, removed with everything in it when its owner
// goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("velmora-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::drive
