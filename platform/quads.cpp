#include "platform/quads.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace platform::detail {

namespace {

std::uint64_t mix(std::uint64_t h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
// Device pixels of margin between a hidden quad and the edge of the quad that hides it: a
// pixel whose centre lies on the edge may go either way.
constexpr float hideMargin = 1.0f;
// At most this many opaque quads are kept to hide those below: the largest.
constexpr std::size_t maxOccluders = 8;
// At most this many rectangles of opaque pixels are kept to hide, together, those below.
constexpr std::size_t maxCovers = 32;

}  // namespace

bool insideBy(const Point (&q)[4], Point p, float margin) {
  // The quad's winding: positive when clockwise on screen.
  const float turn = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x);
  if (turn == 0) return false;
  const float sign = turn > 0 ? 1.0f : -1.0f;
  for (int i = 0; i < 4; ++i) {
    const Point a = q[i], b = q[(i + 1) % 4];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length = std::hypot(ex, ey);
    if (length == 0) return false;
    if (sign * (ex * (p.y - a.y) - ey * (p.x - a.x)) < margin * length) return false;
  }
  return true;
}

Point snapped(Point p) {
  const auto snap = [](float v) {
    const float whole = std::round(v);
    return std::abs(v - whole) < 1e-3f ? whole : v;
  };
  return {snap(p.x), snap(p.y)};
}

Pixels intersection(const Pixels& a, const Pixels& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Pixels uprightPixels(const Quad& q) {
  const SDL_FPoint a = q.v[0].position, b = q.v[2].position;
  if (!(a.x < b.x && a.y < b.y && q.v[1].position.x == b.x && q.v[1].position.y == a.y &&
        q.v[3].position.x == a.x && q.v[3].position.y == b.y))
    return {};
  const auto first = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e8f, 1e8f) - 0.5f)); };
  return {first(a.x), first(a.y), first(b.x), first(b.y)};
}

std::optional<Copy> copyOf(const Quad& q) {
  const Pixels to = uprightPixels(q);
  if (to.empty()) return std::nullopt;
  const SDL_FPoint t0 = q.v[0].tex_coord, t1 = q.v[1].tex_coord, t2 = q.v[2].tex_coord, t3 = q.v[3].tex_coord;
  if (!(t1.x > t0.x && t1.y == t0.y && t3.x == t0.x && t3.y > t0.y && t2.x == t1.x && t2.y == t3.y))
    return std::nullopt;
  const SDL_FPoint a = q.v[0].position, b = q.v[2].position;
  // Texels the quad spans against the pixels it spans; the texel under a pixel's centre, the
  // one after where the centre falls between two, give or take a rounding.
  const auto along = [](float p0, float p1, float u0, float u1, int size, int first, int count, int& texel) {
    const double texels = (static_cast<double>(u1) - u0) * size, pixels = static_cast<double>(p1) - p0;
    if (!(std::abs(texels - pixels) < 1) || count > size) return false;
    const double centre = (static_cast<double>(u0) + (first + 0.5 - p0) / pixels * (u1 - u0)) * size;
    texel = std::clamp(static_cast<int>(std::floor(centre + 1e-3)), 0, size - count);
    return true;
  };
  Copy c{to};
  if (!along(a.x, b.x, t0.x, t1.x, q.texelsWide, to.x0, to.x1 - to.x0, c.sx) ||
      !along(a.y, b.y, t0.y, t3.y, q.texelsHigh, to.y0, to.y1 - to.y0, c.sy))
    return std::nullopt;
  return c;
}

