#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/internal.h"
#include "platform/sampling.h"

namespace platform {

namespace {

using detail::Pixels;
using detail::Quad;

struct RenderState {
  SDL_Renderer* sdl = nullptr;
  // SDL's software renderer: it has no subtract mode, copies from whole texels, and neither
  // scales nor turns with filtering.
  bool software = false;
  detail::FilterScratch scratch;
  // Plain fills are drawn as this white texture tinted: the software renderer blends
  // untextured triangles in normal mode only.
  std::unique_ptr<Texture> white;
  Renderer::Frame collected;
  bool skipHidden = true;
  std::uint64_t frame = 0;
  // This frame and the last drew one scene alone, not a change of scene.
  bool quiet = true;
  bool changing = false;                                      // this frame drew a change of scene
  std::vector<std::pair<Texture*, std::size_t>> drawnScaled;  // this frame's
};

RenderState& state() {
  static RenderState s;
  return s;
}

SDL_BlendMode subtractMode() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ZERO,
                                    SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

SDL_BlendMode sdlBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::add: return SDL_BLENDMODE_ADD;
    case BlendMode::subtract: return state().software ? SDL_BLENDMODE_BLEND : subtractMode();
    case BlendMode::normal: break;
  }
  return SDL_BLENDMODE_BLEND;
}

Uint8 channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The pixel format quads land in: the headless target's, else the window's.
Uint32 targetFormat(SDL_Renderer* renderer) {
  if (const SDL_Surface* offscreen = detail::headlessTarget()) return offscreen->format->format;
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  return window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
}

// A target's channels without alpha, for 32-bit targets (unknown for others).
Uint32 solidFormatFor(Uint32 target) {
  int bits = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (SDL_PixelFormatEnumToMasks(target, &bits, &r, &g, &b, &a) == SDL_FALSE || bits != 32)
    return Uint32{SDL_PIXELFORMAT_UNKNOWN};
  return SDL_MasksToPixelFormatEnum(32, r, g, b, 0);
}

// The smaller version to draw from: as many halvings as bring a texel near one device pixel,
// once the image is drawn at less than half its pixels.
int levelFor(float devicePixelsPerTexel) {
  if (!(devicePixelsPerTexel < 0.5f) || devicePixelsPerTexel <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(std::log2(1.0f / devicePixelsPerTexel))), 1, 12);
}

// What a texture's quads draw from and how they blend, once a renderer without a subtract
// mode is allowed for.
struct Blend {
  Texture* drawn = nullptr;
  SDL_Color colour{};
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
};

Blend blendFor(Texture& texture, const Paint& paint, float a) {
  const Color& tint = paint.tint;
  Blend out{&texture, {channel(tint.r), channel(tint.g), channel(tint.b), channel(a)}, sdlBlend(paint.blend)};
  if (paint.blend != BlendMode::subtract || !state().software) return out;
  // A multiply blend darkens by the same amount where the background is light:
  // dst * (1 - colour * alpha) for dst - colour * alpha.
  if (&texture == state().white.get()) {
    out.colour = {channel(a * (1 - tint.r)), channel(a * (1 - tint.g)), channel(a * (1 - tint.b)),
                  channel(a)};
    out.mode = SDL_BLENDMODE_MUL;
  } else if (Texture* variant = texture.subtractVariant()) {
    out.drawn = variant;
    out.colour = {channel(a), channel(a), channel(a), channel(a)};
    out.mode = SDL_BLENDMODE_MUL;
  }
  return out;
}

// How a texture's source rectangle lands on the device.
struct Mapping {
  Area source;
  const Affine& toDevice;
  Area to;
  float kx, ky;        // local units per image pixel
  float across, down;  // device pixels per image pixel along the image's two axes
  float perX, perY;    // device pixels per held pixel
  int k;               // the halving drawn from
  Point device(float px, float py) const {
    return detail::snapped(toDevice.apply({to.x + (px - source.x) * kx, to.y + (py - source.y) * ky}));
  }
};

Mapping mappingOf(const Texture& drawn, Area source, const Affine& toDevice, Area to) {
  const float kx = to.w / source.w, ky = to.h / source.h;
  const float across = std::hypot(toDevice.a, toDevice.b) * std::abs(kx);
  const float down = std::hypot(toDevice.c, toDevice.d) * std::abs(ky);
  const float perX = across / drawn.density(), perY = down / drawn.density();
  return {source, toDevice, to, kx, ky, across, down, perX, perY, levelFor(std::min(perX, perY))};
}

// The part's share of the source, in image pixels: [x0, x1) x [y0, y1).
struct Cut {
  float x0, y0, x1, y1;
};

