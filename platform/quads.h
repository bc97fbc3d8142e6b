#pragma once

// The geometry of a frame's quads: the device pixels each lands on, which of them nothing of
// would show (off the target, or under opaque quads drawn later), how a quad copied texel for
// texel is cut down to what shows, and a fingerprint of what is left. Arithmetic on values
// alone: no SDL call is made here, so any thread may use it on quads of its own.
//
// Ownership: a Quad names its SDL texture and baked fade without owning them; whoever collected
// the quad keeps their texture alive until it is drawn.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry.h"

namespace platform::detail {

struct BakedFade;

// One quad of a frame, as SDL will draw it.
struct Quad {
  SDL_Texture* texture = nullptr;
  int texelsWide = 0, texelsHigh = 0;  // the texture's size
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_Vertex v[4]{};
  std::uint64_t source = 0;   // texture, part and level: what the pixels are
  bool occludes = false;      // draws every pixel of `cover` fully opaque
  Point cover[4]{};           // device pixels, in the quad's winding
  bool opaqueSource = false;  // every texel it draws from is opaque: it paints nothing else
  bool solid = false;         // its texture has no alpha
  float texel = 0;            // device pixels a texel spans, at most
  bool hidden = false;
  bool plain = false;          // drawn as it came, even where a cheaper way gives the same pixels
  bool wholeTexels = false;    // SDL cuts its texture coordinates to whole texels (software renderer)
  BakedFade* baked = nullptr;  // where its texture's alpha can carry a fade (software renderer)
  bool bakedFade = false;      // this frame it does: the quad is drawn unfaded
};

// Whole device pixels: [x0, x1) x [y0, y1).
struct Pixels {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const Pixels&) const = default;
};

Pixels intersection(const Pixels& a, const Pixels& b);

// Whether p lies inside the convex quad q, at least margin device pixels from its edges.
bool insideBy(const Point (&q)[4], Point p, float margin);
// The pixels of row y, within [left, right), whose centres lie inside the convex quad by the
// margin, as [first, last): what insideBy says of each of them, found from the edges.
std::pair<int, int> rowInside(const Point (&q)[4], float margin, int y, int left, int right);

// A corner a rounding error away from a whole pixel lies on it: an image placed pixel for
// pixel (a composed group) then lands on the very pixels it was made of.
Point snapped(Point p);

// The pixels an upright, unflipped quad lands on: those whose centres lie inside it, one on
// its left or top edge taken and one on its right or bottom edge left out, so that a quad
// beside it on a shared edge gets every pixel it leaves. Empty for a quad turned or mirrored.
Pixels uprightPixels(const Quad& q);
// The pixels a quad may paint: those of an upright quad, else every pixel near its corners'
// bounds.
Pixels paintedPixels(const Quad& q, const Pixels& upright);
// The pixels an upright opaque quad surely paints fully opaque.
Pixels opaquePixels(const Quad& q, const Pixels& upright);

// A quad the software renderer copies texel for texel: the pixels it lands on, and the texel
// the first of them takes.
struct Copy {
  Pixels to;
  int sx = 0, sy = 0;
  bool operator==(const Copy&) const = default;
};
// Whether the quad is drawn as a copy: upright and unflipped, its texels within a pixel of
// its pixels each way. Each of its pixels takes the texel under its centre, kept within the
// texture; none when the texture has too few texels for its pixels.
std::optional<Copy> copyOf(const Quad& q);
// The quad made that very copy: corners on whole pixels, texture coordinates on the texels'
// edges, or a quarter of a texel in where SDL cuts them to whole texels (both its cut and
// the first pixel's centre then land on the texel).
void makeCopy(Quad& q, const Copy& c);
// Each quad drawn as a copy made that very copy, before anything looks at what it paints.
void settleCopies(std::vector<Quad>& quads);

// What of the area the covers leave: no piece when they hold all of it; the whole area when
// it would take too many pieces to say.
std::vector<Pixels> uncovered(const Pixels& area, const std::vector<Pixels>& covers);
// A copy cut down to the pixels it is seen on, its source moved with them.
void trim(Quad& q, const Copy& c, const Pixels& seen);

// Which quads of a frame on the software renderer have their fade baked into their texture's
// alpha (see Quad::bakedFade): those whose texture every quad draws one to one at one fade,
// over enough of the target to be worth rewriting its texels.
void chooseBakedFades(std::vector<Quad>& quads, const Pixels& target);

// What a frame's quads come to on a target of this size.
struct Culled {
  std::size_t hidden = 0;         // quads left out
  std::uint64_t fingerprint = 0;  // changes whenever what the rest draw does
};
// Marks the quads nothing of which would show as hidden, and trims those copied one to one to
// the pixels they are seen on; with skipHidden false, every quad is drawn as it came. What is
// left out or trimmed never changes a pixel.
Culled cull(std::vector<Quad>& quads, int targetWidth, int targetHeight, bool skipHidden);

// Device bounds of the quads that show, within the target.
SDL_Rect boundsOf(const std::vector<Quad>& quads, int targetWidth, int targetHeight);
// Whether every quad drawn faded from a texture without alpha lands, within the area, on
// pixels a quad before it made opaque. SDL fades such a texture as if over an opaque pixel
// whatever lies below: right on a window, wrong over a transparent one.
bool fadedSolidsOnGround(const std::vector<Quad>& quads, const Pixels& area);

}  // namespace platform::detail