void makeCopy(Quad& q, const Copy& c) {
  const float in = q.wholeTexels ? 0.25f : 0.0f;
  const auto tw = static_cast<float>(q.texelsWide), th = static_cast<float>(q.texelsHigh);
  const int w = c.to.x1 - c.to.x0, h = c.to.y1 - c.to.y0;
  const float u0 = (static_cast<float>(c.sx) + in) / tw, v0 = (static_cast<float>(c.sy) + in) / th;
  const float u1 = c.sx + w == q.texelsWide ? 1.0f : (static_cast<float>(c.sx + w) + in) / tw;
  const float v1 = c.sy + h == q.texelsHigh ? 1.0f : (static_cast<float>(c.sy + h) + in) / th;
  const auto x0 = static_cast<float>(c.to.x0), y0 = static_cast<float>(c.to.y0);
  const auto x1 = static_cast<float>(c.to.x1), y1 = static_cast<float>(c.to.y1);
  q.v[0].position = {x0, y0}, q.v[0].tex_coord = {u0, v0};
  q.v[1].position = {x1, y0}, q.v[1].tex_coord = {u1, v0};
  q.v[2].position = {x1, y1}, q.v[2].tex_coord = {u1, v1};
  q.v[3].position = {x0, y1}, q.v[3].tex_coord = {u0, v1};
}

void settleCopies(std::vector<Quad>& quads) {
  for (Quad& q : quads) {
    if (const auto c = copyOf(q)) makeCopy(q, *c);
  }
}

