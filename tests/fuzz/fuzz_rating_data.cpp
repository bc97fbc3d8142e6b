// Any bytes in "rating.data": the rating step never crashes, and a state it writes is one of
// its own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/store.h"
#include "platform/system.h"
#include "services/links.h"
#include "startup/rating.h"
#include "tools/drive/headless.h"

// Setup starts the platform once per process, in a folder named by process id so parallel runs
// stay apart. Each input then replaces the same document, is read back, goes through the rating
// step and any alert it raises, and is read again.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmora-fuzz-rating-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::init(velmora::drive::headless({}, dir, {}, 480, 320));
  velmora::setStoreTarget(velmora::StoreTarget::google);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!platform::files::writeDocument(velmora::rating::fileName, input)) return 0;
  const auto before = velmora::rating::readState();
  // The bytes must survive the round trip exactly, since the last check compares against the
  // input.
  if (!before || *before != input) std::abort();
  velmora::rating::ratingStep();
  if (platform::alert::isShowing()) {
    // Size picks the answer, so an input replays identically: 8 bytes dismiss, 9 press button 1.
    const int button = static_cast<int>(size % 4);
    if (button == 0) {
      platform::alert::dismiss();
    } else {
      platform::alert::press(button);
    }
  }
  const auto after = velmora::rating::readState();
  if (!after) std::abort();
  // Unchanged input passes too, as the step may write nothing.
  if (*after != input && *after != "0" && *after != "1" && *after != "2" && *after != "10") std::abort();
  (void)velmora::rating::versionNumber(input);
  return 0;
}
