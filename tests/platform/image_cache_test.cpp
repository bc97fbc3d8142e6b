// Images resampled for the window and kept between runs: a kept entry stands in for decoding
// and resampling, and one that is damaged, stale or another's is never shown: the image is
// the same to the pixel as without the cache, and the entry is made again.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/display.h"
#include "platform/imagecache.h"
#include "platform/internal.h"
#include "platform/loader.h"
#include "tests/support/frame.h"
#include "tests/support/platform.h"

namespace {

namespace fs = std::filesystem;
using platform::detail::imageCacheEntry;
using platform::detail::PreparedImage;
using platform::detail::prepareFile;
using platform::detail::prepareFileKept;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

constexpr float density = 0.75f;  // the 4x files on a 1440 x 960 window

std::vector<char> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<char>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything a texture is made of: the size, every part's rectangles, pixels and runs.
void expectSame(const std::optional<PreparedImage>& got, const std::optional<PreparedImage>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!got) return;
  EXPECT_EQ(got->width, want->width);
  EXPECT_EQ(got->height, want->height);
  EXPECT_EQ(got->density, want->density);
  ASSERT_EQ(got->parts.size(), want->parts.size());
  for (std::size_t i = 0; i < got->parts.size(); ++i) {
    const auto &g = got->parts[i], &w = want->parts[i];
    EXPECT_TRUE(SDL_RectEquals(&g.area, &w.area)) << "part " << i;
    EXPECT_TRUE(SDL_RectEquals(&g.held, &w.held)) << "part " << i;
    EXPECT_TRUE(SDL_RectEquals(&g.opaque, &w.opaque)) << "part " << i;
    ASSERT_EQ(g.pixels->w, w.pixels->w);
    ASSERT_EQ(g.pixels->h, w.pixels->h);
    for (int y = 0; y < g.pixels->h; ++y) {
      ASSERT_EQ(std::memcmp(static_cast<const char*>(g.pixels->pixels) + y * g.pixels->pitch,
                            static_cast<const char*>(w.pixels->pixels) + y * w.pixels->pitch,
                            static_cast<std::size_t>(g.pixels->w) * 4),
                0)
          << "part " << i << " row " << y;
    }
    EXPECT_EQ(g.showing.opaque.size(), w.showing.opaque.size()) << "part " << i;
    EXPECT_EQ(g.showing.partial.size(), w.showing.partial.size()) << "part " << i;
  }
}

class ImageCacheTest : public PlatformTest {
 public:
  ImageCacheTest() : PlatformTest(1440, 960) {}
  using PlatformTest::writeImage;

  platform::Options options() override {
    auto o = PlatformTest::options();
    o.cacheDir = cache_;
    return o;
  }
  void SetUp() override {
    PlatformTest::SetUp();
    // A frame's bands around its window, edges partly transparent, colours everywhere: cut
    // into several parts, each resampled.
    writeImage("frame@4x.png", 240, 200, [](int x, int y) {
      const bool window = x >= 60 && x < 180 && y >= 50 && y < 150;
      const int edge = std::min({x, y, 239 - x, 199 - y});
      return Rgba{(x * 7 + y) % 256, (y * 5) % 256, (x ^ y) % 256, window ? 0 : edge < 6 ? 40 * edge : 255};
    });
    writeImage("other@4x.png", 120, 80, [](int x, int y) { return Rgba{x % 256, 90, y % 256, 255}; });
  }

  std::string path(const std::string& file) const { return platform::assetPath(file).string(); }
  std::optional<PreparedImage> kept(const std::string& file = "frame@4x.png", float at = density) {
    return prepareFileKept(path(file), at);
  }
  std::optional<PreparedImage> fresh(const std::string& file = "frame@4x.png", float at = density) {
    return prepareFile(path(file), at);
  }
  fs::path entry(const std::string& file = "frame@4x.png", float at = density) {
    return imageCacheEntry(path(file), at);
  }

  const fs::path cache_ = root_ / "cache";
};

