#pragma once

// The jigsaw cut of each piece count, in board coordinates (content units, the board's
// pieces placed at their targets). Defining the cut on the board rather than in the picture
// makes the masks tile the board exactly even where neighbouring pieces of 24 are placed one
// unit apart: each piece's mask is its board cell moved back by that piece's own offset.

#include <string>
#include <vector>

namespace piecegen {

struct Pt {
  double x = 0, y = 0;
};

struct Cut {
  int count = 0, columns = 0, rows = 0;
  std::vector<double> xs;  // columns + 1 column boundaries, outer edges included
  std::vector<double> ys;  // rows + 1 row boundaries
  double knob = 0;         // depth of a knob
};

// Throws std::runtime_error when the frames leave no room for the cut.
Cut makeCut(int count);

// The closed outline of piece `piece` (from 1), in board coordinates, without repeating the
// first point at the end.
std::vector<Pt> pieceOutline(const Cut& cut, int piece);

// Every inner cut line as an open polyline in board coordinates.
std::vector<std::vector<Pt>> innerLines(const Cut& cut);

}  // namespace piecegen
