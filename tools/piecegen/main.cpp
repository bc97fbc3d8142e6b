// Writes the piece masks ("9p1.png", "9p1@2x.png", ...) and the outline pictures
// ("9outline.png", ...) into the folder given as the first argument: of every piece count, or
// of the one count given as the second argument (so that the build can run them side by side).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "pieces/pieces.h"
#include "tools/piecegen/cut.h"

namespace {

// Where the outline picture's left edge lies on the board: centre 290, width 388.
constexpr double outlineLeft = 290 - 388 / 2.0;
constexpr int outlineWidth = 388, outlineHeight = 320;

struct Tier {
  const char* suffix;
  int factor;
};
constexpr Tier tiers[] = {{"", 1}, {"@2x", 2}, {"@4x", 4}};

void save(cairo_surface_t* surface, const std::string& file) {
  cairo_surface_flush(surface);
  if (cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + file);
}

// Coverage of a polygon, given in board pixels of one tier, on the w x h pixels whose top-left
// is board pixel (x0, y0): the share of a 16 x 16 grid of sample points per pixel that lies
// inside. The samples sit at the same board points for every piece and an edge shared by two
// pieces is intersected the same way for both, so each sample belongs to exactly one piece
// and neighbouring masks add up to full coverage.
std::vector<int> coverage(const std::vector<piecegen::Pt>& poly, int x0, int y0, int w, int h) {
  constexpr int n = 16;
  std::vector<int> counts(static_cast<std::size_t>(w) * h, 0);
  std::vector<double> xs;
  for (int row = 0; row < h * n; ++row) {
    const double y = y0 + (row + 0.5) / n;
    xs.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      piecegen::Pt a = poly[i], b = poly[(i + 1) % poly.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);  // one direction for both pieces
      xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    int* line = counts.data() + static_cast<std::size_t>(row / n) * w;
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Sample columns, counted on the whole board, whose points lie in [xs[k], xs[k + 1]).
      const long from = std::max(0L, static_cast<long>(std::ceil(xs[k] * n - 0.5)) - long(x0) * n);
      const long to = std::min(long(w) * n, static_cast<long>(std::ceil(xs[k + 1] * n - 0.5)) - long(x0) * n);
      for (long j = from; j < to;) {
        const long pixel = j / n, end = std::min(to, (pixel + 1) * n);
        line[pixel] += static_cast<int>(end - j);
        j = end;
      }
    }
  }
  return counts;
}

// Each piece drawn over its neighbours with normal blending lets a + (1 - a) of two meeting
// edges come out as 1 - a(1 - a), a faint line along every cut. Grown by one pixel (the largest
// coverage of each pixel's 3 x 3 neighbourhood) each mask is full wherever the edge was
// antialiased, so whichever piece lies on top covers the seam; the overlap shows the same
// picture from both pieces. The antialiased rim moves out by that pixel and keeps its shape.
// Only board pixels (from board pixel (x0, y0) at the mask's top-left) grow: the outer edges
// lie on whole pixels and must not reach past the picture.
std::vector<int> grown(const std::vector<int>& counts, int w, int h, int x0, int y0, int boardLeft,
                       int boardTop, int boardRight, int boardBottom) {
  std::vector<int> out(counts.size(), 0);
  for (int y = std::max(0, boardTop - y0); y < std::min(h, boardBottom - y0); ++y)
    for (int x = std::max(0, boardLeft - x0); x < std::min(w, boardRight - x0); ++x) {
      int c = 0;
      for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u)
          c = std::max(c, counts[static_cast<std::size_t>(v) * w + u]);
      out[static_cast<std::size_t>(y) * w + x] = c;
    }
  return out;
}

