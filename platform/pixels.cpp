/*
 * Turns picture files into the pixels the renderer holds: a file is read, checked for damage and
 * decoded, brought to RGBA32, searched by alpha for where anything shows, cut into parts around
 * large empty areas, and each part is copied or shrunk to the wanted density. Masks take the same
 * decoding but end as coverage bytes, and a masked picture is composed first and then prepared
 * like any other. One area-averaging resampler serves every change of size. Surfaces pass by
 * ownership from step to step, and failure travels as a null surface or an empty optional. The
 * loops read four bytes a pixel with alpha last, so pixels must be RGBA32 before they are
 * searched, cut or resampled.
 */
#include "platform/pixels.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/damage.h"
#include "platform/mask.h"

namespace platform::detail {

namespace {

// Content is found in blocks of this many image pixels a side; a hole smaller than a few
// blocks is not worth another part.
constexpr int block = 16;
// Both limits must be met before a region is cut: 16 blocks are 4096 image pixels, and the hole
// must also be a tenth of the region, so a large picture is not cut up for a small gap.
constexpr int minHoleBlocks = 16;
constexpr float minHoleShare = 0.1f;
// Each cut leaves up to four pieces, so two levels give at most 16 parts an image.
constexpr int maxSplitDepth = 2;
// Image pixels a part holds beyond its area where the image goes on, so that a filtered
// edge samples the real neighbours. A multiple of four, as the blocks are: a dense file
// resampled to three quarters or a half then holds its parts on the image's own grid of
// texels, so that a part drawn at its pixels is copied, not stretched by one.
constexpr int apron = 4;

// A cell is full when all its pixels have alpha 255 and empty when all have alpha 0; anything
// between is partial.
enum Cell : unsigned char { empty = 0, partial = 1, full = 2 };

// The result is fully transparent, since SDL zeroes new pixels, and null when it cannot be made.
// Sides below 1 become 1.
Surface newSurface(int w, int h) {
  return Surface(
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32));
}

// Rows are pitch bytes apart, which may be more than four times the width, so rows must be stepped
// by pitch. The product is taken in the wide type to keep tall images from overflowing int.
const unsigned char* row(const SDL_Surface& s, int y) {
  return static_cast<const unsigned char*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}
unsigned char* row(SDL_Surface& s, int y) {
  return static_cast<unsigned char*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// The source pixels each output pixel of a resampled line covers, and how much of each: output
// o covers count[o] pixels from first[o], with weights from offset[o] in weight.
struct Spans {
  std::vector<int> first, count, offset;
  std::vector<float> weight;
};

// The weights of one output pixel add up to 1. Three pixels into two gives a step of 1.5: output 0
// takes pixel 0 with 0.667 and pixel 1 with 0.333, output 1 takes pixel 1 with 0.333 and pixel 2
// with 0.667. Both length and out must be above 0.
Spans spans(int from, int length, int out) {
  Spans r;
  r.first.resize(static_cast<std::size_t>(out));
  r.count.resize(static_cast<std::size_t>(out));
  r.offset.resize(static_cast<std::size_t>(out));
  const double step = static_cast<double>(length) / out;
  for (int o = 0; o < out; ++o) {
    // Rounding must not reach past either end of the line.
    const double a = from + o * step, b = std::min<double>(from + (o + 1) * step, from + length);
    // Clamped so that a start rounded up to the end of the line still names a real pixel.
    const int first = std::clamp(static_cast<int>(std::floor(a)), from, from + length - 1);
    const auto at = static_cast<std::size_t>(o);
    r.first[at] = first;
    r.offset[at] = static_cast<int>(r.weight.size());
    for (int i = first; i < b; ++i) {
      const double cover = std::min<double>(b, i + 1) - std::max<double>(a, i);
      if (cover > 0) r.weight.push_back(static_cast<float>(cover / step));
    }
    r.count[at] = static_cast<int>(r.weight.size()) - r.offset[at];
  }
  return r;
}

// The largest rectangle of cells of one kind inside a region of a grid, in cells.
SDL_Rect largestRect(const std::vector<unsigned char>& cells, int stride, SDL_Rect region, Cell kind) {
  // Each column's height counts the matching cells in a run ending at the current row; the stack
  // keeps columns of rising height. A lower column closes the taller ones before it, and each
  // closed one is measured as a rectangle. Heights 2, 3, 1 give 3 x 1 and then 2 x 2, so the best
  // area is 4. The extra last column stays 0 and closes whatever is left in every row.
  std::vector<int> height(static_cast<std::size_t>(region.w) + 1, 0);
  std::vector<int> stack;
  SDL_Rect best{0, 0, 0, 0};
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = 0; x < region.w; ++x) {
      const bool hit = cells[static_cast<std::size_t>(y * stride + region.x + x)] == kind;
      height[static_cast<std::size_t>(x)] = hit ? height[static_cast<std::size_t>(x)] + 1 : 0;
    }
    stack.clear();
    for (int x = 0; x <= region.w; ++x) {
      const int h = height[static_cast<std::size_t>(x)];  // the sentinel column is 0
      while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= h) {
        const int top = height[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        // After the pop, the column now on top is the nearest one to the left that is lower, so
        // the rectangle reaches back to just after it.
        const int left = stack.empty() ? 0 : stack.back() + 1;
        // The strict comparison keeps the first found among equal areas. The result is in grid
        // cells, not relative to the region, and has width 0 when nothing matches.
        if (top * (x - left) > best.w * best.h) best = {region.x + left, y - top + 1, x - left, top};
      }
      stack.push_back(x);
    }
  }
  return best;
}

