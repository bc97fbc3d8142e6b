// Writes the piece masks ("9p1.png", "9p1@2x.png", ...) and the outline pictures
// ("9outline.png", ...) of every piece count into the folder given as the only argument.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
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

void tracePolygon(cairo_t* cr, const std::vector<piecegen::Pt>& pts) {
  cairo_move_to(cr, pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
  cairo_close_path(cr);
}

// White where the piece shows, transparent elsewhere. The mask's centre lies on the piece
// image's centre plus the mask offset times the tier factor; one mask pixel is one image unit.
void writeMask(const piecegen::Cut& cut, int piece, const Tier& tier, const std::string& dir) {
  const pieces::Piece& p = pieces::table(cut.count)[static_cast<std::size_t>(piece - 1)];
  const int f = tier.factor;
  const double boardX = pieces::boardOffset(cut.count, piece) + p.frameX, boardY = p.frameY;
  std::vector<piecegen::Pt> shape = piecegen::pieceOutline(cut, piece);
  for (auto& q : shape) q = {(q.x - boardX) * f, (q.y - boardY) * f};  // image units

  const int cx = p.frameWidth * f / 2 + p.maskOffsetX * f;
  const int cy = p.frameHeight * f / 2 + p.maskOffsetY * f;
  // The size is fixed in base units and multiplied by the factor, so the tiers are one mask at
  // three scales; even sizes keep the mask's pixels on the image's pixels.
  double ex = 0, ey = 0;
  for (const auto& q : shape)
    ex = std::max(ex, std::abs(q.x - cx) / f), ey = std::max(ey, std::abs(q.y - cy) / f);
  const int w = (2 * static_cast<int>(std::ceil(ex)) + 2) * f,
            h = (2 * static_cast<int>(std::ceil(ey)) + 2) * f;
  const int ox = cx - w / 2, oy = cy - h / 2;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -ox, -oy);
  tracePolygon(cr, shape);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR | --describe\n", argv[0]);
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
    for (int count : pieces::counts) {
      const piecegen::Cut cut = piecegen::makeCut(count);
      for (const Tier& tier : tiers) {
        for (int piece = 1; piece <= count; ++piece) writeMask(cut, piece, tier, dir);
        writeOutline(cut, tier, dir);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "piecegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