TEST_F(ImageCacheTest, AnImageIsKeptOnceAndReadBackTheSame) {
  const auto original = fresh();
  expectSame(kept(), original);
  ASSERT_TRUE(fs::exists(entry()));
  // The kept entry serves the next run: the file's pixels are no longer read. Its bytes are
  // spoilt, its size and time kept, so only the entry can give the image.
  const auto when = fs::last_write_time(path("frame@4x.png"));
  std::vector<char> spoilt(fs::file_size(path("frame@4x.png")), 'x');
  writeBytes(path("frame@4x.png"), spoilt);
  fs::last_write_time(path("frame@4x.png"), when);
  start(1440, 960);
  ASSERT_FALSE(fresh());
  expectSame(kept(), original);
}

// The folder keeps within its budget, as a window resized through many sizes would outgrow
// it: the entries read longest ago go first, and what went is made again the same.
TEST_F(ImageCacheTest, AFullFolderLetsGoOfWhatWasReadLongestAgo) {
  writeImage("third@4x.png", 160, 90, [](int x, int y) { return Rgba{90, x % 256, y % 256, 255}; });
  const std::string files[] = {"frame@4x.png", "other@4x.png", "third@4x.png"};
  std::uintmax_t all = 0;
  for (const auto& file : files) {
    ASSERT_TRUE(kept(file));
    all += fs::file_size(entry(file));
  }
  fs::remove(entry("third@4x.png"));
  struct Budget {
    explicit Budget(std::uintmax_t bytes) { platform::detail::setImageCacheBudget(bytes); }
    ~Budget() { platform::detail::setImageCacheBudget(256ull << 20); }
  } budget(all - 1);  // one entry too many
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(entry("frame@4x.png"), hourAgo - std::chrono::minutes(1));
  fs::last_write_time(entry("other@4x.png"), hourAgo);
  // Files of other names beside them, older than any entry, are not the cache's to remove.
  const fs::path strangers[] = {cache_ / "notes.pixels", cache_ / (entry().filename().string() + ".old"),
                                cache_ / ("0123456789abcdeg" + std::string(".pixels"))};
  for (const auto& stranger : strangers) {
    std::ofstream(stranger) << "someone else's";
    fs::last_write_time(stranger, hourAgo - std::chrono::hours(1));
  }
  ASSERT_TRUE(kept("frame@4x.png"));  // read again: now the last to go
  ASSERT_TRUE(kept("third@4x.png"));
  EXPECT_TRUE(fs::exists(entry("frame@4x.png")));
  EXPECT_FALSE(fs::exists(entry("other@4x.png")));
  EXPECT_TRUE(fs::exists(entry("third@4x.png")));
  for (const auto& stranger : strangers) EXPECT_TRUE(fs::exists(stranger)) << stranger;
  expectSame(kept("other@4x.png"), fresh("other@4x.png"));
}