Pixels paintedPixels(const Quad& q, const Pixels& upright) {
  if (!upright.empty()) return upright;
  float x0 = q.v[0].position.x, x1 = x0, y0 = q.v[0].position.y, y1 = y0;
  for (const auto& v : q.v) {
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
  return {whole(std::floor(x0)) - 2, whole(std::floor(y0)) - 2, whole(std::ceil(x1)) + 2,
          whole(std::ceil(y1)) + 2};
}

// The pixels an upright opaque quad surely paints fully opaque: all it paints when every texel
// it draws from is opaque, else those well inside its cover (a copy's texels may land up to
// half a pixel off, and filtering reaches a texel further).
Pixels opaquePixels(const Quad& q, const Pixels& upright) {
  if (upright.empty() || !q.occludes) return {};
  if (q.opaqueSource) return upright;
  const float m = 2 * hideMargin + q.texel;
  const Pixels inside{static_cast<int>(std::ceil(q.cover[0].x + m - 0.5f)),
                      static_cast<int>(std::ceil(q.cover[0].y + m - 0.5f)),
                      static_cast<int>(std::floor(q.cover[2].x - m - 0.5f)) + 1,
                      static_cast<int>(std::floor(q.cover[2].y - m - 0.5f)) + 1};
  return intersection(upright, inside);
}

std::vector<Pixels> uncovered(const Pixels& area, const std::vector<Pixels>& covers) {
  constexpr std::size_t maxPieces = 64;
  std::vector<Pixels> left{area}, next;
  for (const Pixels& c : covers) {
    next.clear();
    for (const Pixels& r : left) {
      const Pixels both = intersection(r, c);
      if (both.empty()) {
        next.push_back(r);
        continue;
      }
      // What of r lies above, below, left and right of the cover.
      const Pixels pieces[4] = {{r.x0, r.y0, r.x1, both.y0},
                                {r.x0, both.y1, r.x1, r.y1},
                                {r.x0, both.y0, both.x0, both.y1},
                                {both.x1, both.y0, r.x1, both.y1}};
      for (const Pixels& p : pieces) {
        if (!p.empty()) next.push_back(p);
      }
    }
    std::swap(left, next);
    if (left.empty()) break;
    if (left.size() > maxPieces) return {area};
  }
  return left;
}

void trim(Quad& q, const Copy& c, const Pixels& seen) {
  makeCopy(q, {seen, c.sx + seen.x0 - c.to.x0, c.sy + seen.y0 - c.to.y0});
}

// SDL's software renderer fades a texture with alpha texel by texel along a generic path,
// about five times the cost of blending it unfaded along its fast one. Where a texture is
// copied one to one, its alpha takes the fade instead: for a texture every quad of which
// draws it so at one fade (an unfaded quad needs its own alpha), over enough of the target
// that rewriting its texels costs less than it saves. Decided before any quad is left out or
// trimmed, so that a frame drawn with every quad fades as this one does.
void chooseBakedFades(std::vector<Quad>& quads, const Pixels& target) {
  const auto faded = [](const Quad& q) { return q.baked && q.v[0].color.a < 255; };
  if (std::none_of(quads.begin(), quads.end(), faded)) return;  // most frames
  struct Use {
    Uint8 fade = 0;
    bool bakes = true;
    long long drawn = 0;
  };
  std::unordered_map<SDL_Texture*, Use> uses;
  for (const Quad& q : quads) {
    if (!q.baked) continue;
    const SDL_Color c = q.v[0].color;
    const auto copy = copyOf(q);
    const bool fits = q.mode == SDL_BLENDMODE_BLEND && c.a > 0 && c.a < 255 && c.r == 255 && c.g == 255 &&
                      c.b == 255 && copy;
    Use& use = uses.try_emplace(q.texture, Use{c.a}).first->second;
    use.bakes = use.bakes && fits && use.fade == c.a;
    if (fits) use.drawn += intersection(copy->to, target).area();
  }
  constexpr long long texelsPerPixelDrawn = 8;
  for (Quad& q : quads) {
    if (!q.baked) continue;
    const Use& use = uses[q.texture];
    q.bakedFade =
        use.bakes && use.drawn * texelsPerPixelDrawn >= static_cast<long long>(q.texelsWide) * q.texelsHigh;
  }
}

namespace {

// The opaque quads drawn above the one looked at, which may hide it.
struct Above {
  // The largest, each hiding what lies wholly inside it.
  std::vector<const Quad*> occluders;
  // What upright opaque quads paint, which together hide what lies below all of them.
  std::vector<Pixels> covers;

  bool hides(const Quad& q) const {
    return std::any_of(occluders.begin(), occluders.end(), [&](const Quad* top) {
      return std::all_of(std::begin(q.v), std::end(q.v), [&](const SDL_Vertex& v) {
        return insideBy(top->cover, {v.position.x, v.position.y}, hideMargin);
      });
    });
  }

  void add(const Quad& q, const Pixels& upright, const Pixels& target) {
    const auto area = [](const Quad* e) {
      return std::abs((e->cover[2].x - e->cover[0].x) * (e->cover[3].y - e->cover[1].y) -
                      (e->cover[2].y - e->cover[0].y) * (e->cover[3].x - e->cover[1].x));
    };
    occluders.push_back(&q);
    std::sort(occluders.begin(), occluders.end(),
              [&](const Quad* l, const Quad* r) { return area(l) > area(r); });
    if (occluders.size() > maxOccluders) occluders.pop_back();
    const Pixels opaque = intersection(opaquePixels(q, upright), target);
    if (opaque.empty()) return;
    const auto larger = [](const Pixels& l, const Pixels& r) { return l.area() > r.area(); };
    covers.insert(std::upper_bound(covers.begin(), covers.end(), opaque, larger), opaque);
    if (covers.size() > maxCovers) covers.pop_back();
  }
};

bool offTarget(const Quad& q, float width, float height) {
  float x0 = q.v[0].position.x, x1 = x0, y0 = q.v[0].position.y, y1 = y0;
  for (const auto& v : q.v) {
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  return x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height;
}

Pixels enclosing(const std::vector<Pixels>& pieces) {
  Pixels bounds = pieces.front();
  for (const Pixels& p : pieces)
    bounds = {std::min(bounds.x0, p.x0), std::min(bounds.y0, p.y0), std::max(bounds.x1, p.x1),
              std::max(bounds.y1, p.y1)};
  return bounds;
}

}  // namespace

Culled cull(std::vector<Quad>& quads, int targetWidth, int targetHeight, bool skipHidden) {
  const Pixels target{0, 0, targetWidth, targetHeight};
  Above above;
  Culled out{0, 1469598103934665603ull};
  out.fingerprint = mix(out.fingerprint, &targetWidth, sizeof targetWidth);
  out.fingerprint = mix(out.fingerprint, &targetHeight, sizeof targetHeight);
  // From the top down: a quad is hidden by opaque quads drawn after it.
  for (auto it = quads.rbegin(); it != quads.rend(); ++it) {
    Quad& q = *it;
    q.hidden =
        offTarget(q, static_cast<float>(targetWidth), static_cast<float>(targetHeight)) || above.hides(q);
    const Pixels upright = uprightPixels(q);
    const Pixels shown = intersection(paintedPixels(q, upright), target);
    std::vector<Pixels> seen;
    if (!q.hidden && !shown.empty()) seen = uncovered(shown, above.covers);
    q.hidden = (q.hidden || seen.empty()) && skipHidden;
    q.plain = !skipHidden;
    if (!q.hidden && !q.plain) {
      if (const auto copy = copyOf(q)) {
        if (const Pixels bounds = enclosing(seen); bounds.area() < shown.area()) trim(q, *copy, bounds);
      }
    }
    if (q.hidden) {
      ++out.hidden;
      continue;
    }
    out.fingerprint = mix(out.fingerprint, &q.source, sizeof q.source);
    out.fingerprint = mix(out.fingerprint, &q.mode, sizeof q.mode);
    out.fingerprint = mix(out.fingerprint, q.v, sizeof q.v);
    if (q.occludes) above.add(q, upright, target);
  }
  return out;
}

// Bounded by its edges, its ends checked as insideBy checks a pixel.
std::pair<int, int> rowInside(const Point (&q)[4], float margin, int y, int left, int right) {
  const float cy = static_cast<float>(y) + 0.5f;
  const float turn = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x);
  if (turn == 0) return {left, left};
  const float sign = turn > 0 ? 1.0f : -1.0f;
  float lo = static_cast<float>(left), hi = static_cast<float>(right);
  for (int i = 0; i < 4; ++i) {
    const Point a = q[i], b = q[(i + 1) % 4];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length = std::hypot(ex, ey);
    if (length == 0) return {left, left};
    // Inside this edge: k - m * (cx - a.x) >= 0 for the centre's cx.
    const float k = sign * ex * (cy - a.y) - margin * length, m = sign * ey;
    if (m == 0) {
      if (k < 0) return {left, left};
      continue;
    }
    const float bound = a.x + k / m;
    if (m > 0) hi = std::min(hi, bound);
    if (m < 0) lo = std::max(lo, bound);
  }
  if (hi < lo) return {left, left};
  int first = std::max(left, static_cast<int>(std::ceil(lo - 0.5f)) - 1);
  int last = std::min(right, static_cast<int>(std::floor(hi - 0.5f)) + 2);
  const auto inside = [&](int x) { return insideBy(q, {static_cast<float>(x) + 0.5f, cy}, margin); };
  while (first < last && !inside(first)) ++first;
  while (last > first && !inside(last - 1)) --last;
  return {first, last};
}

SDL_Rect boundsOf(const std::vector<Quad>& quads, int targetW, int targetH) {
  float x0 = static_cast<float>(targetW), y0 = static_cast<float>(targetH), x1 = 0, y1 = 0;
  for (const Quad& q : quads) {
    if (q.hidden) continue;
    for (const auto& v : q.v) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
  }
  const int left = std::max(0, static_cast<int>(std::floor(x0)));
  const int top = std::max(0, static_cast<int>(std::floor(y0)));
  return {left, top, std::min(targetW, static_cast<int>(std::ceil(x1))) - left,
          std::min(targetH, static_cast<int>(std::ceil(y1))) - top};
}

bool fadedSolidsOnGround(const std::vector<Quad>& quads, const Pixels& area) {
  std::vector<Pixels> ground;
  const auto within = [](const Pixels& inner, const Pixels& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
  };
  for (const Quad& q : quads) {
    if (q.hidden) continue;
    const Pixels upright = uprightPixels(q);
    const Pixels painted = intersection(paintedPixels(q, upright), area);
    if (q.solid && q.v[0].color.a < 255 && !painted.empty() &&
        std::none_of(ground.begin(), ground.end(), [&](const Pixels& g) { return within(painted, g); }))
      return false;
    if (const Pixels opaque = intersection(opaquePixels(q, upright), area); !opaque.empty())
      ground.push_back(opaque);
  }
  return true;
}

}  // namespace platform::detail
