// The piece masks as files: one 8-bit grey channel each, read as the coverage it holds, and
// every piece cut with them exactly as with the four-channel files they replace.

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "platform/display.h"
#include "platform/pixels.h"

namespace {

using platform::Mask;
namespace detail = platform::detail;

// Checks the mask files at three levels: the PNG header of each generated mask, the coverage
// decoded from several kinds of image, and the pixels of pieces cut with the masks. The last two
// compare two routes to one mask, the direct mask decoder and a decoding to RGBA that is then
// turned into coverage. The helpers write the sample images into a scratch folder that lives as
// long as the test's Scratch object, so paths from it must not be used after that.
std::string asset(const std::string& name) {
  return std::string(VELMORA_ASSET_DIR) + "/" + name;
}

const char* suffixOf(int factor) {
  // Any factor other than 1 or 2 gets the 4x suffix.
  return factor == 1 ? "" : factor == 2 ? "@2x" : "@4x";
}

// Where these tests write their files; gone with the test.
class Scratch {
 public:
  // The folder's path is declared further down, yet it is already set here, since members are
  // initialised before the constructor's body runs.
  Scratch() { std::filesystem::create_directories(dir_); }
  ~Scratch() {
    std::error_code ignored;
    // The overload with an error code doesn't throw for a failed removal, which matters in a
    // destructor, where an escaping exception would end the program.
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("velmora-maskfiles-" + std::to_string(::getpid()));
};

// A mask as it was read before masks had one channel: decoded to RGBA, luminance times alpha.
std::shared_ptr<const Mask> readAsFourChannels(const std::string& path) {
  // A file that can't be decoded gives an empty surface, passed on as null for the caller to
  // assert on.
  detail::Surface rgba = detail::decodeFile(path);
  return rgba ? Mask::fromPixels(*rgba, path) : nullptr;
}

using CairoSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A cairo image of w x h, each pixel's four bytes (in memory order) from f(x, y), written as PNG.
void writeCairo(const std::string& path, cairo_format_t format, int w, int h,
                const std::function<std::uint32_t(int, int)>& f) {
  CairoSurface s(cairo_image_surface_create(format, w, h), &cairo_surface_destroy);
  unsigned char* data = cairo_image_surface_get_data(s.get());
  // Rows start a stride apart, not a width apart: cairo aligns them to four bytes, so 23 one-byte
  // pixels take 24.
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // An A8 pixel is one byte; the other formats used here take a 32-bit word with alpha (unused
      // in RGB24), red, green and blue from the top byte down.
      if (format == CAIRO_FORMAT_A8)
        data[y * stride + x] = static_cast<unsigned char>(f(x, y));
      else
        *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = f(x, y);
    }
  // Cairo must be told that the pixels were changed behind its back before it uses the surface
  // again.
  cairo_surface_mark_dirty(s.get());
  ASSERT_EQ(cairo_surface_write_to_png(s.get(), path.c_str()), CAIRO_STATUS_SUCCESS) << path;
}

// The four-channel file a mask was before: premultiplied white at its coverage.
void writeWhiteAtCoverage(const std::string& path, const Mask& mask) {
  writeCairo(path, CAIRO_FORMAT_ARGB32, mask.width(), mask.height(), [&](int x, int y) -> std::uint32_t {
    const std::uint32_t c = mask.at(static_cast<float>(x), static_cast<float>(y));
    // Premultiplied white has all four channels equal to its alpha: coverage 128 gives 0x80808080.
    // Luminance is then full, and times alpha it comes back as 128.
    return c << 24 | c << 16 | c << 8 | c;
  });
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty string, which headerOf turns down by its size.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8-bit palette image of w x h, index (x, y) % 256 from f, saved by the image library.
void writePalette(const std::string& path, int w, int h, bool grey, const std::function<int(int, int)>& f) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(s, nullptr);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<Uint8>(i);
    // The colour palette wraps at 256, so index 5 becomes (35, 250, 15); the grey one maps each
    // index to itself, so there the index is the expected coverage.
    colours[i] = grey ? SDL_Color{v, v, v, 255}
                      : SDL_Color{static_cast<Uint8>(i * 7), static_cast<Uint8>(255 - i),
                                  static_cast<Uint8>(i * 3), 255};
  }
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      static_cast<unsigned char*>(s->pixels)[y * s->pitch + x] = static_cast<unsigned char>(f(x, y) % 256);
  // The result is kept so that the surface is freed before the assertion, which returns from the
  // function when it fails.
  const int saved = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  ASSERT_EQ(saved, 0) << path << ": " << SDL_GetError();
}

