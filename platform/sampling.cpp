#include "platform/sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::detail {

namespace {

// The quad as a map from device points to its parameters and texels: s runs 0 to 1 from
// v[0] to v[1], t from v[0] to v[3]; U and V are texel coordinates less half a texel, so
// that a whole U lies on a texel's centre.
struct Plane {
  double a = 0, b = 0, c = 0;  // a * x + b * y + c
  double at(double x, double y) const { return a * x + b * y + c; }
};

struct Mapping {
  bool empty = true;
  // Upright: the pixels are the same rectangle in every row.
  bool upright = false;
  double left = 0, right = 0, top = 0, bottom = 0;
  Plane s, t, u, v;
};

Mapping mappingOf(const SDL_Vertex (&q)[4], int width, int height) {
  Mapping m;
  const double x0 = q[0].position.x, y0 = q[0].position.y;
  const double e1x = q[1].position.x - x0, e1y = q[1].position.y - y0;
  const double e2x = q[3].position.x - x0, e2y = q[3].position.y - y0;
  const double det = e1x * e2y - e1y * e2x;
  if (!(std::abs(det) > 1e-9)) return m;
  m.empty = false;
  m.s = {e2y / det, -e2x / det, 0};
  m.s.c = -(m.s.a * x0 + m.s.b * y0);
  m.t = {-e1y / det, e1x / det, 0};
  m.t.c = -(m.t.a * x0 + m.t.b * y0);
  const auto texels = [&](double first, double along, double down, int size, const Plane& s, const Plane& t) {
    const double ds = (along - first) * size, dt = (down - first) * size;
    return Plane{ds * s.a + dt * t.a, ds * s.b + dt * t.b, first * size + ds * s.c + dt * t.c - 0.5};
  };
  m.u = texels(q[0].tex_coord.x, q[1].tex_coord.x, q[3].tex_coord.x, width, m.s, m.t);
  m.v = texels(q[0].tex_coord.y, q[1].tex_coord.y, q[3].tex_coord.y, height, m.s, m.t);
  // Upright, its edges taken as they are: a quad beside it on a shared edge gets every pixel
  // this one leaves, and none it takes.
  if (e1y == 0 && e2x == 0) {
    m.upright = true;
    m.left = std::min(x0, x0 + e1x), m.right = std::max(x0, x0 + e1x);
    m.top = std::min(y0, y0 + e2y), m.bottom = std::max(y0, y0 + e2y);
  } else if (e1x == 0 && e2y == 0) {
    m.upright = true;
    m.left = std::min(x0, x0 + e2x), m.right = std::max(x0, x0 + e2x);
    m.top = std::min(y0, y0 + e1y), m.bottom = std::max(y0, y0 + e1y);
  }
  return m;
}

// The first whole pixel whose centre lies at or past p: a pixel whose centre lies on an edge
// is the quad's when the edge is its left or top one, as the quads' own geometry has it.
int firstCentre(double p) {
  return static_cast<int>(std::ceil(std::clamp(p, -1e8, 1e8) - 0.5));
}

// The pixels [first, last) of a row whose centres lie inside the quad.
std::pair<int, int> rowSpan(const Mapping& m, int y) {
  if (m.upright) {
    const int top = firstCentre(m.top), bottom = firstCentre(m.bottom);
    if (y < top || y >= bottom) return {0, 0};
    return {firstCentre(m.left), firstCentre(m.right)};
  }
  const double cy = y + 0.5;
  double lo = -1e9, hi = 1e9;
  for (const Plane* p : {&m.s, &m.t}) {
    const double k = p->b * cy + p->c;
    if (std::abs(p->a) < 1e-12) {
      if (k < 0 || k >= 1) return {0, 0};
      continue;
    }
    const double a = -k / p->a, b = (1 - k) / p->a;
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
  }
  if (!(hi > lo)) return {0, 0};
  return {firstCentre(lo), firstCentre(hi)};
}

// Each byte from a toward b by f / 256.
inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
  const std::uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
  return rb | ag;
}

inline std::uint32_t scaled(std::uint32_t c, const std::array<Uint8, 4>& scale) {
  std::uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const std::uint32_t byte = (c >> (8 * lane)) & 0xffu;
    out |= (((byte * scale[static_cast<std::size_t>(lane)] + 128) * 257) >> 16) << (8 * lane);
  }
  return out;
}

// 16.16 fixed point: a step along a row stays within a 65536th of a texel of the truth.
inline std::int32_t fixed(double texels) {
  return static_cast<std::int32_t>(std::lround(std::clamp(texels, -16384.0, 16384.0) * 65536.0));
}