// The smallest rectangle of the region holding all its cells that are not empty.
SDL_Rect trimmed(const std::vector<unsigned char>& cells, int stride, SDL_Rect region) {
  // The bounds start inside out, so a region without content leaves x1 below x0 and is told apart
  // from one with a single cell.
  int x0 = region.x + region.w, y0 = region.y + region.h, x1 = region.x - 1, y1 = region.y - 1;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      if (cells[static_cast<std::size_t>(y * stride + x)] == empty) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < x0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Trims the region, takes its largest empty rectangle out and goes on with the four strips around
// it, until no hole is large enough or the depth is used up. The regions added to out do not
// overlap and together hold every cell that is not empty.
void split(const std::vector<unsigned char>& cells, int stride, SDL_Rect region, int depth,
           std::vector<SDL_Rect>& out) {
  region = trimmed(cells, stride, region);
  if (region.w == 0) return;
  if (depth < maxSplitDepth) {
    const SDL_Rect hole = largestRect(cells, stride, region, empty);
    const int area = hole.w * hole.h;
    if (area >= minHoleBlocks &&
        static_cast<float>(area) >= minHoleShare * static_cast<float>(region.w * region.h)) {
      const int right = region.x + region.w, bottom = region.y + region.h;
      // The strips above and below take the full width, those at the sides just the hole's height,
      // so no cell is held twice. A 4 x 4 hole at 3,3 in a 10 x 10 region leaves 30 + 30 + 12 + 12
      // = 84 cells, which is 100 less the hole's 16.
      const SDL_Rect around[4] = {{region.x, region.y, region.w, hole.y - region.y},
                                  {region.x, hole.y + hole.h, region.w, bottom - hole.y - hole.h},
                                  {region.x, hole.y, hole.x - region.x, hole.h},
                                  {hole.x + hole.w, hole.y, right - hole.x - hole.w, hole.h}};
      for (const SDL_Rect& r : around) {
        if (r.w > 0 && r.h > 0) split(cells, stride, r, depth + 1, out);
      }
      return;
    }
  }
  out.push_back(region);
}

// Rectangles that do not meet give all zeros, so callers can test the width alone.
SDL_Rect intersect(SDL_Rect a, SDL_Rect b) {
  SDL_Rect r{};
  if (!SDL_IntersectRect(&a, &b, &r)) return {0, 0, 0, 0};
  return r;
}

// The rectangle must lie inside the source, as nothing here clips it. Rows are copied one by one
// because the two pitches can differ.
Surface copyRect(const SDL_Surface& src, SDL_Rect from) {
  Surface out = newSurface(from.w, from.h);
  if (!out) return out;
  for (int y = 0; y < from.h; ++y)
    std::memcpy(row(*out, y), row(src, from.y + y) + static_cast<std::ptrdiff_t>(from.x) * 4,
                static_cast<std::size_t>(from.w) * 4);
  return out;
}

// Whether none of four RGBA32 pixels shows: their alpha bytes, tested together.
bool noneShows(const unsigned char* pixels) {
  // The mask is built from bytes in memory order, so it falls on the alpha bytes whatever the
  // machine's byte order. The caller must have four whole pixels left, as 16 bytes are read.
  static const std::uint64_t alphas = [] {
    const unsigned char bytes[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    std::uint64_t mask = 0;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
  }();
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, pixels, sizeof a);
  std::memcpy(&b, pixels + 8, sizeof b);
  return ((a | b) & alphas) == 0;
}

}  // namespace