void notePartSize(Texture& drawn, std::size_t part, const Mapping& map) {
  if (drawn.noteSize(part, map.perX, map.perY, state().frame)) state().drawnScaled.emplace_back(&drawn, part);
}

// Which version of a part to draw from. Drawn small: made to the size it is drawn at, else
// from the nearest halving. Drawn upright by the software renderer a little smaller, or a
// little larger and whole: made to the size it is drawn at (a little larger, its area to the
// pixels it is copied onto), so that it is copied rather than filtered in every frame. Null:
// the part's own pixels, halved `map.k` times.
const Texture::Level* fittedLevel(Texture& drawn, std::size_t i, const Mapping& map, const Cut& cut,
                                  const Point (&p)[4], bool& enlarged) {
  enlarged = false;
  const SDL_Rect& area = drawn.parts()[i].area;
  if (map.k > 0) {
    notePartSize(drawn, i, map);
    return drawn.fitted(i, map.perX, map.perY);
  }
  const bool whole = cut.x0 == static_cast<float>(area.x) && cut.y0 == static_cast<float>(area.y) &&
                     cut.x1 == static_cast<float>(area.x + area.w) &&
                     cut.y1 == static_cast<float>(area.y + area.h);
  const bool upright = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x &&
                       p[1].x > p[0].x && p[3].y > p[0].y;
  const bool shrunk = Texture::shrinks(map.perX, map.perY);
  if (!state().software || !upright || !(shrunk || (whole && Texture::enlarges(map.perX, map.perY))))
    return nullptr;
  // A little smaller, made from what it holds, for no more than filtering it once costs. A
  // little larger, made after a frame that drew one scene alone: it may read the image's file,
  // and the frames of a change of scene, the last one too, have enough to do.
  if (shrunk || state().quiet) notePartSize(drawn, i, map);
  if (shrunk) return drawn.fitted(i, map.perX, map.perY);
  const Texture::Level* fit = drawn.enlarged(i, map.perX, map.perY, Texture::enlargedSize(p[2].x - p[0].x),
                                             Texture::enlargedSize(p[2].y - p[0].y));
  enlarged = fit != nullptr;
  return fit;
}

// Where a quad drawn fully opaque surely paints opaque pixels: its share of the part's opaque
// rectangle, as device corners.
void markOccluding(Quad& q, const Texture& drawn, const Texture::Part& part, const Texture::Level& level,
                   bool fitted, const Mapping& map, const Cut& cut) {
  // Filtering reaches one texel past a point; where the opaque rectangle ends inside
  // the image, a texel in from its edge is still opaque.
  const float texel =
      fitted ? 1.0f / (std::min(map.perX, map.perY) * drawn.density())
             : static_cast<float>(1 << (level.sdl == part.pixels.sdl ? 0 : map.k)) / drawn.density();
  const SDL_Rect& o = part.opaque;
  const float ox0 = std::max(cut.x0, o.x + (o.x > 0 ? texel : 0.0f));
  const float oy0 = std::max(cut.y0, o.y + (o.y > 0 ? texel : 0.0f));
  const float ox1 = std::min(cut.x1, o.x + o.w - (o.x + o.w < drawn.width() ? texel : 0.0f));
  const float oy1 = std::min(cut.y1, o.y + o.h - (o.y + o.h < drawn.height() ? texel : 0.0f));
  if (!(ox1 > ox0 && oy1 > oy0)) return;
  q.occludes = true;
  q.opaqueSource = ox0 == cut.x0 && oy0 == cut.y0 && ox1 == cut.x1 && oy1 == cut.y1;
  q.texel = texel * std::max(map.across, map.down);
  q.cover[0] = map.device(ox0, oy0);
  q.cover[1] = map.device(ox1, oy0);
  q.cover[2] = map.device(ox1, oy1);
  q.cover[3] = map.device(ox0, oy1);
}

