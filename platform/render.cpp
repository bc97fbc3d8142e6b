#include "platform/render.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/quads.h"
#include "platform/scenes.h"

namespace platform {

namespace {

using detail::Pixels;
using detail::Quad;

// A fade a texture's alpha carries: the runs of its texels that show (those transparent stay
// so), known from where it was prepared or found at its first fade, and while it is faded
// the alpha its partly opaque ones had, in order.
struct BakedFade {
  detail::ShowingRuns runs;
  std::vector<Uint8> alpha;
  Uint8 fade = 255;
};

struct RenderState {
  SDL_Renderer* sdl = nullptr;
  // SDL's software renderer: it has no subtract mode, and copies from whole texels.
  bool software = false;
  // What a software renderer holds images without a transparent pixel in: the target's
  // channels without alpha (none for other renderers).
  Uint32 solidFormat = SDL_PIXELFORMAT_UNKNOWN;
  // And those with a transparent pixel: as decoded, RGBA32 (SDL blends either order along its
  // fast path).
  Uint32 fadeFormat = SDL_PIXELFORMAT_UNKNOWN;
  std::unordered_map<SDL_Texture*, BakedFade> bakedFades;
  // Plain fills are drawn as this white texture tinted: the software renderer blends
  // untextured triangles in normal mode only.
  std::unique_ptr<Texture> white;
  std::vector<Quad> quads;
  std::size_t drawn = 0, hidden = 0;
  std::uint64_t fingerprint = 0;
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

std::uint64_t& lastTextureId() {
  static std::uint64_t id = 0;
  return id;
}

// Never destroyed: textures held by other statics may still go at exit, after this would.
std::set<Texture*>& liveTextures() {
  static auto* live = new std::set<Texture*>;
  return *live;
}

std::map<std::string, std::weak_ptr<Texture>>& textureCache() {
  static std::map<std::string, std::weak_ptr<Texture>> cache;
  return cache;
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

// Where a texture's texels show, as its pixels were found to when prepared, so that its
// first fade has no texel to look for; moved to the texture's rows when they are apart
// otherwise.
void keepRuns(SDL_Texture* texture, detail::ShowingRuns showing, int fromPitch, int pitch) {
  if (fromPitch != pitch) {
    const auto was = static_cast<std::uint32_t>(fromPitch), is = static_cast<std::uint32_t>(pitch);
    for (auto* runs : {&showing.opaque, &showing.partial}) {
      for (detail::PixelRun& run : *runs) run.first = run.first / was * is + run.first % was;
    }
  }
  state().bakedFades[texture].runs = std::move(showing);
}

// Into SDL. The software renderer holds images streaming, so that their pixels can be
// rewritten (and as it would run-length encode a static one and fade it slower). Solid pixels
// (no transparent one) go without alpha, in the target's channel order: SDL fades those along
// its fast path, where an alpha channel, even one that is opaque throughout, takes a generic
// one that costs about ten times as much. The alpha of the others can carry a fade instead.
Texture::Level upload(const SDL_Surface* pixels, bool solid, detail::ShowingRuns showing = {}) {
  if (!pixels || !state().sdl) return {};
  if (const Uint32 format = solid ? state().solidFormat : state().fadeFormat;
      format != SDL_PIXELFORMAT_UNKNOWN) {
    SDL_Texture* t =
        SDL_CreateTexture(state().sdl, format, SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
    void* out = nullptr;
    int pitch = 0;
    if (t && SDL_LockTexture(t, nullptr, &out, &pitch) == 0) {
      const int converted = SDL_ConvertPixels(pixels->w, pixels->h, pixels->format->format, pixels->pixels,
                                              pixels->pitch, format, out, pitch);
      SDL_UnlockTexture(t);
      if (converted == 0) {
        if (!solid) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (!solid && !showing.empty()) keepRuns(t, std::move(showing), pixels->pitch, pitch);
        return {t, pixels->w, pixels->h, solid, !solid};
      }
    }
    if (t) SDL_DestroyTexture(t);
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(state().sdl, const_cast<SDL_Surface*>(pixels));
  if (!t) return {};
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return {t, pixels->w, pixels->h};
}

void destroy(const Texture::Level& level) {
  if (!level.sdl) return;
  state().bakedFades.erase(level.sdl);
  SDL_DestroyTexture(level.sdl);
}

// Every pixel it holds is opaque (averaging those keeps them so).
bool heldSolid(const Texture::Part& part) {
  const SDL_Rect &o = part.opaque, &h = part.held;
  return o.w > 0 && o.x == h.x && o.y == h.y && o.w == h.w && o.h == h.h;
}

float devicePixelsPerUnit() {
  return content::pixelsPerUnit(content::windowWidth(), content::windowHeight());
}

}  // namespace

// --- Texture -------------------------------------------------------------------------------

Texture::Texture(SDL_Texture* texture, int width, int height, std::string file, bool opaque)
    : width_(width), height_(height), file_(std::move(file)), id_(++lastTextureId()) {
  Part part;
  part.area = part.held = {0, 0, width, height};
  if (opaque) part.opaque = part.area;
  part.pixels = {texture, width, height};
  parts_.push_back(std::move(part));
  liveTextures().insert(this);
}

Texture::Texture(detail::PreparedImage image, std::string file, bool keepPixels)
    : width_(image.width),
      height_(image.height),
      density_(image.density),
      file_(std::move(file)),
      id_(++lastTextureId()) {
  if (!state().sdl) throw LoadError("cannot make " + file_ + ": the platform is not running");
  liveTextures().insert(this);
  try {
    adopt(std::move(image), keepPixels);
  } catch (const LoadError&) {
    liveTextures().erase(this);  // no destructor runs for a constructor that throws
    throw;
  }
}

Texture::Texture(int width, int height, std::string file)
    : width_(width), height_(height), file_(std::move(file)), id_(++lastTextureId()) {
  pending_ = true;
  liveTextures().insert(this);
}

void Texture::fill(detail::PreparedImage image) {
  pending_ = false;
  if (!state().sdl) throw LoadError("cannot make " + file_ + ": the platform is not running");
  if (image.width != width_ || image.height != height_)
    throw LoadError("the pixels of " + file_ + " changed size while it was decoded");
  density_ = image.density;
  adopt(std::move(image), false);
}

void Texture::adopt(detail::PreparedImage image, bool keepPixels) {
  for (auto& prepared : image.parts) {
    Part part;
    part.area = prepared.area;
    part.held = prepared.held;
    part.opaque = prepared.opaque;
    part.pixels = upload(prepared.pixels.get(), heldSolid(part), std::move(prepared.showing));
    if (!part.pixels.sdl) {
      const std::string why = SDL_GetError();
      release();
      throw LoadError("cannot make a texture of " + file_ + ": " + why);
    }
    if (prepared.fitted) {
      part.fitted = upload(prepared.fitted.get(), heldSolid(part));
      part.fittedX = part.fittedY = prepared.fittedPer;
      ++part.fittings;
    }
    if (keepPixels) part.kept = std::move(prepared.pixels);
    parts_.push_back(std::move(part));
  }
}

Texture::~Texture() {
  liveTextures().erase(this);
  release();
}

void Texture::release() {
  for (Part& part : parts_) {
    destroy(part.pixels);
    for (const Level& l : part.smaller) destroy(l);
    destroy(part.fitted);
    destroy(part.enlarged);
    part.pixels = {};
    part.fitted = {};
    part.enlarged = {};
    part.smaller.clear();
    part.kept.reset();
  }
  pixels_.reset();
  subtract_.reset();
  alive_ = false;
  pending_ = false;
}

void Texture::unload() {
  if (!alive_ || pending_) return;
  release();
  parts_.clear();
  alive_ = true;
  pending_ = true;
}

void Texture::keepPixels(SDL_Surface* surface) {
  pixels_ = std::shared_ptr<SDL_Surface>(detail::toRGBA(surface).release(), SDL_FreeSurface);
}

const SDL_Surface* Texture::ensurePixels() {
  if (pixels_) return pixels_.get();
  if (file_.empty()) return nullptr;
  pixels_ = detail::preloadedPixels(file_);
  if (!pixels_ && assetExists(file_))
    pixels_ = std::shared_ptr<SDL_Surface>(detail::decodeFile(assetPath(file_).string()).release(),
                                           SDL_FreeSurface);
  return pixels_.get();
}

const SDL_Surface* Texture::sharpestPixels(const Part& part, SDL_Rect& held,
                                           std::shared_ptr<SDL_Surface>& read) {
  if (part.kept) {
    held = {0, 0, part.kept->w, part.kept->h};
    return part.kept.get();
  }
  const bool hadPixels = pixels_ != nullptr;
  const SDL_Surface* from = ensurePixels();
  held = part.held;
  // Pixels read only for this stay only if something kept them before.
  if (!hadPixels) read = std::move(pixels_);
  return from;
}

const Texture::Level& Texture::level(std::size_t index, int k) {
  Part& part = parts_.at(index);
  if (k <= 0 || !alive_) return part.pixels;
  if (static_cast<std::size_t>(k) <= part.smaller.size()) {
    const Level& made = part.smaller[static_cast<std::size_t>(k - 1)];
    return made.sdl ? made : part.pixels;
  }
  SDL_Rect rect{};
  std::shared_ptr<SDL_Surface> read;
  const SDL_Surface* from = sharpestPixels(part, rect, read);
  while (part.smaller.size() < static_cast<std::size_t>(k)) {
    const int shift = static_cast<int>(part.smaller.size()) + 1;
    const int w = std::max(1, (part.pixels.width + (1 << shift) - 1) >> shift);
    const int h = std::max(1, (part.pixels.height + (1 << shift) - 1) >> shift);
    Level made;
    if (from && (w < part.pixels.width || h < part.pixels.height)) {
      detail::Surface pixels = detail::resampleArea(*from, rect, w, h);
      made = upload(pixels.get(), heldSolid(part));
    }
    part.smaller.push_back(made);
  }
  const Level& made = part.smaller[static_cast<std::size_t>(k - 1)];
  return made.sdl ? made : part.pixels;
}

namespace {
bool close(float a, float b) {
  return std::abs(a - b) <= 0.002f * b;
}
}  // namespace

const Texture::Level* Texture::fitted(std::size_t index, float perX, float perY) const {
  const Part& part = parts_.at(index);
  if (!alive_ || !part.fitted.sdl) return nullptr;
  return close(part.fittedX, perX) && close(part.fittedY, perY) ? &part.fitted : nullptr;
}

const Texture::Level* Texture::enlarged(std::size_t index, float perX, float perY, int w, int h) const {
  const Part& part = parts_.at(index);
  if (!alive_ || !part.enlarged.sdl || part.enlarged.width != w || part.enlarged.height != h) return nullptr;
  return close(part.enlargedX, perX) && close(part.enlargedY, perY) ? &part.enlarged : nullptr;
}

bool Texture::noteSize(std::size_t index, float perX, float perY, std::uint64_t frame) {
  Part& part = parts_.at(index);
  if (part.askedFrame != frame) {
    part.askedFrame = frame;
    part.askedMixed = false;
    part.askedX = perX;
    part.askedY = perY;
    return true;
  }
  if (!close(part.askedX, perX) || !close(part.askedY, perY)) part.askedMixed = true;
  return false;
}

void Texture::makeFitted(std::size_t index, std::uint64_t frame) {
  if (!alive_ || index >= parts_.size()) return;
  Part& part = parts_[index];
  if (part.askedFrame != frame || part.askedMixed) return;
  if (enlarges(part.askedX, part.askedY)) {
    makeEnlarged(part);
    return;
  }
  if (fitted(index, part.askedX, part.askedY)) return;
  SDL_Rect rect{};
  std::shared_ptr<SDL_Surface> read;
  const SDL_Surface* from = sharpestPixels(part, rect, read);
  if (!from) return;
  const detail::Surface pixels =
      detail::fittedPixels(*from, rect, part.pixels.width, part.pixels.height, part.askedX, part.askedY);
  const Level made = upload(pixels.get(), heldSolid(part));
  if (!made.sdl) return;
  destroy(part.fitted);
  part.fitted = made;
  part.fittedX = part.askedX;
  part.fittedY = part.askedY;
  ++part.fittings;
}

void Texture::makeEnlarged(Part& part) {
  // Once: an image that keeps growing would be made again at every step of its growth.
  if (part.enlargedX > 0) return;
  part.enlargedX = part.askedX;
  part.enlargedY = part.askedY;
  SDL_Rect held{};
  std::shared_ptr<SDL_Surface> read;
  const SDL_Surface* from = sharpestPixels(part, held, read);
  if (!from) return;
  // The area within what was read: the held pixels' own, where they are at another density.
  const float perX = static_cast<float>(held.w) / static_cast<float>(part.held.w);
  const float perY = static_cast<float>(held.h) / static_cast<float>(part.held.h);
  const auto scaled = [](int v, float per) {
    return static_cast<int>(std::lround(static_cast<float>(v) * per));
  };
  const SDL_Rect rect{held.x + scaled(part.area.x - part.held.x, perX),
                      held.y + scaled(part.area.y - part.held.y, perY), scaled(part.area.w, perX),
                      scaled(part.area.h, perY)};
  const auto across = [this](int size, float per) {
    return std::max(1, static_cast<int>(static_cast<float>(size) * density_ * per + 1e-3f));
  };
  const bool solid = SDL_RectEquals(&part.opaque, &part.area);
  const detail::Surface pixels =
      detail::resampleArea(*from, rect, across(part.area.w, part.askedX), across(part.area.h, part.askedY));
  part.enlarged = upload(pixels.get(), solid);
}

const Texture* Texture::subtractVariant() {
  if (subtract_ || subtractTried_) return subtract_.get();
  subtractTried_ = true;
  const SDL_Surface* src = ensurePixels();
  if (!src || !state().sdl) return nullptr;
  detail::Surface out(SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_RGBA32));
  if (!out) return nullptr;
  for (int y = 0; y < src->h; ++y) {
    const auto* sp =
        static_cast<const unsigned char*>(src->pixels) + static_cast<std::ptrdiff_t>(y) * src->pitch;
    auto* op = static_cast<unsigned char*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch;
    for (int x = 0; x < src->w * 4; x += 4) {
      const unsigned a = sp[x + 3];
      for (int k = 0; k < 3; ++k)
        op[x + k] = static_cast<unsigned char>((a * (255u - sp[x + k]) + 127u) / 255u);
      op[x + 3] = static_cast<unsigned char>(a);
    }
  }
  try {
    subtract_ = std::make_unique<Texture>(detail::prepare(*out, density_), file_ + "#subtract", true);
  } catch (const LoadError&) {
    return nullptr;
  }
  for (const Part& part : subtract_->parts_) SDL_SetTextureBlendMode(part.pixels.sdl, SDL_BLENDMODE_MUL);
  return subtract_.get();
}

std::string detail::resolveImage(const std::string& file, FileChoice choice) {
  if (choice != FileChoice::byDensity) return file;
  const std::string suffix = content::imageSuffix();
  std::vector<std::string> candidates;
  if (suffix == "@4x") candidates.push_back(content::withSuffix(file, "@4x"));
  if (suffix == "@4x" || suffix == "@2x") candidates.push_back(content::withSuffix(file, "@2x"));
  for (const auto& c : candidates) {
    if (assetExists(c)) return c;
  }
  return file;
}

std::shared_ptr<Texture> detail::cachedTexture(const std::string& resolved) {
  auto& cache = textureCache();
  auto it = cache.find(resolved);
  if (it == cache.end()) return nullptr;
  auto alive = it->second.lock();
  return alive && alive->alive() ? alive : nullptr;
}

void detail::cacheTexture(const std::string& resolved, const std::shared_ptr<Texture>& texture) {
  textureCache()[resolved] = texture;
}

float detail::densityOf(const std::string& resolved) {
  return densityFor(resolved, devicePixelsPerUnit());
}

std::shared_ptr<Texture> Texture::load(const std::string& file, FileChoice choice) {
  const std::string resolved = detail::resolveImage(file, choice);
  // Uploaded ahead: taken, so that its batch knows.
  if (auto made = detail::takePreloadedTexture(resolved)) return made;
  auto& cache = textureCache();
  if (auto it = cache.find(resolved); it != cache.end()) {
    if (auto alive = it->second.lock(); alive && alive->alive()) return alive;
  }
  if (!state().sdl) throw LoadError("cannot load " + resolved + ": the platform is not running");
  if (auto pending = detail::pendingPreloaded(resolved)) {
    cache[resolved] = pending;
    return pending;
  }
  // Resampled to the window's pixels when decoded ahead; read here, on the thread that draws,
  // it keeps the file's pixels rather than stall the frame.
  auto prepared = detail::takePreloaded(resolved);
  if (!prepared) {
    detail::noteReadWhileDrawing(resolved);
    prepared = detail::prepareFile(assetPath(resolved).string(), 1);
  }
  if (!prepared) throw LoadError("cannot read image " + resolved + ": " + IMG_GetError());
  auto texture = std::make_shared<Texture>(std::move(*prepared), resolved, false);
  cache[resolved] = texture;
  // Drop dead entries now and then so the cache does not grow with every file ever seen.
  if (cache.size() > 256) std::erase_if(cache, [](const auto& kv) { return kv.second.expired(); });
  return texture;
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) throw LoadError("no pixels for " + name);
  if (!state().sdl) throw LoadError("cannot make " + name + ": the platform is not running");
  detail::Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw LoadError("cannot make a texture of " + name + ": " + SDL_GetError());
  return std::make_shared<Texture>(detail::prepare(*rgba, 1), std::move(name), true);
}

std::size_t Texture::bytes() const {
  const auto size = [](const Level& l) {
    return l.sdl ? static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 4 : 0;
  };
  std::size_t total = 0;
  for (const Part& part : parts_) {
    total += size(part.pixels) + size(part.fitted) + size(part.enlarged);
    for (const Level& l : part.smaller) total += size(l);
  }
  return total;
}

std::size_t Texture::liveBytes() {
  std::size_t bytes = 0;
  for (const Texture* t : liveTextures()) bytes += t->bytes();
  return bytes;
}

std::vector<Texture::Use> Texture::liveUse() {
  std::vector<Use> all;
  for (const Texture* t : liveTextures()) {
    if (const std::size_t b = t->bytes()) all.push_back({t->file(), t->width(), t->height(), b});
  }
  std::sort(all.begin(), all.end(), [](const Use& a, const Use& b) { return a.bytes > b.bytes; });
  return all;
}

std::size_t Texture::liveCount() {
  return liveTextures().size();
}

std::vector<std::string> Texture::liveFiles() {
  std::vector<std::string> files;
  for (const Texture* t : liveTextures()) {
    if (t->alive()) files.push_back(t->file());
  }
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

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

}  // namespace

void detail::setRenderer(SDL_Renderer* renderer) {
  state().white.reset();
  state().quads.clear();
  if (!renderer) {
    for (Texture* t : liveTextures()) t->release();
    textureCache().clear();
    detail::dropPreloaded();
  }
  state().sdl = renderer;
  state().drawn = state().hidden = 0;
  state().solidFormat = state().fadeFormat = SDL_PIXELFORMAT_UNKNOWN;
  state().bakedFades.clear();
  state().software = false;
  if (renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state().software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (state().software) {
      state().solidFormat = solidFormatFor(targetFormat(renderer));
      state().fadeFormat = SDL_PIXELFORMAT_RGBA32;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (t) {
      const Uint32 white = 0xffffffffu;
      SDL_UpdateTexture(t, nullptr, &white, 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      state().white = std::make_unique<Texture>(t, 1, 1, "", true);
    }
  }
}

void detail::setHiddenQuadsSkipped(bool skipped) {
  state().skipHidden = skipped;
}

// --- Renderer ------------------------------------------------------------------------------

namespace {

// The smaller version to draw from: as many halvings as bring a texel near one device pixel,
// once the image is drawn at less than half its pixels.
int levelFor(float devicePixelsPerTexel) {
  if (!(devicePixelsPerTexel < 0.5f) || devicePixelsPerTexel <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(std::log2(1.0f / devicePixelsPerTexel))), 1, 12);
}

// Gives a texture's alpha the fade (255: its own alpha), as SDL's blitters fade: a * fade / 255
// cut down. False when its pixels cannot be reached; they are then as they were.
bool bakeFade(const Quad& q, Uint8 fade) {
  auto& bakes = state().bakedFades;
  const auto found = bakes.find(q.texture);
  if ((found == bakes.end() ? 255 : found->second.fade) == fade) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(q.texture, nullptr, &pixels, &pitch) != 0) return false;
  auto* bytes = static_cast<Uint8*>(pixels);
  BakedFade& baked = bakes[q.texture];
  if (baked.runs.empty()) baked.runs = detail::findShowing(bytes, pitch, q.texelsWide, q.texelsHigh);
  if (baked.fade == 255) {  // its own alpha: kept where it is not opaque
    std::size_t partial = 0;
    for (const detail::PixelRun& run : baked.runs.partial) partial += run.length;
    baked.alpha.resize(partial);
    Uint8* own = baked.alpha.data();
    for (const detail::PixelRun& run : baked.runs.partial) {
      for (std::uint32_t i = 0; i < run.length; ++i) *own++ = bytes[run.first + 4 * i];
    }
  }
  Uint8 faded[256];
  for (unsigned a = 0; a < 256; ++a) faded[a] = static_cast<Uint8>(a * fade / 255);
  for (const detail::PixelRun& run : baked.runs.opaque) {
    for (std::uint32_t i = 0; i < run.length; ++i) bytes[run.first + 4 * i] = faded[255];
  }
  const Uint8* own = baked.alpha.data();
  for (const detail::PixelRun& run : baked.runs.partial) {
    for (std::uint32_t i = 0; i < run.length; ++i) bytes[run.first + 4 * i] = faded[*own++];
  }
  SDL_UnlockTexture(q.texture);
  baked.fade = fade;
  if (fade == 255) baked.alpha = {};  // its own again: the runs stay for its next fade
  return true;
}

}  // namespace

SDL_Renderer* Renderer::sdl() const {
  return state().sdl;
}

std::size_t Renderer::quadsThisFrame() const {
  return state().drawn;
}

std::size_t Renderer::quadsHiddenThisFrame() const {
  return state().hidden;
}

void Renderer::beginFrame() {
  auto& s = state();
  s.quads.clear();
  // Between frames: versions of the sizes the last frame drew images at, small or enlarged.
  auto scaled = std::move(s.drawnScaled);
  s.drawnScaled.clear();
  for (const auto& [texture, part] : scaled) {
    if (liveTextures().contains(texture)) texture->makeFitted(part, s.frame);
  }
  const bool changing = scenes::isChanging();
  s.quiet = !changing && !s.changing;
  s.changing = changing;
  ++s.frame;
}

void Renderer::drawTexture(const Texture& texture, float sx, float sy, float sw, float sh,
                           const Affine& toDevice, float x, float y, float w, float h, Color tint,
                           float alpha, BlendMode blend) {
  const float a = alpha * tint.a;
  // Blending nothing in leaves every pixel as it was: not even a stand-in's pixels are needed.
  if (a <= 0 || (channel(a) == 0 && blend != BlendMode::subtract)) return;
  if (texture.pending()) detail::completePending(const_cast<Texture&>(texture));
  if (!state().sdl || !texture.alive() || sw <= 0 || sh <= 0 || w == 0 || h == 0) return;
  SDL_Color c{channel(tint.r), channel(tint.g), channel(tint.b), channel(a)};
  const Texture* drawn = &texture;
  SDL_BlendMode mode = sdlBlend(blend);
  if (blend == BlendMode::subtract && state().software) {
    // A multiply blend darkens by the same amount where the background is light:
    // dst * (1 - colour * alpha) for dst - colour * alpha.
    if (&texture == state().white.get()) {
      c = {channel(a * (1 - tint.r)), channel(a * (1 - tint.g)), channel(a * (1 - tint.b)), channel(a)};
      mode = SDL_BLENDMODE_MUL;
    } else if (const Texture* variant = const_cast<Texture&>(texture).subtractVariant()) {
      drawn = variant;
      c = {channel(a), channel(a), channel(a), channel(a)};
      mode = SDL_BLENDMODE_MUL;
    }
  }
  const bool opaqueDraw = mode == SDL_BLENDMODE_BLEND && blend == BlendMode::normal && c.a == 255;
  const float kx = w / sw, ky = h / sh;
  // Device pixels per image pixel along the image's two axes.
  const float across = std::hypot(toDevice.a, toDevice.b) * std::abs(kx);
  const float down = std::hypot(toDevice.c, toDevice.d) * std::abs(ky);
  const float perX = across / drawn->density(), perY = down / drawn->density();
  const int k = levelFor(std::min(perX, perY));
  const float iw = static_cast<float>(drawn->width()), ih = static_cast<float>(drawn->height());
  const auto& parts = drawn->parts();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Texture::Part& part = parts[i];
    // Only what lies inside this part; what of the source lies outside the image is transparent.
    const float cx0 = std::max({sx, static_cast<float>(part.area.x), 0.0f});
    const float cy0 = std::max({sy, static_cast<float>(part.area.y), 0.0f});
    const float cx1 = std::min({sx + sw, static_cast<float>(part.area.x + part.area.w), iw});
    const float cy1 = std::min({sy + sh, static_cast<float>(part.area.y + part.area.h), ih});
    if (cx1 <= cx0 || cy1 <= cy0) continue;
    const auto local = [&](float px, float py) {
      return detail::snapped(toDevice.apply({x + (px - sx) * kx, y + (py - sy) * ky}));
    };
    const Point p0 = local(cx0, cy0), p1 = local(cx1, cy0), p2 = local(cx1, cy1), p3 = local(cx0, cy1);
    // Drawn small: made to the size it is drawn at, else from the nearest halving. Drawn a
    // little larger, whole and upright, by the software renderer: its area made to the
    // pixels it is copied onto.
    const Texture::Level* fit = nullptr;
    bool enlarged = false;
    const auto note = [&] {
      if (const_cast<Texture*>(drawn)->noteSize(i, perX, perY, state().frame))
        state().drawnScaled.emplace_back(const_cast<Texture*>(drawn), i);
    };
    if (k > 0) {
      note();
      fit = drawn->fitted(i, perX, perY);
    } else if (state().software && Texture::enlarges(perX, perY) && cx0 == static_cast<float>(part.area.x) &&
               cy0 == static_cast<float>(part.area.y) &&
               cx1 == static_cast<float>(part.area.x + part.area.w) &&
               cy1 == static_cast<float>(part.area.y + part.area.h) && p0.y == p1.y && p1.x == p2.x &&
               p2.y == p3.y && p3.x == p0.x && p1.x > p0.x && p3.y > p0.y) {
      // Made after a frame that drew one scene alone: it may read the image's file, and the
      // frames of a change of scene, the last one too, have enough to do.
      if (state().quiet) note();
      fit = drawn->enlarged(i, perX, perY, static_cast<int>(p2.x - p0.x), static_cast<int>(p2.y - p0.y));
      enlarged = fit != nullptr;
    }
    const Texture::Level& level = fit ? *fit : const_cast<Texture*>(drawn)->level(i, k);
    if (!level.sdl) continue;
    // Texture coordinates run over what the level holds: the held pixels, or the area alone.
    const SDL_Rect& over = enlarged ? part.area : part.held;
    const float hx = static_cast<float>(over.x), hy = static_cast<float>(over.y);
    const float hw = static_cast<float>(over.w), hh = static_cast<float>(over.h);
    // The software renderer copies from whole texels, cutting u * size down: a coordinate a
    // rounding short of a texel's edge would take the texel before and stretch a copy meant
    // one to one. A 256th of a texel on is no change to see anywhere else; beyond the
    // texture's edge it would not draw as a copy.
    const float du = state().software ? 1.0f / 256 / static_cast<float>(level.width) : 0;
    const float dv = state().software ? 1.0f / 256 / static_cast<float>(level.height) : 0;
    const float u0 = (cx0 - hx) / hw + du, v0 = (cy0 - hy) / hh + dv;
    const float u1 = std::min(1.0f, (cx1 - hx) / hw + du), v1 = std::min(1.0f, (cy1 - hy) / hh + dv);
    Quad q;
    q.texture = level.sdl;
    q.texelsWide = level.width, q.texelsHigh = level.height;
    q.solid = level.solid;
    q.bakes = level.bakes;
    q.mode = mode;
    q.v[0] = {{p0.x, p0.y}, c, {u0, v0}};
    q.v[1] = {{p1.x, p1.y}, c, {u1, v0}};
    q.v[2] = {{p2.x, p2.y}, c, {u1, v1}};
    q.v[3] = {{p3.x, p3.y}, c, {u0, v1}};
    q.source = (drawn->id() << 24) ^ (static_cast<std::uint64_t>(i) << 12) ^
               (enlarged ? 0x1000u
                : fit    ? 0x800u | (part.fittings & 0x7ffu)
                         : static_cast<std::uint64_t>(k));
    if (opaqueDraw && part.opaque.w > 0) {
      // Filtering reaches one texel past a point; where the opaque rectangle ends inside
      // the image, a texel in from its edge is still opaque.
      const float texel =
          fit ? 1.0f / (std::min(perX, perY) * drawn->density())
              : static_cast<float>(1 << (level.sdl == part.pixels.sdl ? 0 : k)) / drawn->density();
      const SDL_Rect& o = part.opaque;
      const float ox0 = std::max(cx0, o.x + (o.x > 0 ? texel : 0.0f));
      const float oy0 = std::max(cy0, o.y + (o.y > 0 ? texel : 0.0f));
      const float ox1 = std::min(cx1, o.x + o.w - (o.x + o.w < drawn->width() ? texel : 0.0f));
      const float oy1 = std::min(cy1, o.y + o.h - (o.y + o.h < drawn->height() ? texel : 0.0f));
      if (ox1 > ox0 && oy1 > oy0) {
        q.occludes = true;
        q.opaqueSource = ox0 == cx0 && oy0 == cy0 && ox1 == cx1 && oy1 == cy1;
        q.texel = texel * std::max(across, down);
        q.cover[0] = local(ox0, oy0);
        q.cover[1] = local(ox1, oy0);
        q.cover[2] = local(ox1, oy1);
        q.cover[3] = local(ox0, oy1);
      }
    }
    state().quads.push_back(q);
  }
}

void Renderer::fillRect(const Affine& toDevice, float x, float y, float w, float h, Color color, float alpha,
                        BlendMode blend) {
  if (!state().white) return;
  drawTexture(*state().white, 0, 0, 1, 1, toDevice, x, y, w, h, color, alpha, blend);
}

void Renderer::endFrame(int targetWidth, int targetHeight) {
  auto& s = state();
  if (s.software) detail::chooseBakedFades(s.quads, {0, 0, targetWidth, targetHeight});
  const detail::Culled culled = detail::cull(s.quads, targetWidth, targetHeight, s.skipHidden);
  s.hidden = culled.hidden;
  s.drawn = s.quads.size() - culled.hidden;
  s.fingerprint = culled.fingerprint;
}

std::uint64_t Renderer::fingerprint() const {
  return state().fingerprint;
}

void Renderer::submit() {
  SDL_Renderer* r = state().sdl;
  if (!r) return;
  static const int indices[6] = {0, 1, 2, 0, 2, 3};
  for (const Quad& q : state().quads) {
    if (q.hidden) continue;
    // Blending a fully opaque texel over anything gives the texel. A texture without alpha
    // is copied so even when drawn plain: blending it unfaded is SDL's slowest path.
    const bool copy =
        (q.opaqueSource && !q.plain) || (q.solid && q.mode == SDL_BLENDMODE_BLEND && q.v[0].color.a == 255);
    SDL_SetTextureBlendMode(q.texture, copy ? SDL_BLENDMODE_NONE : q.mode);
    SDL_Vertex v[4] = {q.v[0], q.v[1], q.v[2], q.v[3]};
    if (q.bakes && bakeFade(q, q.bakedFade ? q.v[0].color.a : Uint8{255}) && q.bakedFade) {
      for (SDL_Vertex& corner : v) corner.color.a = 255;
    }
    SDL_RenderGeometry(r, q.texture, v, 4, indices, 6);
  }
}

Renderer& renderer() {
  static Renderer r;
  return r;
}

namespace {

// Blending a layer over an opaque pixel may leave its alpha a little short of opaque, where
// the window never looks at it. Every pixel under an opaque quad of the group is opaque: those
// inside what it covers surely, and those along its edge that the drawing left nearly so.
void markOpaque(SDL_Surface& pixels, int originX, int originY) {
  constexpr unsigned char nearlyOpaque = 240;
  for (const Quad& q : state().quads) {
    if (q.hidden || !q.occludes) continue;
    Point cover[4], edge[4];
    for (int i = 0; i < 4; ++i) {
      cover[i] = {q.cover[i].x - static_cast<float>(originX), q.cover[i].y - static_cast<float>(originY)};
      edge[i] = {q.v[i].position.x - static_cast<float>(originX),
                 q.v[i].position.y - static_cast<float>(originY)};
    }
    float x0 = edge[0].x, x1 = x0, y0 = edge[0].y, y1 = y0;
    for (const Point& p : edge) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int right = std::min(pixels.w, static_cast<int>(std::ceil(x1)) + 1);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int bottom = std::min(pixels.h, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y < bottom; ++y) {
      auto* row = static_cast<unsigned char*>(pixels.pixels) + static_cast<std::ptrdiff_t>(y) * pixels.pitch;
      const auto [coverFirst, coverLast] = detail::rowInside(cover, 0, y, left, right);
      const auto [edgeFirst, edgeLast] = detail::rowInside(edge, -1, y, left, right);
      for (int x = edgeFirst; x < edgeLast; ++x) {
        if (row[x * 4 + 3] >= nearlyOpaque) row[x * 4 + 3] = 255;
      }
      for (int x = coverFirst; x < coverLast; ++x) row[x * 4 + 3] = 255;
    }
  }
}

}  // namespace

namespace {

void collect(const DisplayObject& layer) {
  if (!layer.isVisible) return;
  const Affine parentToDevice =
      layer.parent() ? content::toDevice() * layer.parent()->contentTransform() : content::toDevice();
  layer.render(renderer(), parentToDevice, 1.0f);
}

std::shared_ptr<Image> compose(Group* parent, const std::vector<const DisplayObject*>& layers) {
  SDL_Renderer* r = state().sdl;
  if (!r) throw LoadError("cannot compose layers: the platform is not running");
  Group& into = parent ? *parent : stage();
  int targetW = 0, targetH = 0;
  SDL_GetRendererOutputSize(r, &targetW, &targetH);

  // The layers' quads alone, kept apart from a frame being collected.
  auto frame = std::move(state().quads);
  state().quads.clear();
  const std::size_t drawn = state().drawn, hidden = state().hidden;
  const std::uint64_t look = state().fingerprint;
  SDL_Rect bounds{0, 0, 0, 0};
  if (!layers.empty() && layers.front()) {
    collect(*layers.front());
    renderer().endFrame(targetW, targetH);
    bounds = detail::boundsOf(state().quads, targetW, targetH);
    state().quads.clear();
  }
  for (const DisplayObject* layer : layers) {
    if (layer) collect(*layer);
  }
  renderer().endFrame(targetW, targetH);

  detail::Surface pixels;
  const bool composable = detail::fadedSolidsOnGround(
      state().quads, {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
  if (bounds.w > 0 && bounds.h > 0 && composable) {
    // As large as the window and of its pixel format, so that every quad lands on the same
    // pixels and blends with the same arithmetic as on the window: the software renderer's
    // sampling is not the same at every offset, nor its blending for every format.
    const SDL_Surface* offscreen = detail::headlessTarget();
    SDL_Texture* target =
        SDL_CreateTexture(r, offscreen ? offscreen->format->format : Uint32{SDL_PIXELFORMAT_RGBA32},
                          SDL_TEXTUREACCESS_TARGET, targetW, targetH);
    SDL_Texture* before = SDL_GetRenderTarget(r);
    if (target && SDL_SetRenderTarget(r, target) == 0) {
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
      SDL_RenderClear(r);
      renderer().submit();
      pixels.reset(SDL_CreateRGBSurfaceWithFormat(0, bounds.w, bounds.h, 32, SDL_PIXELFORMAT_RGBA32));
      if (pixels &&
          SDL_RenderReadPixels(r, &bounds, SDL_PIXELFORMAT_RGBA32, pixels->pixels, pixels->pitch) != 0)
        pixels.reset();
      if (pixels) markOpaque(*pixels, bounds.x, bounds.y);
      SDL_SetRenderTarget(r, before);
    }
    if (target) SDL_DestroyTexture(target);
  }
  state().quads = std::move(frame);
  state().drawn = drawn;
  state().hidden = hidden;
  state().fingerprint = look;
  if (!composable) throw LoadError("cannot compose layers: an opaque image fades over nothing opaque");
  if (!pixels) throw LoadError("cannot compose layers: " + std::string(SDL_GetError()));

  auto texture = std::make_shared<Texture>(detail::prepare(*pixels, 1), "composed", false);
  const float ppu = devicePixelsPerUnit();
  const auto w = static_cast<float>(bounds.w), h = static_cast<float>(bounds.h);
  auto image = std::make_shared<Image>(texture, 0.0f, 0.0f, w, h, w / ppu, h / ppu);
  const Point centre =
      content::deviceToContent(static_cast<float>(bounds.x) + w / 2, static_cast<float>(bounds.y) + h / 2);
  const Point local = into.contentToLocal(centre);
  image->x = local.x;
  image->y = local.y;
  into.insert(image);
  return image;
}

}  // namespace

std::shared_ptr<Image> newComposedImage(Group* parent, const std::vector<DisplayObjectPtr>& layers) {
  std::vector<const DisplayObject*> drawn;
  for (const auto& layer : layers) drawn.push_back(layer.get());
  return compose(parent, drawn);
}

std::shared_ptr<Image> newComposedImage(Group* parent, const Group& group) {
  return compose(parent, {&group});
}

}  // namespace platform
