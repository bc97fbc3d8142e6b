#pragma once

// The jigsaw cut of the picture for each piece count, held once in base units (the plain
// 385 x 320 picture), and the piece layouts derived from it for each resolution tier.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace pieces {

// The piece counts a puzzle can be cut into, in the order the settings panel steps through.
inline constexpr std::array<int, 5> counts{9, 12, 16, 20, 24};

// The plain picture; the 2x and 4x pictures are this times the tier factor.
inline constexpr int pictureWidth = 385;
inline constexpr int pictureHeight = 320;

struct Piece {
  int frameX, frameY, frameWidth, frameHeight;  // in the plain picture
  int pivotX, pivotY;                           // from the frame's top-left corner
  int targetX, targetY;                         // content units, where the pivot lies when placed
  int maskOffsetX, maskOffsetY;                 // mask centre from the image centre
};

// Pieces 1..n in number order (index 0 is piece 1). Empty for a count not in `counts`.
const std::vector<Piece>& table(int count);

// How far right of the picture's own origin piece `piece` (from 1) of `count` is placed on
// the board: target x = board offset + frame x + pivot x. 0 for an unknown count.
int boardOffset(int count, int piece);

// The stem of a piece's mask file: "12p1" (add the tier suffix and ".png").
inline std::string maskStem(int count, int piece) {
  return std::to_string(count) + "p" + std::to_string(piece);
}

// A piece layout: the frames that cut the picture of one tier into pieces.
struct Layout {
  std::string name;  // "9piece2x", ... "24piece4x"; the base tier "9piece" ...
  int count;
  int factor;  // 1, 2 or 4
  platform::SheetOptions sheet;
  const platform::SheetOptions& getSheet() const { return sheet; }
};

// nullptr for an unknown name.
const Layout* layout(const std::string& name);
// The layout of a count at a tier factor (1, 2 or 4); nullptr for an unknown pair.
const Layout* layout(int count, int factor);

}  // namespace pieces
