/*
 * Keeps one table of frames, pivots and targets per piece count and turns the frames into fifteen
 * named layouts: five counts at factors 1, 2 and 4. table() picks the rows, makeLayout() scales
 * them, layouts() builds the whole map at the first lookup, and both layout() functions search it.
 * Tables and map are function-local statics that stay unchanged once built, so the references and
 * pointers handed out hold until the program exits. In every row target y is frame y + pivot y,
 * and target x is frame x + pivot x + boardOffset(), so these must change together.
 */
#include "pieces/pieces.h"

#include <map>

namespace pieces {

namespace {

// frame x, y, width, height; pivot x, y; target x, y; mask offset x, y
const std::vector<Piece>& nine() {
  // Three columns by three rows, left to right from the top. Neighbouring frames overlap: piece 1
  // spans x 0 to 160 while piece 2 starts at 70. Piece 2 checks as 95 + 70 + 125 = 290 across and
  // 0 + 50 = 50 down.
  static const std::vector<Piece> rows = {
      {0, 0, 160, 160, 85, 50, 180, 50, -13, -27},     {70, 0, 240, 160, 125, 50, 290, 50, 5, -26},
      {225, 0, 160, 160, 80, 50, 400, 50, 18, -25},    {0, 40, 180, 240, 85, 120, 180, 160, -22, 1},
      {70, 40, 240, 240, 125, 120, 290, 160, 3, 1},    {205, 40, 180, 240, 100, 120, 400, 160, 24, 1},
      {0, 160, 160, 160, 85, 110, 180, 270, -13, 19},  {70, 160, 240, 160, 125, 110, 290, 270, 3, 19},
      {225, 160, 160, 160, 80, 110, 400, 270, 15, 19},
  };
  return rows;
}

const std::vector<Piece>& twelve() {
  // Four columns by three rows. Piece 6 checks as 95 + 50 + 99 = 244 across and 40 + 120 = 160
  // down.
  static const std::vector<Piece> rows = {
      {0, 0, 160, 160, 55, 70, 150, 70, -27, -20},     {50, 0, 200, 160, 99, 70, 244, 70, -1, -20},
      {150, 0, 200, 160, 91, 70, 336, 70, -6, -21},    {225, 0, 160, 160, 110, 70, 430, 70, 28, -21},
      {0, 40, 160, 220, 55, 120, 150, 160, -26, 11},   {50, 40, 220, 220, 99, 120, 244, 160, -12, 10},
      {150, 40, 220, 220, 91, 120, 336, 160, -16, 11}, {225, 40, 160, 220, 110, 120, 430, 160, 33, 8},
      {0, 160, 160, 160, 55, 90, 150, 250, -29, 18},   {50, 160, 220, 160, 99, 90, 244, 250, -15, 19},
      {150, 160, 220, 160, 91, 90, 336, 250, -19, 19}, {225, 160, 160, 160, 110, 90, 430, 250, 26, 21},
  };
  return rows;
}

const std::vector<Piece>& sixteen() {
  // Four by four. Pivots need not be frame centres: the second and third rows of frames start 80
  // apart (y 40 and 120), but pivots of 100 and 60 put their targets 40 apart (140 and 180).
  static const std::vector<Piece> rows = {
      {0, 0, 140, 140, 55, 50, 150, 50, -13, -29},     {50, 0, 200, 140, 99, 50, 244, 50, -4, -29},
      {145, 0, 200, 140, 96, 50, 336, 50, -5, -29},    {245, 0, 140, 140, 90, 50, 430, 50, 21, -29},
      {0, 40, 140, 200, 55, 100, 150, 140, -18, -20},  {50, 40, 200, 200, 99, 100, 244, 140, -4, -20},
      {145, 40, 200, 200, 96, 100, 336, 140, -2, -20}, {245, 40, 140, 200, 90, 100, 430, 140, 18, -20},
      {0, 120, 140, 180, 55, 60, 150, 180, -17, -10},  {50, 120, 180, 180, 99, 60, 244, 180, 8, -8},
      {145, 120, 180, 180, 96, 60, 336, 180, 7, -9},   {245, 120, 140, 180, 90, 60, 430, 180, 25, -12},
      {0, 180, 140, 140, 55, 90, 150, 270, -17, 25},   {50, 180, 180, 140, 99, 90, 244, 270, 4, 26},
      {145, 180, 180, 140, 96, 90, 336, 270, 7, 26},   {245, 180, 140, 140, 90, 90, 430, 270, 19, 28},
  };
  return rows;
}

// Frame 2 starts at x 39 and its pivot at 75, which keeps its target on its column.
const std::vector<Piece>& twenty() {
  static const std::vector<Piece> rows = {
      {0, 0, 120, 120, 44, 50, 140, 50, -19, -19},   {39, 0, 160, 120, 75, 50, 210, 50, -2, -21},
      {111, 0, 160, 120, 83, 50, 290, 50, 2, -21},   {195, 0, 160, 120, 79, 50, 370, 50, -5, -22},
      {255, 0, 130, 120, 89, 50, 440, 50, 22, -21},  {0, 40, 120, 160, 44, 100, 140, 140, -20, 2},
      {40, 40, 160, 160, 74, 100, 210, 140, -5, 0},  {111, 40, 160, 160, 83, 100, 290, 140, 3, 5},
      {195, 40, 160, 160, 79, 100, 370, 140, -6, 4}, {255, 40, 130, 160, 89, 100, 440, 140, 28, -1},
      {0, 120, 120, 160, 44, 60, 140, 180, -16, 2},  {40, 120, 160, 160, 74, 60, 210, 180, -3, 1},
      {111, 120, 160, 160, 83, 60, 290, 180, 1, 1},  {195, 120, 160, 160, 79, 60, 370, 180, -3, -1},
      {255, 120, 130, 160, 89, 60, 440, 180, 20, 4}, {0, 200, 120, 160, 44, 70, 140, 270, -19, -8},
      {40, 200, 160, 160, 74, 70, 210, 270, -6, -3}, {111, 200, 160, 160, 83, 70, 290, 270, 3, -4},
      {195, 200, 160, 160, 79, 70, 370, 270, -8, 0}, {255, 200, 130, 160, 89, 70, 440, 270, 27, -5},
  };
  return rows;
}

// Piece 1's pivot (40, 41) puts its target off its row and column on purpose.
const std::vector<Piece>& twentyFour() {
  // Six columns by four rows. One column can need different board offsets: piece 6 is 96 + 265 +
  // 79 = 440 and piece 24 is 97 + 265 + 78 = 440.
  static const std::vector<Piece> rows = {
      {0, 0, 120, 120, 40, 41, 136, 41, -22, -18},   {40, 0, 160, 120, 65, 30, 200, 30, -22, -19},
      {80, 0, 160, 120, 85, 30, 260, 30, 3, -18},    {160, 0, 160, 120, 65, 30, 320, 30, -13, -19},
      {200, 0, 160, 120, 85, 30, 380, 30, 11, -19},  {265, 0, 120, 120, 79, 30, 440, 30, 29, -18},
      {0, 40, 120, 160, 44, 100, 140, 140, -26, 1},  {40, 40, 160, 160, 64, 100, 200, 140, -25, 0},
      {80, 40, 160, 160, 85, 100, 260, 140, 3, 3},   {160, 40, 160, 160, 65, 100, 320, 140, -13, 0},
      {200, 40, 160, 160, 85, 100, 380, 140, 9, 1},  {265, 40, 120, 160, 79, 100, 440, 140, 29, 0},
      {0, 120, 120, 160, 44, 60, 140, 180, -27, -1}, {40, 120, 160, 160, 65, 60, 200, 180, -20, 1},
      {80, 120, 160, 160, 85, 60, 260, 180, 3, -2},  {160, 120, 160, 160, 65, 60, 320, 180, -14, 1},
      {200, 120, 160, 160, 85, 60, 380, 180, 8, 0},  {265, 120, 120, 160, 79, 60, 440, 180, 32, 0},
      {0, 200, 120, 160, 44, 70, 140, 270, -25, -1}, {40, 200, 160, 160, 65, 70, 200, 270, -22, 9},
      {80, 200, 160, 160, 85, 70, 260, 270, 2, 7},   {160, 200, 160, 160, 65, 70, 320, 270, -13, 6},
      {200, 200, 160, 160, 85, 70, 380, 270, 12, 9}, {265, 200, 120, 160, 78, 70, 440, 270, 22, 3},
  };
  return rows;
}

// table() returns a reference, so an unknown count needs an empty vector that outlives the call.
const std::vector<Piece>& none() {
  static const std::vector<Piece> empty;
  return empty;
}

Layout makeLayout(int count, int factor) {
  Layout l;
  // Factor 1 adds no suffix: 9 at factor 1 is "9piece", at factor 2 "9piece2x".
  l.name = std::to_string(count) + "piece" + (factor == 1 ? std::string() : std::to_string(factor) + "x");
  l.count = count;
  l.factor = factor;
  // Frames keep the table's order, so frame index 0 is piece 1. Pivots, targets and mask offsets
  // are not copied here; they stay in base units in the table.
  for (const Piece& p : table(count)) {
    platform::SheetFrame f;
    f.x = p.frameX * factor;
    f.y = p.frameY * factor;
    f.width = p.frameWidth * factor;
    f.height = p.frameHeight * factor;
    l.sheet.frames.push_back(f);
  }
  // The sheet's size grows by the same factor as its frames, keeping both in one scale: factor 4
  // gives 1540 by 1280.
  l.sheet.sheetContentWidth = pictureWidth * factor;
  l.sheet.sheetContentHeight = pictureHeight * factor;
  return l;
}

const std::map<std::string, Layout>& layouts() {
  static const std::map<std::string, Layout> all = [] {
    std::map<std::string, Layout> m;
    // A count added to the list also needs a case in table() and in boardOffset(); without them
    // its layouts have no frames and its offset is 0.
    for (int count : counts) {
      for (int factor : {1, 2, 4}) {
        Layout l = makeLayout(count, factor);
        // The key is copied from l.name before the value is moved, because a pair builds its first
        // member first.
        m.emplace(l.name, std::move(l));
      }
    }
    return m;
  }();
  return all;
}

}  // namespace

const std::vector<Piece>& table(int count) {
  switch (count) {
    case 9: return nine();
    case 12: return twelve();
    case 16: return sixteen();
    case 20: return twenty();
    case 24: return twentyFour();
    default: return none();
  }
}

// The piece number matters for 24 alone and is not range-checked. Piece 1 of 24 gives 96 + 0 + 40
// = 136, its table target; piece 2 takes the default, 95 + 40 + 65 = 200.
int boardOffset(int count, int piece) {
  switch (count) {
    case 9:
    case 12:
    case 16: return 95;
    case 20: return 96;
    case 24:
      switch (piece) {
        case 1:
        case 6:
        case 7:
        case 8:
        case 12:
        case 13:
        case 18:
        case 19: return 96;
        case 24: return 97;
        default: return 95;
      }
    default: return 0;
  }
}

const Layout* layout(const std::string& name) {
  const auto& all = layouts();
  auto it = all.find(name);
  return it == all.end() ? nullptr : &it->second;
}

const Layout* layout(int count, int factor) {
  // The map is ordered by name, so a pair is found by walking its fifteen entries.
  for (const auto& [name, each] : layouts()) {
    if (each.count == count && each.factor == factor) return &each;
  }
  return nullptr;
}

}  // namespace pieces
