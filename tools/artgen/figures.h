#pragma once

// What a child can make out in a puzzle picture, as two figures: how much of it is dark, and
// how much of each piece is plain sky.
//
// Dark: luma (0.2126 R + 0.7152 G + 0.0722 B of the stored values) below a quarter of full
// scale, darker than 25 % grey (#404040).
//
// Plain sky: a pixel where the picture shows the backdrop's sky and nothing else, with nothing
// else within `skyRadius` units of it either. The sky is the backdrop's layer "sky": its
// gradient, the haze of its nebulae and its small stars, which no child would name; where the
// picture differs from that layer alone by more than a few levels, something else is drawn:
// ground, a planet, a prop, a character. So a piece of empty sky, dotted with stars or not,
// is plain; the rim of anything in it is not.

#include <vector>

#include "tools/artgen/render.h"

namespace artgen {

inline constexpr double darkLuma = 255 * 0.25;
inline constexpr double skyRadius = 3;  // units

// Share of the image's pixels darker than 25 % grey.
double darkShare(const Image& picture);

// One flag per pixel, row by row: plain sky there. `picture` and `sky` are one size, `factor`
// pixels per unit. Throws std::invalid_argument when the sizes differ.
std::vector<bool> plainSky(const Image& picture, const Image& sky, int factor);

// Share of plain sky in each piece of the cut of `count` pieces, index 0 for piece 1: the
// piece's shape as the masks cut it, on a picture of `factor` pixels per unit. Throws
// std::runtime_error for a count that has no cut.
std::vector<double> plainSkyOfPieces(const std::vector<bool>& plain, int factor, int count);

}  // namespace artgen