// Takes ownership of the surface: it is either handed back as it is or freed, even when the
// conversion fails, so the caller must not use its pointer afterwards. Null in gives null out.
Surface toRGBA(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return Surface(surface);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  return Surface(converted);
}

// Gives the surface in whatever format the decoder chose. A file that cannot be read, is found
// damaged or does not decode ends on one path: the reason is reported and null returned.
Surface decodeWhole(const std::string& path) {
  std::string bytes, why;
  if (readWhole(path, bytes, why)) why = damageOf(path, bytes);
  if (why.empty()) {
    // The stream reads straight from bytes without copying them, so bytes must outlive the
    // decoding; the 1 makes the loader close the stream.
    SDL_RWops* from = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (SDL_Surface* decoded = from ? IMG_Load_RW(from, 1) : nullptr) return Surface(decoded);
    why = SDL_GetError();
  }
  sayUnreadable(path, why);
  // Set after the report, so that SDL_GetError gives the caller this reason and not one left by a
  // call in between.
  SDL_SetError("%s", why.c_str());
  return nullptr;
}

namespace {
// An 8-bit greyscale file as the image library gives it: each pixel indexes a grey ramp, with
// no colour made transparent. Its pixels are the coverage as they stand.
bool greyRamp(const SDL_Surface& s) {
  // Index i must be grey i for all 256 entries, because only then can an index byte be used as
  // coverage without looking up its colour.
  const SDL_Palette* palette = s.format->palette;
  if (s.format->format != SDL_PIXELFORMAT_INDEX8 || !palette || palette->ncolors != 256 ||
      SDL_HasColorKey(const_cast<SDL_Surface*>(&s)))
    return false;
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = palette->colors[i];
    if (c.r != i || c.g != i || c.b != i || c.a != 255) return false;
  }
  return true;
}
}  // namespace

// A grey ramp skips the conversion to RGBA and its bytes become the coverage directly; other
// formats go through toRGBA. Null when decoding or conversion fails.
std::shared_ptr<const Mask> decodeMask(const std::string& path, std::string file) {
  Surface decoded = decodeWhole(path);
  if (!decoded) return nullptr;
  if (!greyRamp(*decoded)) {
    const Surface rgba = toRGBA(decoded.release());
    return rgba ? Mask::fromPixels(*rgba, std::move(file)) : nullptr;
  }
  const auto w = static_cast<std::size_t>(decoded->w);
  // Coverage is packed with no padding, w bytes a row, so the rows are copied apart from the
  // surface's pitch.
  std::vector<unsigned char> coverage(w * static_cast<std::size_t>(decoded->h));
  for (int j = 0; j < decoded->h; ++j) {
    const auto* row =
        static_cast<const unsigned char*>(decoded->pixels) + static_cast<std::ptrdiff_t>(j) * decoded->pitch;
    std::copy(row, row + w, coverage.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * w));
  }
  return Mask::fromCoverage(decoded->w, decoded->h, std::move(coverage), std::move(file));
}