TEST_F(ImageCacheTest, NothingIsKeptWhereNothingIsResampled) {
  // The file's own pixels (at 1), no folder, or an unreadable file: prepared as without a cache.
  expectSame(kept("frame@4x.png", 1), fresh("frame@4x.png", 1));
  EXPECT_TRUE(!fs::exists(cache_) || fs::is_empty(cache_));
  expectSame(kept("missing@4x.png"), std::nullopt);
  std::ofstream(assets() / "garbage@4x.png") << "not an image";
  expectSame(kept("garbage@4x.png"), std::nullopt);
  EXPECT_FALSE(fs::exists(entry("garbage@4x.png")));
  platform::detail::setImageCacheFolder({});
  expectSame(kept(), fresh());
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(ImageCacheTest, AFolderThatCannotBeWrittenKeepsNothingAndChangesNothing) {
  fs::remove_all(cache_);
  std::ofstream(cache_) << "a file where the folder would be";
  expectSame(kept(), fresh());
  expectSame(kept(), fresh());
  EXPECT_TRUE(fs::is_regular_file(cache_));
}

// A damaged, stale or foreign entry gives the image as the file gives it, and is made again
// as a clean cache makes it.
struct Damage {
  const char* what;
  std::function<void(ImageCacheTest&, const fs::path& entry)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) {
  *out << damage.what;
}

void flipBit(const fs::path& file, std::size_t at) {
  auto bytes = bytesOf(file);
  ASSERT_LT(at, bytes.size());
  bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  writeBytes(file, bytes);
}

class DamagedEntry : public ImageCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedEntry, IsNeverShownAndIsMadeAgain) {
  ASSERT_TRUE(kept());
  ASSERT_TRUE(fs::exists(entry()));
  GetParam().apply(*this, entry());
  start(1440, 960);  // another run
  const auto want = fresh();
  expectSame(kept(), want);
  // The entry now is the one a clean cache makes, and serves as it does.
  const auto remade = bytesOf(entry());
  fs::remove(entry());
  expectSame(kept(), want);
  EXPECT_EQ(remade, bytesOf(entry()));
  expectSame(kept(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedEntry,
    ::testing::Values(
        Damage{"Empty", [](auto&, const fs::path& e) { fs::resize_file(e, 0); }},
        Damage{"CutInTheHeader", [](auto&, const fs::path& e) { fs::resize_file(e, 20); }},
        Damage{"CutInThePixels", [](auto&, const fs::path& e) { fs::resize_file(e, fs::file_size(e) - 7); }},
        Damage{"LongerThanItSays",
               [](auto&, const fs::path& e) { std::ofstream(e, std::ios::app | std::ios::binary) << "more"; }},
        Damage{"BitFlippedInItsMark", [](auto&, const fs::path& e) { flipBit(e, 2); }},
        Damage{"BitFlippedInItsLengths", [](auto&, const fs::path& e) { flipBit(e, 24); }},
        Damage{"BitFlippedInItsKey", [](auto&, const fs::path& e) { flipBit(e, 44); }},
        Damage{"BitFlippedInAPartsPlace", [](auto&, const fs::path& e) {
                 // The first part's record, after the header, the key and the image's size.
                 const auto bytes = bytesOf(e);
                 const std::size_t key = static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;
                 flipBit(e, 40 + key + 16 + 4);
               }},
        Damage{"BitFlippedInAPixel", [](auto&, const fs::path& e) { flipBit(e, fs::file_size(e) - 301); }},
        Damage{"AnotherFilesEntry",
               [](ImageCacheTest& test, const fs::path& e) {
                 ASSERT_TRUE(test.kept("other@4x.png"));
                 fs::copy_file(test.entry("other@4x.png"), e, fs::copy_options::overwrite_existing);
               }},
        Damage{"TheFileAtAnotherDensity",
               [](ImageCacheTest& test, const fs::path& e) {
                 ASSERT_TRUE(test.kept("frame@4x.png", 0.5f));
                 fs::copy_file(test.entry("frame@4x.png", 0.5f), e, fs::copy_options::overwrite_existing);
               }},
        Damage{"StaleTheFileRedrawnSince",
               [](ImageCacheTest& test, const fs::path&) {
                 const auto when = fs::last_write_time(test.path("frame@4x.png"));
                 test.writeImage("frame@4x.png", 240, 200, [](int x, int y) { return Rgba{y % 256, x % 256, 7, 200}; });
                 fs::last_write_time(test.path("frame@4x.png"), when + std::chrono::seconds(5));
               }},
        Damage{"StaleTheFileTouchedOnly",
               [](ImageCacheTest& test, const fs::path&) {
                 const auto file = test.path("frame@4x.png");
                 fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(30));
               }}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(ImageCacheTest, PixelsAsTheFileHasThemAreStillReadFromIt) {
  // The pieces of a picture are cut from its own pixels: kept or not, they come with it.
  std::shared_ptr<SDL_Surface> first, second, plain;
  ASSERT_TRUE(prepareFileKept(path("frame@4x.png"), density, &first));
  const auto fromEntry = prepareFileKept(path("frame@4x.png"), density, &second);
  expectSame(fromEntry, prepareFile(path("frame@4x.png"), density, &plain));
  ASSERT_TRUE(second && plain);
  ASSERT_EQ(second->h, plain->h);
  EXPECT_EQ(std::memcmp(second->pixels, plain->pixels, static_cast<std::size_t>(plain->pitch) * plain->h), 0);
}

// What a run shows: drawn from decoding ahead, in a first run that keeps the image, a second
// that reads it back, and one without any cache, the same frame.
TEST_F(ImageCacheTest, EveryRunDrawsTheSameFrame) {
  const auto draw = [&] {
    auto batch = platform::preloadImages({"frame.png"}, platform::FileChoice::byDensity);
    auto image = platform::newImageRect(nullptr, "frame.png", 60, 50);
    image->x = 240;
    image->y = 160;
    image->xScale = image->yScale = 2;
    auto frame = velmora::testing::drawnFrame().rgba;
    image->removeSelf();
    return frame;
  };
  const auto first = draw();
  ASSERT_TRUE(fs::exists(entry()));
  start(1440, 960);
  EXPECT_EQ(draw(), first);
  start(1440, 960);
  platform::detail::setImageCacheFolder({});
  EXPECT_EQ(draw(), first);
}

// A window that grows makes its images again at its new density, and asks what an earlier run
// kept first: with the file spoilt since (its size and time kept), only the kept entry can give
// the image, which then shows, as sharp as the window wants.
TEST_F(ImageCacheTest, AnImageMadeAgainForAGrownWindowReadsWhatWasKept) {
  ASSERT_TRUE(kept());  // kept at three quarters by a run in a 1440 x 960 window
  platform::shutdown();
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // no GL behind the window's surface
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  auto o = options();
  o.headless = false;
  o.windowWidth = 960;
  o.windowHeight = 640;
  start(o);
  auto batch = platform::preloadImages({"frame@4x.png"}, platform::FileChoice::exact);
  auto image = platform::newImageRect(nullptr, "frame@4x.png", 60, 50);
  ASSERT_EQ(image->texture()->density(), 0.5f);
  batch = {};
  const auto when = fs::last_write_time(path("frame@4x.png"));
  writeBytes(path("frame@4x.png"), std::vector<char>(fs::file_size(path("frame@4x.png")), 'x'));
  fs::last_write_time(path("frame@4x.png"), when);
  platform::stepFrame();  // the window as it was, looked at

  SDL_SetWindowSize(platform::detail::window(), 1440, 960);
  platform::detail::windowSizeChanged();
  platform::stepFrame();
  platform::detail::remaking().wait();
  platform::stepFrame();
  EXPECT_EQ(image->texture()->density(), density);
  EXPECT_FALSE(image->texture()->parts().empty()) << "the image was made again from its spoilt file";
}

// Where a run keeps them: the folder asked for, else the user's cache folder on the desktop.
struct Folder {
  const char* what;
  bool headless;
  const char* cacheDir;
  const char* xdg;   // XDG_CACHE_HOME, null: unset
  const char* home;  // HOME, null: unset
  const char* want;  // empty: none
};

void PrintTo(const Folder& folder, std::ostream* out) {
  *out << folder.what;
}

class CacheFolder : public ::testing::TestWithParam<Folder> {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_CACHE_HOME", "HOME"}) {
      if (const char* was = std::getenv(v)) saved_.emplace_back(v, was);
    }
  }
  void TearDown() override {
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(CacheFolder, IsTheOneThePlatformFinds) {
  const Folder& f = GetParam();
  const auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  set("XDG_CACHE_HOME", f.xdg);
  set("HOME", f.home);
  platform::Options o;
  o.headless = f.headless;
  o.maker = "Maker";
  o.app = "Game";
  if (f.cacheDir) o.cacheDir = f.cacheDir;
  EXPECT_EQ(platform::detail::imageCacheFolderFor(o), fs::path(f.want));
}

INSTANTIATE_TEST_SUITE_P(
    Places, CacheFolder,
    ::testing::Values(Folder{"Asked", false, "/tmp/asked", "/x", "/h", "/tmp/asked"},
                      Folder{"AskedHeadless", true, "/tmp/asked", nullptr, nullptr, "/tmp/asked"},
                      Folder{"HeadlessNone", true, nullptr, "/x", "/h", ""},
                      Folder{"XdgCacheHome", false, nullptr, "/x", "/h", "/x/Maker/Game"},
                      Folder{"HomeCache", false, nullptr, nullptr, "/h", "/h/.cache/Maker/Game"},
                      Folder{"RelativeXdgIgnored", false, nullptr, "rel", "/h", "/h/.cache/Maker/Game"},
                      Folder{"EmptyXdgIgnored", false, nullptr, "", "/h", "/h/.cache/Maker/Game"},
                      Folder{"NoHome", false, nullptr, nullptr, nullptr, ""},
                      Folder{"RelativeHome", false, nullptr, nullptr, "h", ""}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