// The bytes of a PNG file: its header's bit depth and colour type, and whether a chunk makes a
// colour transparent.
struct PngHeader {
  // No PNG has these values, so a missing or malformed file fails the depth and colour type checks
  // instead of passing unnoticed.
  int depth = -1, colourType = -1;
  bool transparency = false;
};

PngHeader headerOf(const std::string& path) {
  const std::string bytes = readFile(path);
  PngHeader h;
  // 33 bytes are the 8 of the signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of checksum. Its data starts at byte 16, with width and height first, which puts
  // the bit depth at 24 and the colour type at 25.
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return h;
  h.depth = static_cast<unsigned char>(bytes[24]);
  h.colourType = static_cast<unsigned char>(bytes[25]);
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const auto b = [&](std::size_t i) {
      // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into the
      // higher bits.
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    const std::uint32_t length = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    if (bytes.compare(at + 4, 4, "tRNS") == 0) h.transparency = true;
    // The length counts the data alone; the other 12 bytes are the length field, the type and the
    // checksum. IHDR with its 13 bytes leads from 8 to 33.
    at += 12 + length;
  }
  return h;
}

TEST(MaskFiles, EveryPieceMaskIsOneGreyChannelOfEightBits) {
  for (int count : pieces::counts)
    for (int factor : {1, 2, 4})
      for (int n = 1; n <= count; ++n) {
        const std::string file = pieces::maskStem(count, n) + suffixOf(factor) + ".png";
        const PngHeader h = headerOf(asset(file));
        EXPECT_EQ(h.depth, 8) << file;
        EXPECT_EQ(h.colourType, 0) << file << ": greyscale, no alpha";
        EXPECT_FALSE(h.transparency) << file;
      }
}

// Whatever a mask file holds, it is read as its RGBA decoding's luminance times alpha: one
// grey channel as it stands, anything else as before. Odd widths pad every row.
TEST(MaskFiles, EveryKindOfFileIsReadAsLuminanceTimesAlpha) {
  constexpr int w = 23, h = 17;
  const auto value = [](int x, int y) { return (x * 37 + y * 11 + 5) % 256; };  // 5 at (0, 0)
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    // A negative number means that no fixed value is expected and the two decodings are only
    // compared with each other.
    int firstCoverage;  // at (0, 0)
  };
  const Case cases[] = {
      {"one grey channel",
       [&](const std::string& p) {
         writeCairo(p, CAIRO_FORMAT_A8, w, h,
                    [&](int x, int y) { return static_cast<std::uint32_t>(value(x, y)); });
       },
       5},
      {"white at its alpha, as the pieces were",
       [&](const std::string& p) {
         writeCairo(p, CAIRO_FORMAT_ARGB32, w, h, [&](int x, int y) {
           const auto c = static_cast<std::uint32_t>(value(x, y));
           return c << 24 | c << 16 | c << 8 | c;
         });
       },
       5},
      {"colours at their alpha",
       [&](const std::string& p) {
         writeCairo(p, CAIRO_FORMAT_ARGB32, w, h, [&](int x, int y) {
           // No channel exceeds alpha, as premultiplied colour requires: red is 0, about half or
           // all of it, green 0 or all, blue a third. At (0, 0) alpha is 5, red and green are 0
           // and blue is 1, too little to reach a coverage of 1.
           const auto a = static_cast<std::uint32_t>(value(x, y)), r = a * (x % 3) / 2, g = a * (y % 2),
                      b = a / 3;
           return a << 24 | r << 16 | g << 8 | b;
         });
       },
       0},
      {"opaque colours",
       [&](const std::string& p) {
         writeCairo(p, CAIRO_FORMAT_RGB24, w, h, [&](int x, int y) {
           return static_cast<std::uint32_t>(value(x, y)) << 16 | static_cast<std::uint32_t>(x * 9) << 8 |
                  200u;
         });
       },
       -1},
      {"a grey palette", [&](const std::string& p) { writePalette(p, w, h, true, value); }, 5},
      {"a palette of colours", [&](const std::string& p) { writePalette(p, w, h, false, value); }, -1},
  };
  const Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.path("mask.png");
    // Every case writes to the same path, so both decodings must be done before the next case
    // replaces the file.
    c.write(path);
    const auto before = readAsFourChannels(path);
    const auto read = detail::decodeMask(path, "mask.png");
    ASSERT_TRUE(before && read);
    EXPECT_EQ(read->width(), w);
    EXPECT_EQ(read->height(), h);
    EXPECT_EQ(read->file(), "mask.png");
    EXPECT_EQ(read->coverage(), before->coverage());
    // The comparison above would still hold if both routes went wrong in the same way; a known
    // value at one pixel rules that out there.
    if (c.firstCoverage >= 0) {
      EXPECT_EQ(read->at(0, 0), c.firstCoverage);
    }
  }
  EXPECT_EQ(detail::decodeMask(scratch.path("none.png"), "none.png"), nullptr);
}