Surface decodeFile(const std::string& path) {
  return toRGBA(decodeWhole(path).release());
}

// Finds the size from the first 4096 bytes without decoding: at fixed places for a PNG, by walking
// the segments for a JPEG. Nothing is returned for other formats, for a size of 0, or when the
// JPEG's frame header lies beyond those bytes.
std::optional<SDL_Point> declaredSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  // A JPEG's frame header follows its tables; these files keep them small.
  unsigned char head[4096];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  const auto be16 = [&](std::size_t at) { return head[at] << 8 | head[at + 1]; };
  const auto be32 = [&](std::size_t at) { return be16(at) << 16 | be16(at + 2); };
  static constexpr unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (got >= 24 && std::memcmp(head, png, sizeof png) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    // A stored size with its top bit set comes out negative here and is refused by the test below.
    const SDL_Point size{be32(16), be32(20)};
    if (size.x > 0 && size.y > 0) return size;
    return std::nullopt;
  }
  if (got < 4 || head[0] != 0xff || head[1] != 0xd8) return std::nullopt;
  // The bound keeps the farthest read, the second width byte at at + 8, within what was read.
  for (std::size_t at = 2; at + 9 <= got;) {
    if (head[at] != 0xff) return std::nullopt;
    const int marker = head[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    // Start of frame, any kind but the tables and arithmetic-coding markers among them.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      // A frame header stores height before width: height at + 5, width at + 7.
      const SDL_Point size{be16(at + 7), be16(at + 5)};
      if (size.x > 0 && size.y > 0) return size;
      return std::nullopt;
    }
    // The stored length counts its own two bytes but not the marker's two. A segment at 2 with
    // length 16 is followed by one at 20.
    at += 2 + static_cast<std::size_t>(be16(at + 2));
  }
  return std::nullopt;
}

