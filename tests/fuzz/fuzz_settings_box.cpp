// Any bytes in the settings box file: it opens without crashing, and every setting reads
// back as a valid value.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store.h"
#include "services/settings.h"

namespace {

// Each input replaces the settings box's file, which is then opened as a box and read through the
// settings getters. Their results must lie in the valid ranges, and a failed check aborts, which
// the fuzzer reports as a crash. The folder is set up once per process and serves every input.
std::filesystem::path folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("velmora-fuzz-box-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    platform::files::setFolder(d);
    return d;
  }();
  return dir;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = folder();
  {
    // The inner scope ends the stream's life, so the bytes are flushed to the file before the box
    // is opened from it.
    std::ofstream out(platform::store::pathOf(velmora::settings::boxName),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto box = platform::store::open(velmora::settings::boxName);
  const int pieces = velmora::settings::numberofpieces(box);
  check(pieces == 9 || pieces == 12 || pieces == 16 || pieces == 20 || pieces == 24);
  const double margin = velmora::settings::margin(box);
  check(margin >= velmora::settings::minMargin && std::isfinite(margin));
  const double place = velmora::settings::puzzleplace(box);
  // Only NaN differs from itself, so this refuses NaN but lets an infinity pass.
  check(place == place);
  (void)velmora::settings::backhelp(box);
  (void)velmora::settings::outline(box);
  (void)velmora::settings::adsactive3(box);
  // What was read writes back and reads again the same.
  if (box.save()) check(platform::store::open(velmora::settings::boxName).values() == box.values());
  return 0;
}