// The piece's coverage: 255 where it shows, 0 elsewhere. The mask's centre lies on the piece
// image's centre plus the mask offset times the tier factor; one mask pixel is one image unit.
void writeMask(const piecegen::Cut& cut, int piece, const Tier& tier, const std::string& dir) {
  const pieces::Piece& p = pieces::table(cut.count)[static_cast<std::size_t>(piece - 1)];
  const int f = tier.factor;
  // The piece's image lies on the board from this pixel of the tier.
  const int imageX = (pieces::boardOffset(cut.count, piece) + p.frameX) * f, imageY = p.frameY * f;
  std::vector<piecegen::Pt> shape = piecegen::pieceOutline(cut, piece);
  for (auto& q : shape) q = {q.x * f, q.y * f};  // board pixels of the tier

  const int cx = p.frameWidth * f / 2 + p.maskOffsetX * f;
  const int cy = p.frameHeight * f / 2 + p.maskOffsetY * f;
  // The size is fixed in base units and multiplied by the factor, so the tiers are one mask at
  // three scales; even sizes keep the mask's pixels on the image's pixels.
  double ex = 0, ey = 0;
  for (const auto& q : shape)
    ex = std::max(ex, std::abs(q.x - imageX - cx) / f), ey = std::max(ey, std::abs(q.y - imageY - cy) / f);
  const int w = (2 * static_cast<int>(std::ceil(ex)) + 2) * f,
            h = (2 * static_cast<int>(std::ceil(ey)) + 2) * f;
  const int ox = cx - w / 2, oy = cy - h / 2;

  const int x0 = imageX + ox, y0 = imageY + oy;
  const std::vector<int> counts =
      grown(coverage(shape, x0, y0, w, h), w, h, x0, y0, static_cast<int>(cut.xs.front()) * f,
            static_cast<int>(cut.ys.front()) * f, static_cast<int>(cut.xs.back()) * f,
            static_cast<int>(cut.ys.back()) * f);
  // One 8-bit channel, written as a greyscale PNG: a quarter of the pixels to decode, and the
  // coverage as it stands.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      data[y * stride + x] =
          static_cast<unsigned char>((counts[static_cast<std::size_t>(y) * w + x] * 255 + 128) / 256);
  cairo_surface_mark_dirty(surface);
  save(surface, dir + "/" + pieces::maskStem(cut.count, piece) + tier.suffix + ".png");
  cairo_surface_destroy(surface);
}

// The inner cut lines, soft and light, so the child sees where each piece belongs.
void writeOutline(const piecegen::Cut& cut, const Tier& tier, const std::string& dir) {
  const int f = tier.factor;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outlineWidth * f, outlineHeight * f);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, f, f);
  cairo_translate(cr, -outlineLeft, 0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const auto& line : piecegen::innerLines(cut)) {
    cairo_move_to(cr, line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x, line[i].y);
  }
  cairo_set_source_rgba(cr, 0.08, 0.06, 0.25, 0.35);  // a faint dark halo keeps light areas readable
  cairo_set_line_width(cr, 2.6);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 0.92, 0.75);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_destroy(cr);
  save(surface, dir + "/" + std::to_string(cut.count) + "outline" + tier.suffix + ".png");
  cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [PIECE_COUNT] | --describe\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (dir == "--describe") {  // the cut lines of each count, for checking by eye
    for (int count : pieces::counts) {
      const piecegen::Cut cut = piecegen::makeCut(count);
      std::printf("%d pieces, knob %.1f\n  x:", count, cut.knob);
      for (double x : cut.xs) std::printf(" %.1f", x);
      std::printf("\n  y:");
      for (double y : cut.ys) std::printf(" %.1f", y);
      std::printf("\n");
    }
    return 0;
  }
  try {
    bool any = false;
    for (int count : pieces::counts) {
      if (argc == 3 && std::to_string(count) != argv[2]) continue;
      any = true;
      const piecegen::Cut cut = piecegen::makeCut(count);
      for (const Tier& tier : tiers) {
        for (int piece = 1; piece <= count; ++piece) writeMask(cut, piece, tier, dir);
        writeOutline(cut, tier, dir);
      }
    }
    if (!any) throw std::runtime_error(std::string("no piece count ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "piecegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