// Each output pixel is the average of the source area it covers, with colours weighted by alpha so
// that hidden colours do not bleed into edges. Opaque red averaged with a transparent black pixel
// gives red 255 at alpha 128, where a plain average would darken the red to 128. The rectangle
// must lie inside src.
Surface resampleArea(const SDL_Surface& src, SDL_Rect from, int outW, int outH) {
  outW = std::max(1, outW);
  outH = std::max(1, outH);
  if (from.w <= 0 || from.h <= 0) return newSurface(outW, outH);
  // An unchanged size is copied, which keeps the bytes exact, even the colours of transparent
  // pixels.
  if (outW == from.w && outH == from.h) return copyRect(src, from);
  const Spans across = spans(from.x, from.w, outW);
  const Spans down = spans(from.y, from.h, outH);
  Surface out = newSurface(outW, outH);
  if (!out) return out;
  // One output row at a time: the source rows it covers summed down into one premultiplied
  // line, then that line summed across. A large image is shared among a few threads.
  const auto rows = [&](int begin, int end) {
    // One line for each call, so threads share no scratch memory; each writes its own rows of out,
    // so no lock is needed.
    std::vector<float> line(static_cast<std::size_t>(from.w) * 4);
    for (int y = begin; y < end; ++y) {
      std::fill(line.begin(), line.end(), 0.0f);
      const auto oy = static_cast<std::size_t>(y);
      for (int k = 0; k < down.count[oy]; ++k) {
        const float w = down.weight[static_cast<std::size_t>(down.offset[oy] + k)];
        const unsigned char* in = row(src, down.first[oy] + k) + static_cast<std::ptrdiff_t>(from.x) * 4;
        float* l = line.data();
        for (int x = 0; x < from.w; ++x, in += 4, l += 4) {
          const float wa = w * static_cast<float>(in[3]);
          l[0] += wa * static_cast<float>(in[0]);
          l[1] += wa * static_cast<float>(in[1]);
          l[2] += wa * static_cast<float>(in[2]);
          l[3] += wa;
        }
      }
      unsigned char* o = row(*out, y);
      for (int x = 0; x < outW; ++x, o += 4) {
        const auto ox = static_cast<std::size_t>(x);
        float r = 0, g = 0, b = 0, a = 0;
        // The spans count columns of the whole source, while the line begins at from.x.
        const float* l = line.data() + static_cast<std::ptrdiff_t>(across.first[ox] - from.x) * 4;
        const float* w = across.weight.data() + across.offset[ox];
        for (int k = 0; k < across.count[ox]; ++k, l += 4) {
          r += w[k] * l[0];
          g += w[k] * l[1];
          b += w[k] * l[2];
          a += w[k] * l[3];
        }
        // Alpha is on 0..255 here. What would round to 0 is cleared, which also keeps the division
        // below from meeting a zero.
        if (a <= 0.5f) {
          o[0] = o[1] = o[2] = o[3] = 0;
          continue;
        }
        const float inverse = 1.0f / a;
        o[0] = static_cast<unsigned char>(std::min(255.0f, r * inverse + 0.5f));
        o[1] = static_cast<unsigned char>(std::min(255.0f, g * inverse + 0.5f));
        o[2] = static_cast<unsigned char>(std::min(255.0f, b * inverse + 0.5f));
        o[3] = static_cast<unsigned char>(std::min(255.0f, a + 0.5f));
      }
    }
  };
  // The cost is taken as source width times output rows: 2000 pixels across into 400 rows is
  // 800000 and stays on this thread. The reported number of cores may be 0, hence the floor of 1.
  const std::size_t work = static_cast<std::size_t>(from.w) * static_cast<std::size_t>(outH);
  const unsigned threads =
      work < 1000000 ? 1 : std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::jthread> helpers;
  // Rounded up so that no row is left over: 10 rows for 4 threads give chunks of 3, as 0-3, 3-6,
  // 6-9 and 9-10. With few rows a chunk may begin past the end, and its loop then does nothing.
  const int chunk = (outH + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  try {
    for (unsigned t = 1; t < threads; ++t) {
      const int begin = static_cast<int>(t) * chunk;
      helpers.emplace_back(rows, begin, std::min(outH, begin + chunk));
    }
  } catch (const std::system_error&) {
    // Rows already done by helpers are written again with the same values.
    helpers.clear();  // joined; this thread does it all
    rows(0, outH);
    return out;
  }
  rows(0, std::min(outH, chunk));
  // Clearing joins the helpers, which must be finished before out and the spans they refer to go
  // away.
  helpers.clear();
  return out;
}

Surface fittedPixels(const SDL_Surface& src, SDL_Rect from, int heldW, int heldH, float perX, float perY) {
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(heldW) * perX)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(heldH) * perY)));
  return resampleArea(src, from, w, h);
}

// Adds a smaller copy to parts that would be drawn below half their held size. The held pixels are
// already shrunk by density, so the scale is divided by it: 0.2 device pixels per image pixel at
// density 0.5 is 0.4 per held pixel, and a copy is made.
void fitAhead(PreparedImage& image, float devicePerImagePixel) {
  const float per = devicePerImagePixel / image.density;
  // Written as a negated range so that a scale that is not a number is turned away too.
  if (!(per > 0 && per < 0.5f)) return;
  for (PreparedPart& part : image.parts) {
    if (!part.pixels) continue;
    const SDL_Surface& held = *part.pixels;
    part.fitted = fittedPixels(held, {0, 0, held.w, held.h}, held.w, held.h, per, per);
    if (part.fitted) part.fittedPer = per;
  }
}