// The quad of one part of the texture, when anything of the source lies in it.
void addPart(Texture& drawn, std::size_t i, const Mapping& map, const Blend& blend, bool opaqueDraw) {
  const Texture::Part& part = drawn.parts()[i];
  // Only what lies inside this part; what of the source lies outside the image is transparent.
  const Area& s = map.source;
  const Cut cut{
      std::max({s.x, static_cast<float>(part.area.x), 0.0f}),
      std::max({s.y, static_cast<float>(part.area.y), 0.0f}),
      std::min({s.x + s.w, static_cast<float>(part.area.x + part.area.w), static_cast<float>(drawn.width())}),
      std::min(
          {s.y + s.h, static_cast<float>(part.area.y + part.area.h), static_cast<float>(drawn.height())})};
  if (cut.x1 <= cut.x0 || cut.y1 <= cut.y0) return;
  const Point p[4] = {map.device(cut.x0, cut.y0), map.device(cut.x1, cut.y0), map.device(cut.x1, cut.y1),
                      map.device(cut.x0, cut.y1)};
  bool enlarged = false;
  const Texture::Level* fit = fittedLevel(drawn, i, map, cut, p, enlarged);
  const Texture::Level& level = fit ? *fit : drawn.level(i, map.k);
  if (!level.sdl) return;
  // Texture coordinates run over what the level holds: the held pixels, or the area alone.
  const SDL_Rect& over = enlarged ? part.area : part.held;
  const float hx = static_cast<float>(over.x), hy = static_cast<float>(over.y);
  const float hw = static_cast<float>(over.w), hh = static_cast<float>(over.h);
  const float u0 = (cut.x0 - hx) / hw, v0 = (cut.y0 - hy) / hh;
  const float u1 = std::min(1.0f, (cut.x1 - hx) / hw), v1 = std::min(1.0f, (cut.y1 - hy) / hh);
  Quad q;
  q.texture = level.sdl;
  q.texelsWide = level.width, q.texelsHigh = level.height;
  q.wholeTexels = state().software;
  q.solid = level.solid;
  q.baked = level.baked.get();
  q.mode = blend.mode;
  const SDL_Color c = blend.colour;
  q.v[0] = {{p[0].x, p[0].y}, c, {u0, v0}};
  q.v[1] = {{p[1].x, p[1].y}, c, {u1, v0}};
  q.v[2] = {{p[2].x, p[2].y}, c, {u1, v1}};
  q.v[3] = {{p[3].x, p[3].y}, c, {u0, v1}};
  q.source = (drawn.id() << 24) ^ (static_cast<std::uint64_t>(i) << 12) ^
             (enlarged ? 0x1000u
              : fit    ? 0x800u | (part.fittings & 0x7ffu)
                       : static_cast<std::uint64_t>(map.k));
  if (opaqueDraw && part.opaque.w > 0) markOccluding(q, drawn, part, level, fit != nullptr, map, cut);
  state().collected.quads.push_back(q);
}

void drawQuad(SDL_Renderer* r, const Quad& q) {
  static const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r, q.texture, q.v, 4, indices, 6);
}

// The scratch texture of this format, at least w x h; null when SDL cannot make one.
detail::FilterScratch::Entry* scratchFor(detail::FilterScratch& scratch, SDL_Renderer* r, Uint32 format,
                                         int w, int h) {
  auto& all = scratch.entries;
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.format == format; });
  if (it != all.end() && it->w >= w && it->h >= h) return &*it;
  if (it == all.end()) it = all.insert(all.end(), {nullptr, format, 0, 0});
  const int grownW = std::max(it->w, (w + 63) / 64 * 64), grownH = std::max(it->h, (h + 63) / 64 * 64);
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_STREAMING, grownW, grownH);
  if (!t) return nullptr;
  if (it->texture) SDL_DestroyTexture(it->texture);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  *it = {t, format, grownW, grownH};
  return &*it;
}

