#pragma once

// Sprite sheets and puzzle pictures, drawn from the characters' SVG documents.

#include <string>

#include "puzzles/puzzles.h"
#include "spacesprites/spacesprites.h"
#include "tools/artgen/manifest.h"
#include "tools/artgen/render.h"

namespace artgen {

// "spacesprites.martian" -> "sheets/martian.svg"; each frame k is the layer "frame<k>",
// drawn assembled in the coordinates of the character's anchor part.
std::string sheetSource(const spacesprites::SheetModule& module);

// Where frame `frame` (from 1) of the sheet sits relative to the anchor part: its drawing is
// shifted by the opposite amount onto its own canvas. Zero except for the flying saucer's lights.
void partOffset(const spacesprites::SheetModule& module, int frame, double& dx, double& dy);

// Draws frame `frame` on its canvas, clipped to the frame's rectangle, in the current user
// space of cr (canvas units).
void drawFrameOnCanvas(cairo_t* cr, SvgCache& svgs, const spacesprites::SheetModule& module, int frame);

// The whole frame layer on an unclipped canvas at `factor` pixels per unit (for checks).
Image renderFrameLayer(SvgCache& svgs, const spacesprites::SheetModule& module, int frame, int factor);

// The packed sheet at `factor` times the plain sheet size.
Image renderSheet(SvgCache& svgs, const spacesprites::SheetModule& module, int factor);

// The puzzle picture, 385 x 320 times `factor`: the backdrop and the switched-on decor at
// their placements, stacked as the celebration stacks them.
Image composePicture(SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                     const puzzles::PuzzleDecor& decor, int factor);

// The backdrop's layer "sky" alone, as composePicture would draw it: what lies behind the
// ground, the planets and the decor. Throws std::runtime_error when the backdrop has no sky.
Image composeSky(SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                 const puzzles::PuzzleDecor& decor, int factor);

const spacesprites::SheetModule& sheetModule(const std::string& moduleName);  // throws

}  // namespace artgen