// Each run is the byte offset of its first pixel's alpha and a length in pixels, and stays within
// one row. With a pitch of 400, opaque pixels 10 to 14 of row 1 give offset 400 + 40 + 3 = 443 and
// length 5.
ShowingRuns findShowing(const unsigned char* pixels, int pitch, int width, int height) {
  ShowingRuns runs;
  const auto stretch = [&](std::vector<PixelRun>& into, const unsigned char* row, int first, int x) {
    if (x > first)
      into.push_back(
          {static_cast<std::uint32_t>(row + 4 * first + 3 - pixels), static_cast<std::uint32_t>(x - first)});
  };
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    // Each pass skips transparent pixels, then takes an opaque stretch, then a partial one; any
    // alpha fits one of the three, so x moves on. Alphas 0, 255, 255, 128 give an opaque run of 2
    // and a partial run of 1.
    for (int x = 0; x < width;) {
      // Most pixels of an outline are transparent: skipped four at once.
      while (x + 4 <= width && noneShows(row + 4 * x)) x += 4;
      while (x < width && row[4 * x + 3] == 0) ++x;
      int first = x;
      while (x < width && row[4 * x + 3] == 255) ++x;
      stretch(runs.opaque, row, first, x);
      first = x;
      while (x < width && row[4 * x + 3] != 0 && row[4 * x + 3] != 255) ++x;
      stretch(runs.partial, row, first, x);
    }
  }
  return runs;
}

// The size kept is that of the source in image pixels, whatever the density; density is held to
// 0.01..1, so parts are not enlarged. A part whose pixels cannot be made is left out, and a fully
// transparent image has a size but no parts.
PreparedImage prepare(const SDL_Surface& rgba, float density) {
  PreparedImage image;
  image.width = rgba.w;
  image.height = rgba.h;
  image.density = std::clamp(density, 0.01f, 1.0f);
  if (rgba.w <= 0 || rgba.h <= 0) return image;

  // Where anything shows, to the pixel.
  int x0 = rgba.w, y0 = rgba.h, x1 = -1, y1 = -1;
  for (int y = 0; y < rgba.h; ++y) {
    const unsigned char* p = row(rgba, y);
    int first = -1, last = -1;
    for (int x = 0; x < rgba.w; ++x) {
      if (p[x * 4 + 3] == 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return image;  // fully transparent: nothing to hold
  const SDL_Rect bounds{x0, y0, x1 - x0 + 1, y1 - y0 + 1};

  // Blocks from the content's corner: empty, partly or fully opaque.
  const int bw = (bounds.w + block - 1) / block, bh = (bounds.h + block - 1) / block;
  std::vector<unsigned char> cells(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), empty);
  std::vector<int> opaqueCount(cells.size(), 0), shownCount(cells.size(), 0);
  for (int y = 0; y < bounds.h; ++y) {
    const unsigned char* p = row(rgba, bounds.y + y) + static_cast<std::ptrdiff_t>(bounds.x) * 4;
    const std::size_t base = static_cast<std::size_t>(y / block) * static_cast<std::size_t>(bw);
    for (int x = 0; x < bounds.w; ++x) {
      const unsigned char a = p[x * 4 + 3];
      const std::size_t c = base + static_cast<std::size_t>(x / block);
      shownCount[c] += a != 0;
      opaqueCount[c] += a == 255;
    }
  }
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      const std::size_t c = static_cast<std::size_t>(by * bw + bx);
      // Blocks at the right and bottom may be cut short, so fullness is judged by the pixels
      // really there: content 40 wide has 3 columns, and the last needs 8 x 16 opaque pixels, not
      // 256.
      const int cw = std::min(block, bounds.w - bx * block), ch = std::min(block, bounds.h - by * block);
      cells[c] = opaqueCount[c] == cw * ch ? full : shownCount[c] > 0 ? partial : empty;
    }
  }

  std::vector<SDL_Rect> regions;
  split(cells, bw, {0, 0, bw, bh}, 0, regions);
  const SDL_Rect whole{0, 0, rgba.w, rgba.h};
  // Cells are counted from the content's corner; the cut to bounds takes off what the last blocks
  // stick out.
  const auto toPixels = [&](SDL_Rect r) {
    return intersect({bounds.x + r.x * block, bounds.y + r.y * block, r.w * block, r.h * block}, bounds);
  };
  for (const SDL_Rect& region : regions) {
    PreparedPart part;
    part.area = toPixels(region);
    const SDL_Rect core = largestRect(cells, bw, region, full);
    part.opaque = core.w > 0 ? intersect(toPixels(core), part.area) : SDL_Rect{0, 0, 0, 0};
    // An area from x 2 and 32 wide would be held from -2 to 38; the image's edge cuts that to 0 to
    // 38.
    part.held = intersect(
        {part.area.x - apron, part.area.y - apron, part.area.w + 2 * apron, part.area.h + 2 * apron}, whole);
    if (image.density >= 1) {
      part.pixels = copyRect(rgba, part.held);
    } else {
      const int w =
          std::max(1, static_cast<int>(std::lround(static_cast<float>(part.held.w) * image.density)));
      const int h =
          std::max(1, static_cast<int>(std::lround(static_cast<float>(part.held.h) * image.density)));
      part.pixels = resampleArea(rgba, part.held, w, h);
    }
    if (!part.pixels) continue;
    // Runs are searched in the held pixels, after any resampling. They stay empty just when the
    // opaque area fills everything held, and then there is nothing to tell apart.
    if (!SDL_RectEquals(&part.opaque, &part.held))
      part.showing = findShowing(static_cast<const unsigned char*>(part.pixels->pixels), part.pixels->pitch,
                                 part.pixels->w, part.pixels->h);
    image.parts.push_back(std::move(part));
  }
  return image;
}

