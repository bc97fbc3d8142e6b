#include "tools/piecegen/cut.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pieces/pieces.h"

namespace piecegen {

namespace {

void gridSize(int count, int& columns, int& rows) {
  switch (count) {
    case 9: columns = 3, rows = 3; return;
    case 12: columns = 4, rows = 3; return;
    case 16: columns = 4, rows = 4; return;
    case 20: columns = 5, rows = 4; return;
    case 24: columns = 6, rows = 4; return;
    default: throw std::runtime_error("no cut for " + std::to_string(count) + " pieces");
  }
}

struct Box {
  double left, top, right, bottom;  // board coordinates
};

Box frameOnBoard(int count, int piece) {
  const pieces::Piece& p = pieces::table(count)[static_cast<std::size_t>(piece - 1)];
  const double off = pieces::boardOffset(count, piece);
  return {off + p.frameX, static_cast<double>(p.frameY), off + p.frameX + p.frameWidth,
          static_cast<double>(p.frameY + p.frameHeight)};
}

// One edge from a to b; when d is not 0 a knob of depth d bulges along the unit normal n
// at the middle. The points run from a to b, both included.
std::vector<Pt> edge(Pt a, Pt b, Pt n, double d) {
  std::vector<Pt> out;
  out.push_back(a);
  if (d == 0) {
    out.push_back(b);
    return out;
  }
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const Pt t{(b.x - a.x) / len, (b.y - a.y) / len};
  const Pt mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  // The knob in units of four times its depth: u along the edge from its middle, v outward.
  // Three cubic curves: a shoulder dipping slightly in, the round head on a narrower neck,
  // and the mirrored shoulder.
  const double unit = 4 * std::abs(d), side = d > 0 ? 1 : -1;
  auto at = [&](Pt q) {
    return Pt{mid.x + t.x * q.x * unit + n.x * side * q.y * unit,
              mid.y + t.y * q.x * unit + n.y * side * q.y * unit};
  };
  const Pt curves[3][4] = {
      {{-0.5, 0}, {-0.3, 0}, {0, -0.1}, {-0.1, 0.1}},
      {{-0.1, 0.1}, {-0.2, 0.3}, {0.2, 0.3}, {0.1, 0.1}},
      {{0.1, 0.1}, {0, -0.1}, {0.3, 0}, {0.5, 0}},
  };
  const int steps = 32;
  for (const auto& c : curves)
    for (int i = 1; i <= steps; ++i) {  // each curve starts where the last one ended
      const double s = double(i) / steps, r = 1 - s;
      const double w0 = r * r * r, w1 = 3 * r * r * s, w2 = 3 * r * s * s, w3 = s * s * s;
      out.push_back(at({w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x,
                        w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y}));
    }
  out.push_back(b);
  return out;
}

// Knob direction of inner edges: alternating so that every piece has both knobs and sockets.
int verticalSign(int row, int column) {
  return (row + column) % 2 == 0 ? 1 : -1;
}  // +1: into the right cell
int horizontalSign(int row, int column) {
  return (row + column) % 2 == 0 ? -1 : 1;
}  // +1: into the lower cell

std::vector<Pt> verticalEdge(const Cut& c, int row, int boundary) {
  // Between columns boundary-1 and boundary, top to bottom.
  const Pt a{c.xs[boundary], c.ys[row]}, b{c.xs[boundary], c.ys[row + 1]};
  if (boundary == 0 || boundary == c.columns) return edge(a, b, {1, 0}, 0);
  return edge(a, b, {1, 0}, c.knob * verticalSign(row, boundary - 1));
}

std::vector<Pt> horizontalEdge(const Cut& c, int boundary, int column) {
  const Pt a{c.xs[column], c.ys[boundary]}, b{c.xs[column + 1], c.ys[boundary]};
  if (boundary == 0 || boundary == c.rows) return edge(a, b, {0, 1}, 0);
  return edge(a, b, {0, 1}, c.knob * horizontalSign(boundary - 1, column));
}

Box bounds(const std::vector<Pt>& pts) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const Pt& p : pts) {
    b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

}  // namespace

Cut makeCut(int count) {
  Cut c;
  c.count = count;
  gridSize(count, c.columns, c.rows);
  auto pieceAt = [&](int row, int column) { return row * c.columns + column + 1; };

  // The board the pieces cover together: where every outer piece still has picture.
  double left = -1e9, right = 1e9, top = -1e9, bottom = pieces::pictureHeight;
  for (int r = 0; r < c.rows; ++r) {
    left = std::max(left, frameOnBoard(count, pieceAt(r, 0)).left);
    right = std::min(right, frameOnBoard(count, pieceAt(r, c.columns - 1)).right);
  }
  for (int col = 0; col < c.columns; ++col) {
    top = std::max(top, frameOnBoard(count, pieceAt(0, col)).top);
    bottom = std::min(bottom, frameOnBoard(count, pieceAt(c.rows - 1, col)).bottom);
  }

  // Equal cells on whole units. The mask offsets were taken from masks that include their
  // knobs, so no straight grid puts every cell's centre on frame centre plus mask offset; equal
  // cells stay within 9 units of it for every piece, and each mask is still placed there.
  c.xs.resize(static_cast<std::size_t>(c.columns) + 1);
  c.ys.resize(static_cast<std::size_t>(c.rows) + 1);
  for (int k = 0; k <= c.columns; ++k)
    c.xs[static_cast<std::size_t>(k)] = std::round(left + (right - left) * k / c.columns);
  for (int k = 0; k <= c.rows; ++k)
    c.ys[static_cast<std::size_t>(k)] = std::round(top + (bottom - top) * k / c.rows);
  c.knob = std::round(0.22 * std::min((right - left) / c.columns, (bottom - top) / c.rows));

  // Each boundary must leave a knob's depth inside both neighbours' frames; move it into that
  // room where the fit put it outside.
  const double room = c.knob + 2;
  for (int k = 1; k < c.columns; ++k) {
    double lo = -1e9, hi = 1e9;
    for (int r = 0; r < c.rows; ++r) {
      lo = std::max(lo, frameOnBoard(count, pieceAt(r, k)).left + room);
      hi = std::min(hi, frameOnBoard(count, pieceAt(r, k - 1)).right - room);
    }
    if (std::ceil(lo) > std::floor(hi))
      throw std::runtime_error("no room for the cut between columns of " + std::to_string(count));
    c.xs[static_cast<std::size_t>(k)] =
        std::clamp(c.xs[static_cast<std::size_t>(k)], std::ceil(lo), std::floor(hi));
  }
  for (int k = 1; k < c.rows; ++k) {
    double lo = -1e9, hi = 1e9;
    for (int col = 0; col < c.columns; ++col) {
      lo = std::max(lo, frameOnBoard(count, pieceAt(k, col)).top + room);
      hi = std::min(hi, frameOnBoard(count, pieceAt(k - 1, col)).bottom - room);
    }
    if (std::ceil(lo) > std::floor(hi))
      throw std::runtime_error("no room for the cut between rows of " + std::to_string(count));
    c.ys[static_cast<std::size_t>(k)] =
        std::clamp(c.ys[static_cast<std::size_t>(k)], std::ceil(lo), std::floor(hi));
  }

  // Every piece's shape must lie inside its frame, or part of it would show nothing; that
  // includes the pixel its mask grows by past its inner edges, up to a unit at the plain tier.
  for (int piece = 1; piece <= count; ++piece) {
    Box s = bounds(pieceOutline(c, piece));
    if (s.left > c.xs.front()) s.left -= 1;
    if (s.right < c.xs.back()) s.right += 1;
    if (s.top > c.ys.front()) s.top -= 1;
    if (s.bottom < c.ys.back()) s.bottom += 1;
    const Box f = frameOnBoard(count, piece);
    if (s.left < f.left || s.right > f.right || s.top < f.top || s.bottom > f.bottom)
      throw std::runtime_error(
          "piece " + pieces::maskStem(count, piece) + " does not fit its frame: " + std::to_string(s.left) +
          " " + std::to_string(s.top) + " " + std::to_string(s.right) + " " + std::to_string(s.bottom));
  }
  return c;
}

std::vector<Pt> pieceOutline(const Cut& c, int piece) {
  const int row = (piece - 1) / c.columns, column = (piece - 1) % c.columns;
  std::vector<Pt> out;
  auto append = [&](std::vector<Pt> pts, bool reversed) {
    if (reversed) std::reverse(pts.begin(), pts.end());
    out.insert(out.end(), pts.begin(), pts.end() - 1);  // the next edge starts at the last point
  };
  append(horizontalEdge(c, row, column), false);     // top, left to right
  append(verticalEdge(c, row, column + 1), false);   // right, top to bottom
  append(horizontalEdge(c, row + 1, column), true);  // bottom, right to left
  append(verticalEdge(c, row, column), true);        // left, bottom to top
  return out;
}

std::vector<std::vector<Pt>> innerLines(const Cut& c) {
  std::vector<std::vector<Pt>> lines;
  for (int r = 0; r < c.rows; ++r)
    for (int k = 1; k < c.columns; ++k) lines.push_back(verticalEdge(c, r, k));
  for (int k = 1; k < c.rows; ++k)
    for (int col = 0; col < c.columns; ++col) lines.push_back(horizontalEdge(c, k, col));
  return lines;
}

}  // namespace piecegen