// A quad the software renderer would scale or turn, drawn as a window's renderer draws it:
// filtered into a scratch texture, its tint and fade baked in, then copied one to one. False
// when its texels cannot be read; SDL then draws it as it does.
bool drawFiltered(SDL_Renderer* r, detail::FilterScratch& filtering, const Quad& q, SDL_BlendMode mode,
                  const Pixels& target) {
  const Pixels area = detail::sampledPixels(q.v, target);
  if (area.empty()) return true;
  Uint32 format = 0;
  int access = 0;
  if (SDL_QueryTexture(q.texture, &format, &access, nullptr, nullptr) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING)
    return false;
  const auto bytes = detail::bytesOf(format);
  if (!bytes) return false;
  // A texture without alpha is drawn into a scratch with alpha in the byte it leaves unused,
  // transparent where the quad does not reach.
  detail::Texels from{nullptr, q.texelsWide, q.texelsHigh, 0, bytes->noAlpha};
  const SDL_Color c = q.v[0].color;
  const Uint8 channels[4] = {c.r, c.g, c.b, c.a};
  std::array<Uint8, 4> scale{};
  for (std::size_t i = 0; i < 4; ++i) scale[static_cast<std::size_t>(bytes->of[i])] = channels[i];
  const int w = area.x1 - area.x0, h = area.y1 - area.y0;
  auto* scratch = scratchFor(filtering, r, bytes->withAlpha, w, h);
  if (!scratch) return false;
  void* texels = nullptr;
  void* pixels = nullptr;
  int texelPitch = 0, pixelPitch = 0;
  if (SDL_LockTexture(q.texture, nullptr, &texels, &texelPitch) != 0) return false;
  const SDL_Rect into{0, 0, w, h};
  if (SDL_LockTexture(scratch->texture, &into, &pixels, &pixelPitch) != 0) {
    SDL_UnlockTexture(q.texture);
    return false;
  }
  from.pixels = static_cast<const std::uint32_t*>(texels);
  from.pitch = texelPitch / 4;
  detail::sample(q.v, from, scale, area, static_cast<std::uint32_t*>(pixels), pixelPitch / 4);
  SDL_UnlockTexture(scratch->texture);
  SDL_UnlockTexture(q.texture);
  // Only an upright quad covers all of its area: a turned one blends into what lies around it.
  SDL_SetTextureBlendMode(scratch->texture, mode == SDL_BLENDMODE_NONE && detail::uprightPixels(q).empty()
                                                ? SDL_BLENDMODE_BLEND
                                                : mode);
  Quad copy;
  copy.texture = scratch->texture;
  copy.texelsWide = scratch->w, copy.texelsHigh = scratch->h;
  copy.wholeTexels = true;
  for (SDL_Vertex& corner : copy.v) corner.color = {255, 255, 255, 255};
  detail::makeCopy(copy, {area, 0, 0});
  drawQuad(r, copy);
  return true;
}

}  // namespace

void detail::setRenderer(SDL_Renderer* renderer) {
  auto& s = state();
  s.white.reset();
  for (const auto& scratch : s.scratch.entries) SDL_DestroyTexture(scratch.texture);
  s.scratch.entries.clear();
  s.collected = {};
  s.sdl = renderer;
  s.software = false;
  TextureTarget target{renderer};
  if (renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    s.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The software renderer holds images without a transparent pixel in the target's channels
    // without alpha, and those with one as decoded, RGBA32 (SDL blends either order along its
    // fast path).
    if (s.software) target = {renderer, solidFormatFor(targetFormat(renderer)), SDL_PIXELFORMAT_RGBA32};
    // A window's renderer filters every texture it scales or turns; on the software renderer
    // the quads it would scale are drawn filtered here, and SDL only ever stretches a single
    // texel, the same whichever way.
    target.scale = s.software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  }
  setTextureTarget(target);
  if (!renderer) return;
  // Streaming, as every texture the software renderer filters: its texels can be read.
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, 1, 1);
  if (t) {
    const Uint32 white = 0xffffffffu;
    SDL_UpdateTexture(t, nullptr, &white, 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, target.scale);
    s.white = std::make_unique<Texture>(t, 1, 1, "", true);
  }
}

void detail::setHiddenQuadsSkipped(bool skipped) {
  state().skipHidden = skipped;
}

SDL_Renderer* Renderer::sdl() const {
  return state().sdl;
}

std::size_t Renderer::quadsThisFrame() const {
  return state().collected.drawn;
}

std::size_t Renderer::quadsHiddenThisFrame() const {
  return state().collected.hidden;
}

const Renderer::Frame& Renderer::frame() const {
  return state().collected;
}

Renderer::Frame Renderer::setAside() {
  return std::exchange(state().collected, {});
}

void Renderer::restore(Frame frame) {
  state().collected = std::move(frame);
}

void Renderer::beginFrame(bool sceneChanging) {
  auto& s = state();
  s.collected.quads.clear();
  // Between frames: versions of the sizes the last frame drew images at, small or enlarged.
  auto scaled = std::move(s.drawnScaled);
  s.drawnScaled.clear();
  for (const auto& [texture, part] : scaled) {
    if (Texture::exists(texture)) texture->makeFitted(part, s.frame);
  }
  s.quiet = !sceneChanging && !s.changing;
  s.changing = sceneChanging;
  ++s.frame;
}

void Renderer::drawTexture(Texture& texture, Area source, const Affine& toDevice, Area to,
                           const Paint& paint) {
  const float a = paint.alpha * paint.tint.a;
  // Blending nothing in leaves every pixel as it was: not even a stand-in's pixels are needed.
  if (a <= 0 || (channel(a) == 0 && paint.blend != BlendMode::subtract)) return;
  if (texture.pending()) texture.fill();
  if (!state().sdl || !texture.alive() || source.w <= 0 || source.h <= 0 || to.w == 0 || to.h == 0) return;
  const Blend blend = blendFor(texture, paint, a);
  const bool opaqueDraw =
      blend.mode == SDL_BLENDMODE_BLEND && paint.blend == BlendMode::normal && blend.colour.a == 255;
  const Mapping map = mappingOf(*blend.drawn, source, toDevice, to);
  for (std::size_t i = 0; i < blend.drawn->parts().size(); ++i)
    addPart(*blend.drawn, i, map, blend, opaqueDraw);
}