// Gives nothing when the file cannot be decoded or converted. When decoded is given, it receives
// the full-size RGBA pixels on success and is left untouched on failure.
std::optional<PreparedImage> prepareFile(const std::string& path, float density,
                                         std::shared_ptr<SDL_Surface>* decoded) {
  SDL_Surface* loaded = decodeWhole(path).release();
  if (!loaded) return std::nullopt;
  // Asked of the file's own format before toRGBA, which gives every surface an alpha channel and
  // may free this one. A palette or a colour key can hide pixels, so either sends the image
  // through the search.
  const bool opaque = !SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) &&
                      loaded->format->palette == nullptr && SDL_HasColorKey(loaded) == SDL_FALSE;
  Surface rgba = toRGBA(loaded);
  if (!rgba) return std::nullopt;
  std::optional<PreparedImage> image;
  if (!opaque) {
    image = prepare(*rgba, density);
  } else {
    // One part, opaque all over: nothing to look for.
    image.emplace();
    image->width = rgba->w;
    image->height = rgba->h;
    image->density = std::clamp(density, 0.01f, 1.0f);
    PreparedPart part;
    part.area = part.held = part.opaque = {0, 0, rgba->w, rgba->h};
    if (image->density < 1) {
      part.pixels = resampleArea(
          *rgba, part.held,
          std::max(1, static_cast<int>(std::lround(static_cast<float>(rgba->w) * image->density))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(rgba->h) * image->density))));
    } else if (!decoded) {
      // Nobody else wants the pixels, so the part takes them over without a copy.
      part.pixels = std::move(rgba);
    } else {
      // Both the caller and the part keep pixels here, so the part gets its own.
      part.pixels = copyRect(*rgba, part.held);
    }
    if (!part.pixels) return std::nullopt;
    image->parts.push_back(std::move(part));
  }
  if (decoded && rgba) *decoded = std::shared_ptr<SDL_Surface>(rgba.release(), SDL_FreeSurface);
  return image;
}