void expectSamePixels(const detail::PreparedImage& a, const detail::PreparedImage& b) {
  // A failed ASSERT leaves only this helper, not the test that called it. The part counts must
  // match before the loop, which indexes both lists with one counter.
  ASSERT_EQ(a.parts.size(), b.parts.size());
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    const detail::PreparedPart &p = a.parts[i], &q = b.parts[i];
    EXPECT_TRUE(SDL_RectEquals(&p.area, &q.area) && SDL_RectEquals(&p.held, &q.held) &&
                SDL_RectEquals(&p.opaque, &q.opaque));
    ASSERT_TRUE(p.pixels && q.pixels);
    ASSERT_EQ(p.pixels->w, q.pixels->w);
    ASSERT_EQ(p.pixels->h, q.pixels->h);
    for (int y = 0; y < p.pixels->h; ++y) {
      const auto* r = static_cast<const unsigned char*>(p.pixels->pixels) + y * p.pixels->pitch;
      const auto* s = static_cast<const unsigned char*>(q.pixels->pixels) + y * q.pixels->pitch;
      // Compares the four bytes of each pixel in the row and leaves out the padding up to the
      // pitch, which may differ between the surfaces.
      ASSERT_EQ(std::memcmp(r, s, static_cast<std::size_t>(p.pixels->w) * 4), 0) << "row " << y;
    }
  }
}

// Each piece of a puzzle's picture, cut with its mask as the game reads it and with the
// four-channel file it was before, pixel for pixel.
TEST(MaskFiles, PiecesAreCutAsWithTheFourChannelFiles) {
  struct Case {
    int count, factor, puzzle;
  };
  // Each tier is tried once, with its own piece count and picture, which covers every scale
  // without cutting every combination.
  const Case cases[] = {{9, 1, 2}, {16, 2, 5}, {24, 4, 1}};
  const Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " pieces at " + std::to_string(c.factor) + "x");
    const detail::Surface picture =
        detail::decodeFile(asset("puzzle" + std::to_string(c.puzzle) + suffixOf(c.factor) + ".jpg"));
    const pieces::Layout* layout = pieces::layout(c.count, c.factor);
    ASSERT_TRUE(picture && layout);
    const auto& table = pieces::table(c.count);
    // Frame i and table row i describe the same piece, so the lists must be equally long; mask
    // names count from 1, hence i + 1 below.
    ASSERT_EQ(layout->sheet.frames.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::string file =
          pieces::maskStem(c.count, static_cast<int>(i) + 1) + suffixOf(c.factor) + ".png";
      SCOPED_TRACE(file);
      const auto mask = detail::decodeMask(asset(file), file);
      ASSERT_TRUE(mask);
      writeWhiteAtCoverage(scratch.path(file), *mask);
      const auto before = readAsFourChannels(scratch.path(file));
      ASSERT_TRUE(before);
      // Checked before cutting, so that a difference in the pixels can't come from the rewritten
      // file holding another coverage.
      EXPECT_EQ(mask->coverage(), before->coverage());
      const platform::SheetFrame& f = layout->sheet.frames[i];
      const auto cut = [&](const Mask& m) {
        // The layout was fetched for this factor, so its frames go in as they are, while the
        // table's mask offsets are in base units and need scaling: an offset of 3 becomes 12 at
        // 4x.
        return detail::prepareMasked(*picture, static_cast<float>(f.x), static_cast<float>(f.y),
                                     static_cast<float>(f.width), static_cast<float>(f.height),
                                     static_cast<float>(f.width), static_cast<float>(f.height), m,
                                     static_cast<float>(table[i].maskOffsetX * c.factor),
                                     static_cast<float>(table[i].maskOffsetY * c.factor), 1);
      };
      expectSamePixels(cut(*mask), cut(*before));
    }
  }
}

}  // namespace