void Renderer::fillRect(const Affine& toDevice, Area to, const Paint& paint) {
  if (!state().white) return;
  drawTexture(*state().white, {0, 0, 1, 1}, toDevice, to, paint);
}

std::uint64_t Renderer::collectedFingerprint(int targetWidth, int targetHeight) const {
  const auto& s = state();
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  const auto mixWords = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + i, std::min<std::size_t>(8, size - i));
      h = (h ^ word) * 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
  };
  const int setup[4] = {targetWidth, targetHeight, s.skipHidden, s.software};
  mixWords(setup, sizeof setup);
  for (const Quad& q : s.collected.quads) {
    const std::uintptr_t refs[2] = {reinterpret_cast<std::uintptr_t>(q.texture),
                                    reinterpret_cast<std::uintptr_t>(q.baked)};
    const int sizes[4] = {q.texelsWide, q.texelsHigh, static_cast<int>(q.mode),
                          q.occludes | q.opaqueSource << 1 | q.solid << 2};
    mixWords(&q.source, sizeof q.source);
    mixWords(refs, sizeof refs);
    mixWords(sizes, sizeof sizes);
    mixWords(q.v, sizeof q.v);
    mixWords(q.cover, sizeof q.cover);
    mixWords(&q.texel, sizeof q.texel);
  }
  return h;
}

void Renderer::endFrame(int targetWidth, int targetHeight) {
  auto& s = state();
  auto& quads = s.collected.quads;
  if (s.software) {
    detail::settleCopies(quads);
    detail::chooseBakedFades(quads, {0, 0, targetWidth, targetHeight});
  }
  const detail::Culled culled = detail::cull(quads, targetWidth, targetHeight, s.skipHidden);
  s.collected.hidden = culled.hidden;
  s.collected.drawn = quads.size() - culled.hidden;
  s.collected.fingerprint = culled.fingerprint;
}

std::uint64_t Renderer::fingerprint() const {
  return state().collected.fingerprint;
}

void Renderer::submit() {
  if (state().sdl) detail::submitQuads(state().sdl, state().collected.quads, detail::windowFiltering());
}

detail::FilterScratch* detail::windowFiltering() {
  return state().software ? &state().scratch : nullptr;
}

void detail::submitQuads(SDL_Renderer* r, const std::vector<Quad>& quads, FilterScratch* filtering) {
  Pixels target{};
  SDL_GetRendererOutputSize(r, &target.x1, &target.y1);
  for (const Quad& q : quads) {
    if (q.hidden) continue;
    // Blending a fully opaque texel over anything gives the texel. A texture without alpha
    // is copied so even when drawn plain: blending it unfaded is SDL's slowest path.
    const bool copy =
        (q.opaqueSource && !q.plain) || (q.solid && q.mode == SDL_BLENDMODE_BLEND && q.v[0].color.a == 255);
    const SDL_BlendMode mode = copy ? SDL_BLENDMODE_NONE : q.mode;
    Quad drawn = q;
    const Uint8 fade = q.bakedFade ? q.v[0].color.a : Uint8{255};
    if (q.baked && q.baked->to(fade, q.texture, q.texelsWide, q.texelsHigh) && q.bakedFade) {
      for (SDL_Vertex& corner : drawn.v) corner.color.a = 255;
    }
    if (filtering && !detail::copyOf(q)) {
      const Pixels upright = detail::uprightPixels(q);
      if (q.texelsWide == 1 && q.texelsHigh == 1 && !upright.empty()) {
        // A single texel is the same stretched as filtered: SDL stretches it onto the pixels.
        const SDL_FPoint corners[4] = {{0.25f, 0.25f}, {1, 0.25f}, {1, 1}, {0.25f, 1}};
        detail::makeCopy(drawn, {upright, 0, 0});
        for (int i = 0; i < 4; ++i) drawn.v[i].tex_coord = corners[i];
      } else if (drawFiltered(r, *filtering, drawn, mode, target)) {
        continue;
      }
    }
    SDL_SetTextureBlendMode(q.texture, mode);
    drawQuad(r, drawn);
  }
}

Renderer& renderer() {
  static Renderer r;
  return r;
}

}  // namespace platform