// Works at one output pixel per source pixel and looks the mask up at each pixel's centre, one
// mask pixel to a unit. maskX and maskY move the mask's centre from the picture's centre. With 200
// pixels shown 100 wide and a mask 50 wide in the middle, mx0 is 25, and pixels 50 to 149 fall on
// mask columns 0 to 49.
PreparedImage prepareMasked(const SDL_Surface& picture, float srcX, float srcY, float srcW, float srcH,
                            float width, float height, const Mask& mask, float maskX, float maskY,
                            float density) {
  const int w = std::max(1, static_cast<int>(std::ceil(srcW)));
  const int h = std::max(1, static_cast<int>(std::ceil(srcH)));
  Surface out = newSurface(w, h);  // zeroed by SDL
  if (!out) return {};
  // An empty size would divide by zero below; the blank surface gives an image without parts.
  if (width <= 0 || height <= 0 || srcW <= 0 || srcH <= 0) return prepare(*out, density);
  const float unitsPerPixelX = width / srcW, unitsPerPixelY = height / srcH;
  // Mask top-left in the image's units from its top-left corner.
  const float mx0 = width / 2 + maskX - static_cast<float>(mask.width()) / 2.0f;
  const float my0 = height / 2 + maskY - static_cast<float>(mask.height()) / 2.0f;
  // The columns are the same for every row, so they are worked out once.
  std::vector<int> maskCol(static_cast<std::size_t>(w)), srcCol(static_cast<std::size_t>(w));
  for (int i = 0; i < w; ++i) {
    maskCol[static_cast<std::size_t>(i)] =
        static_cast<int>(std::floor((static_cast<float>(i) + 0.5f) * unitsPerPixelX - mx0));
    srcCol[static_cast<std::size_t>(i)] = static_cast<int>(std::floor(srcX)) + i;
  }
  const int srcRow0 = static_cast<int>(std::floor(srcY));
  const auto& cov = mask.coverage();
  for (int j = 0; j < h; ++j) {
    unsigned char* o = row(*out, j);
    const int sy = srcRow0 + j;
    const int my = static_cast<int>(std::floor((static_cast<float>(j) + 0.5f) * unitsPerPixelY - my0));
    // Rows outside the picture or the mask stay transparent: beyond its edges the mask hides.
    if (sy < 0 || sy >= picture.h || my < 0 || my >= mask.height()) continue;
    const unsigned char* srow = row(picture, sy);
    const unsigned char* mrow = cov.data() + static_cast<std::ptrdiff_t>(my) * mask.width();
    for (int i = 0; i < w; ++i) {
      const int sx = srcCol[static_cast<std::size_t>(i)];
      const int mx = maskCol[static_cast<std::size_t>(i)];
      if (sx < 0 || sx >= picture.w || mx < 0 || mx >= mask.width()) continue;
      const unsigned c = mrow[mx];
      if (c == 0) continue;
      const unsigned char* sp = srow + static_cast<std::ptrdiff_t>(sx) * 4;
      unsigned char* op = o + static_cast<std::ptrdiff_t>(i) * 4;
      op[0] = sp[0];
      op[1] = sp[1];
      op[2] = sp[2];
      // Rounded to the nearest: full coverage leaves alpha as it was, and 200 under coverage 128
      // becomes 100. The colours are copied unmultiplied, as resampleArea does the weighting by
      // alpha itself.
      op[3] = static_cast<unsigned char>((sp[3] * c + 127) / 255);
    }
  }
  return prepare(*out, density);
}

// The file's pixels per unit come from the end of its name before the extension, 1 without a
// suffix. A name ending in @2x.png at 1.5 device pixels per unit gives 0.75; at 1.92 it gives
// 0.96, which counts as 1.
float densityFor(const std::string& file, float devicePixelsPerUnit) {
  const auto slash = file.find_last_of('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const float own = stem.ends_with("@4x") ? 4.0f : stem.ends_with("@2x") ? 2.0f : 1.0f;
  const float density = devicePixelsPerUnit / own;
  // Close to the file's own pixels, resampling would only soften it.
  return density >= 0.95f ? 1.0f : density;
}

}  // namespace platform::detail