// One row's pixels [first, last), whose centres lie inside the quad.
template <bool Turned>
void sampleRow(const Mapping& m, const Texels& from, std::uint32_t fill, bool scaling,
               const std::array<Uint8, 4>& scale, int y, int first, int last, std::uint32_t* out) {
  const double cx = first + 0.5, cy = y + 0.5;
  std::int32_t u = fixed(m.u.at(cx, cy)), v = fixed(m.v.at(cx, cy));
  const std::int32_t du = fixed(m.u.a), dv = fixed(m.v.a);
  const int wide = from.width - 1, high = from.height - 1;
  const std::uint32_t* rows[2] = {nullptr, nullptr};
  std::uint32_t fy = 0;
  const auto rowsAt = [&](std::int32_t at) {
    const int j = at >> 16;
    fy = static_cast<std::uint32_t>(at >> 8) & 0xffu;
    rows[0] = from.pixels + static_cast<std::ptrdiff_t>(std::clamp(j, 0, high)) * from.pitch;
    rows[1] = from.pixels + static_cast<std::ptrdiff_t>(std::clamp(j + 1, 0, high)) * from.pitch;
  };
  if (!Turned) rowsAt(v);
  for (int x = first; x < last; ++x, u += du) {
    if (Turned) {
      rowsAt(v);
      v += dv;
    }
    const int i = u >> 16;
    const std::uint32_t fx = static_cast<std::uint32_t>(u >> 8) & 0xffu;
    const int i0 = std::clamp(i, 0, wide), i1 = std::clamp(i + 1, 0, wide);
    const std::uint32_t a = rows[0][i0], b = rows[0][i1], c = rows[1][i0], d = rows[1][i1];
    // Most of a sprite is flat colour or clear, where the four texels agree.
    std::uint32_t blended = a == b && a == c && a == d ? a : lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
    if ((blended | fill) == 0) {
      out[x] = 0;
      continue;
    }
    blended |= fill;
    out[x] = scaling ? scaled(blended, scale) : blended;
  }
}

}  // namespace

std::optional<Bytes> bytesOf(Uint32 format) {
  int bits = 0;
  Uint32 masks[4] = {};
  if (SDL_PixelFormatEnumToMasks(format, &bits, &masks[0], &masks[1], &masks[2], &masks[3]) == SDL_FALSE ||
      bits != 32)
    return std::nullopt;
  Bytes out;
  const bool alpha = masks[3] != 0;
  if (!alpha) masks[3] = ~(masks[0] | masks[1] | masks[2]);
  for (std::size_t c = 0; c < 4; ++c) {
    int& byte = out.of[c];
    byte = -1;
    for (int b = 0; b < 4; ++b) byte = masks[c] == 0xffu << (8 * b) ? b : byte;
    if (byte < 0) return std::nullopt;
  }
  out.noAlpha = alpha ? -1 : out.of[3];
  out.withAlpha = alpha ? format : SDL_MasksToPixelFormatEnum(32, masks[0], masks[1], masks[2], masks[3]);
  return out;
}

Pixels sampledPixels(const SDL_Vertex (&v)[4], const Pixels& within) {
  const Mapping m = mappingOf(v, 1, 1);
  if (m.empty) return {};
  if (m.upright)
    return intersection(
        {firstCentre(m.left), firstCentre(m.top), firstCentre(m.right), firstCentre(m.bottom)}, within);
  double x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (const SDL_Vertex& corner : v) {
    x0 = std::min<double>(x0, corner.position.x), x1 = std::max<double>(x1, corner.position.x);
    y0 = std::min<double>(y0, corner.position.y), y1 = std::max<double>(y1, corner.position.y);
  }
  return intersection({firstCentre(x0), firstCentre(y0), firstCentre(x1), firstCentre(y1)}, within);
}

void sample(const SDL_Vertex (&v)[4], const Texels& from, const std::array<Uint8, 4>& scale,
            const Pixels& area, std::uint32_t* out, int pitch) {
  if (area.empty()) return;
  const Mapping m = mappingOf(v, from.width, from.height);
  const std::uint32_t fill = from.noAlpha >= 0 ? 0xffu << (8 * from.noAlpha) : 0u;
  const bool scaling = std::any_of(scale.begin(), scale.end(), [](Uint8 s) { return s != 255; });
  const bool one = from.width == 1 && from.height == 1;
  const std::uint32_t only = one ? (from.pixels[0] | fill) : 0;
  const std::uint32_t onlyScaled = scaling ? scaled(only, scale) : only;
  const auto w = static_cast<std::size_t>(area.x1 - area.x0);
  for (int y = area.y0; y < area.y1; ++y) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y - area.y0) * pitch - area.x0;
    auto [first, last] = m.empty || from.width <= 0 || from.height <= 0 ? std::pair{0, 0} : rowSpan(m, y);
    first = std::max(first, area.x0), last = std::min(last, area.x1);
    if (first >= last) {
      std::memset(row + area.x0, 0, w * sizeof(std::uint32_t));
      continue;
    }
    std::memset(row + area.x0, 0, static_cast<std::size_t>(first - area.x0) * sizeof(std::uint32_t));
    std::memset(row + last, 0, static_cast<std::size_t>(area.x1 - last) * sizeof(std::uint32_t));
    if (one) {
      std::fill(row + first, row + last, onlyScaled);
    } else if (m.v.a == 0) {
      sampleRow<false>(m, from, fill, scaling, scale, y, first, last, row);
    } else {
      sampleRow<true>(m, from, fill, scaling, scale, y, first, last, row);
    }
  }
}

}  // namespace platform::detail
