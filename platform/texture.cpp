/*
 * Turns prepared pixels into SDL textures and makes further copies of them on demand: halved
 * levels, one fitted to the size drawn, one enlarged and one for subtracting. A texture is either
 * filled at once or waits as pending until fill() asks its source, and unload() takes it back to
 * waiting. During a frame noteSize() records the size each part is drawn at, and makeFitted() with
 * the same frame number then makes a copy for it. The live set shared by all textures lets
 * setTextureTarget() release them before their renderer goes.
 */
#include "platform/texture.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/basics.h"

namespace platform {

namespace {

detail::TextureTarget& target() {
  static detail::TextureTarget t;
  return t;
}

std::uint64_t& lastTextureId() {
  static std::uint64_t id = 0;
  return id;
}

// Never destroyed: textures held by other statics may still go at exit, after this would.
std::set<Texture*, std::less<>>& liveTextures() {
  // The transparent comparison lets exists() look up a const pointer.
  static auto* live = new std::set<Texture*, std::less<>>;
  return *live;
}

// Where a texture's texels show, as its pixels were found to when prepared, so that its
// first fade has no texel to look for; moved to the texture's rows when they are apart
// otherwise.
detail::ShowingRuns keptRuns(detail::ShowingRuns showing, int fromPitch, int pitch) {
  if (fromPitch != pitch) {
    const auto was = static_cast<std::uint32_t>(fromPitch), is = static_cast<std::uint32_t>(pitch);
    for (auto* runs : {&showing.opaque, &showing.partial}) {
      // Offsets are in bytes. From a pitch of 400 to one of 512, offset 1208 is row 3, byte 8, and
      // becomes 3 * 512 + 8 = 1544. Only the start moves, so a run must stay within one row.
      for (detail::PixelRun& run : *runs) run.first = run.first / was * is + run.first % was;
    }
  }
  return showing;
}

// Into SDL. The software renderer holds images streaming, so that their pixels can be
// rewritten (and as it would run-length encode a static one and fade it slower). Solid pixels
// (no transparent one) go without alpha, in the target's channel order: SDL fades those along
// its fast path, where an alpha channel, even one that is opaque throughout, takes a generic
// one that costs about ten times as much. The alpha of the others can carry a fade instead.
Texture::Level upload(const SDL_Surface* pixels, bool solid, detail::ShowingRuns showing = {}) {
  // A level without an SDL texture is the sign of failure throughout; callers test its sdl rather
  // than catch anything.
  if (!pixels || !target().sdl) return {};
  if (const Uint32 format = solid ? target().solid : target().fade; format != SDL_PIXELFORMAT_UNKNOWN) {
    SDL_Texture* t =
        SDL_CreateTexture(target().sdl, format, SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
    void* out = nullptr;
    int pitch = 0;
    if (t && SDL_LockTexture(t, nullptr, &out, &pitch) == 0) {
      const int converted = SDL_ConvertPixels(pixels->w, pixels->h, pixels->format->format, pixels->pixels,
                                              pixels->pitch, format, out, pitch);
      SDL_UnlockTexture(t);
      if (converted == 0) {
        if (!solid) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        Texture::Level level{t, pixels->w, pixels->h, solid};
        if (!solid) {
          // Only a streaming texture with alpha gets a baked fade, since its pixels can be locked
          // and rewritten; the static fallback below has none.
          level.baked = std::make_unique<detail::BakedFade>();
          if (!showing.empty()) level.baked->runs = keptRuns(std::move(showing), pixels->pitch, pitch);
        }
        return level;
      }
    }
    // A failed lock or conversion is not final: the half-made texture goes and a static one is
    // tried.
    if (t) SDL_DestroyTexture(t);
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(target().sdl, const_cast<SDL_Surface*>(pixels));
  if (!t) return {};
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return {t, pixels->w, pixels->h, false};
}

void destroy(const Texture::Level& level) {
  if (level.sdl) SDL_DestroyTexture(level.sdl);
}

// Every pixel it holds is opaque (averaging those keeps them so).
bool heldSolid(const Texture::Part& part) {
  const SDL_Rect &o = part.opaque, &h = part.held;
  // The opaque area must cover the held one exactly, border included. Opaque {1,1,64,64} within
  // held {0,0,66,66} is not solid, and neither is an empty area.
  return o.w > 0 && o.x == h.x && o.y == h.y && o.w == h.w && o.h == h.h;
}

}  // namespace

void detail::setTextureTarget(const TextureTarget& to) {
  if (!to.sdl) {
    // SDL textures belong to their renderer, so this must be called while the old one still
    // exists. The Texture objects stay registered, but hold nothing.
    for (Texture* t : liveTextures()) t->release();
  }
  target() = to;
}

bool detail::hasTextureTarget() {
  return target().sdl != nullptr;
}

// Writes a fade into the texture's own alpha bytes and remembers it, so that asking for the same
// fade again costs nothing. It reads the locked pixels too, so it relies on the lock giving back
// the present ones, as the software renderer's does. On false nothing has changed.
bool detail::BakedFade::to(Uint8 wanted, SDL_Texture* texture, int width, int height) {
  if (fade == wanted) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  auto* bytes = static_cast<Uint8*>(pixels);
  if (runs.empty()) runs = findShowing(bytes, pitch, width, height);
  // Saved only when leaving full alpha, because later the bytes hold faded values. Each fade
  // starts from this copy, so rounding does not build up. Opaque texels need no copy: theirs is
  // 255.
  if (fade == 255) {  // its own alpha: kept where it is not opaque
    std::size_t partial = 0;
    for (const PixelRun& run : runs.partial) partial += run.length;
    alpha.resize(partial);
    Uint8* own = alpha.data();
    for (const PixelRun& run : runs.partial) {
      for (std::uint32_t i = 0; i < run.length; ++i) *own++ = bytes[run.first + 4 * i];
    }
  }
  Uint8 faded[256];
  // For a wanted fade of 128, alpha 255 becomes 128 and 100 becomes 50. For 255 the table changes
  // nothing, which brings back the saved alpha exactly.
  for (unsigned a = 0; a < 256; ++a) faded[a] = static_cast<Uint8>(a * wanted / 255);
  for (const PixelRun& run : runs.opaque) {
    for (std::uint32_t i = 0; i < run.length; ++i) bytes[run.first + 4 * i] = faded[255];
  }
  const Uint8* own = alpha.data();
  // Walks the partial runs in the order in which they were saved; the copy has no positions of its
  // own.
  for (const PixelRun& run : runs.partial) {
    for (std::uint32_t i = 0; i < run.length; ++i) bytes[run.first + 4 * i] = faded[*own++];
  }
  SDL_UnlockTexture(texture);
  fade = wanted;
  if (wanted == 255) alpha = {};  // its own again: the runs stay for its next fade
  return true;
}

// Takes over an SDL texture that already exists: release() destroys it.
Texture::Texture(SDL_Texture* texture, int width, int height, std::string file, bool opaque)
    : width_(width), height_(height), file_(std::move(file)), id_(++lastTextureId()) {
  Part part;
  part.area = part.held = {0, 0, width, height};
  if (opaque) part.opaque = part.area;
  part.pixels = {texture, width, height};
  parts_.push_back(std::move(part));
  liveTextures().insert(this);
}

Texture::Texture(detail::PreparedImage image, std::string file, bool keepPixels,
                 std::shared_ptr<const detail::TextureSource> source)
    : width_(image.width),
      height_(image.height),
      density_(image.density),
      file_(std::move(file)),
      id_(++lastTextureId()),
      source_(std::move(source)) {
  if (!target().sdl) throw LoadError("cannot make " + file_ + ": the platform is not running");
  liveTextures().insert(this);
  try {
    adopt(std::move(image), keepPixels);
  } catch (const LoadError&) {
    liveTextures().erase(this);  // no destructor runs for a constructor that throws
    throw;
  }
}

// Only the size is known yet, so this needs no renderer; the pixels come with fill().
Texture::Texture(int width, int height, std::string file, std::shared_ptr<const detail::TextureSource> source)
    : width_(width),
      height_(height),
      file_(std::move(file)),
      id_(++lastTextureId()),
      source_(std::move(source)) {
  pending_ = true;
  liveTextures().insert(this);
}

void Texture::fill(detail::PreparedImage image) {
  // Cleared before anything can fail, so that an image that cannot be made is not decoded again at
  // every use.
  pending_ = false;
  if (!target().sdl) throw LoadError("cannot make " + file_ + ": the platform is not running");
  if (image.width != width_ || image.height != height_)
    throw LoadError("the pixels of " + file_ + " changed size while it was decoded");
  density_ = image.density;
  adopt(std::move(image), false);
}

void Texture::fill() {
  if (!pending_) return;
  std::optional<detail::PreparedImage> prepared;
  if (source_) prepared = source_->fill(*this);
  // With no source, or nothing from it, the image gets its size but no parts, and so draws
  // nothing.
  if (!prepared) prepared = detail::PreparedImage{.width = width_, .height = height_};
  try {
    fill(std::move(*prepared));
  } catch (const LoadError&) {
    // Nothing to draw with: the image stays empty.
  }
}

void Texture::refill(detail::PreparedImage image) {
  if (!alive_ || pending_) throw LoadError("cannot make " + file_ + " again: it holds nothing");
  if (image.width != width_ || image.height != height_)
    throw LoadError("the pixels of " + file_ + " changed size while they were made again");
  // Made whole before anything is let go. Images made in memory keep their pixels.
  Texture made(std::move(image), file_, !source_, source_);
  // The old parts move into the temporary, whose destructor destroys their SDL textures on return.
  // Levels and subtract variants handed out earlier must not be used after this.
  std::swap(parts_, made.parts_);
  std::swap(density_, made.density_);
  pixels_.reset();
  subtract_.reset();
  subtractTried_ = false;
  // Another look: a frame that drew it before is no frame of it now.
  id_ = ++lastTextureId();
}

void Texture::adopt(detail::PreparedImage image, bool keepPixels) {
  for (auto& prepared : image.parts) {
    Part part;
    part.area = prepared.area;
    part.held = prepared.held;
    part.opaque = prepared.opaque;
    part.pixels = upload(prepared.pixels.get(), heldSolid(part), std::move(prepared.showing));
    if (!part.pixels.sdl) {
      // Copied first, as the SDL calls in release() could replace the message.
      const std::string why = SDL_GetError();
      release();
      throw LoadError("cannot make a texture of " + file_ + ": " + why);
    }
    if (prepared.fitted) {
      // This may fail without harm: fitted() passes over a level that has no SDL texture.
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

// Leaves every level empty, so a second call destroys nothing twice. The parts keep their areas,
// but the texture is neither alive nor pending, and fill() will not bring it back.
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
  // adopt() appends, so old parts left here would be doubled by the next fill(). Only a texture
  // with a source gets its pixels back.
  parts_.clear();
  alive_ = true;
  pending_ = true;
}

void Texture::keepPixels(SDL_Surface* surface) {
  pixels_ = std::shared_ptr<SDL_Surface>(detail::toRGBA(surface).release(), SDL_FreeSurface);
}

const SDL_Surface* Texture::ensurePixels() {
  if (pixels_) return pixels_.get();
  if (source_) pixels_ = source_->pixels(*this);
  return pixels_.get();
}

// Sets held to where the part lies in the surface returned: from 0,0 in its own kept pixels, or at
// its place in the whole image. The caller must keep read alive while it uses the result, as it
// may be the last owner.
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

// Step k halves the size k times, and 0 is the full size. The reference lasts only until a higher
// k makes the list of smaller levels grow.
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
    // Rounds up: a width of 100 at step 3 gives (100 + 7) >> 3 = 13. Each step is resampled from
    // the sharpest pixels, not from the step before, so blur does not add up.
    const int w = std::max(1, (part.pixels.width + (1 << shift) - 1) >> shift);
    const int h = std::max(1, (part.pixels.height + (1 << shift) - 1) >> shift);
    Level made;
    if (from && (w < part.pixels.width || h < part.pixels.height)) {
      detail::Surface pixels = detail::resampleArea(*from, rect, w, h);
      made = upload(pixels.get(), heldSolid(part));
    }
    // Stored even when empty, to keep step k at index k - 1 and to avoid another try; such a step
    // is drawn from the full-size pixels.
    part.smaller.push_back(std::move(made));
  }
  const Level& made = part.smaller[static_cast<std::size_t>(k - 1)];
  return made.sdl ? made : part.pixels;
}

namespace {
bool close(float a, float b) {
  // Within 0.2 percent of b: around 0.5 that allows 0.001 either way.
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

// True for a part's first size in a frame, false for later ones. Sizes of 0.5 and 0.6 in one frame
// mark the part as mixed, and makeFitted() passes it over, since one fitted copy cannot serve
// both.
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
  // The parts may have gone through unload() since the size was noted, hence the check of the
  // index.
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
  Level made = upload(pixels.get(), heldSolid(part));
  if (!made.sdl) return;
  // The old copy goes only now, so a failed upload leaves it in place.
  destroy(part.fitted);
  part.fitted = std::move(made);
  part.fittedX = part.askedX;
  part.fittedY = part.askedY;
  ++part.fittings;
}

void Texture::makeEnlarged(Part& part) {
  // Once: an image that keeps growing would be made again at every step of its growth.
  if (part.enlargedX > 0) return;
  // Noted before the work, so a failed attempt counts as the one try.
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
  // If the held pixels are 50 wide but 100 were kept, perX is 2: an area 1 in from the held edge
  // and 48 wide is read from 2, 96 wide.
  const SDL_Rect rect{held.x + scaled(part.area.x - part.held.x, perX),
                      held.y + scaled(part.area.y - part.held.y, perY), scaled(part.area.w, perX),
                      scaled(part.area.h, perY)};
  const auto across = [this](int size, float per) {
    // Rounds down, with a little added so that a product meant to be 150 but computed as 149.9999
    // does not lose a pixel.
    return std::max(1, static_cast<int>(static_cast<float>(size) * density_ * per + 1e-3f));
  };
  // Judged by the area alone, as the border is not part of this copy.
  const bool solid = SDL_RectEquals(&part.opaque, &part.area);
  const detail::Surface pixels =
      detail::resampleArea(*from, rect, across(part.area.w, part.askedX), across(part.area.h, part.askedY));
  part.enlarged = upload(pixels.get(), solid);
}

// Made once and then kept, a failure included; refill() allows another try. The texture stays the
// owner.
Texture* Texture::subtractVariant() {
  if (subtract_ || subtractTried_) return subtract_.get();
  subtractTried_ = true;
  const SDL_Surface* src = ensurePixels();
  if (!src || !target().sdl) return nullptr;
  detail::Surface out(SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_RGBA32));
  if (!out) return nullptr;
  for (int y = 0; y < src->h; ++y) {
    const auto* sp =
        static_cast<const unsigned char*>(src->pixels) + static_cast<std::ptrdiff_t>(y) * src->pitch;
    auto* op = static_cast<unsigned char*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch;
    for (int x = 0; x < src->w * 4; x += 4) {
      // Stores alpha times the inverted colour. Multiply blending then leaves the target times (1
      // - alpha * colour): opaque 200 is stored as 55 and takes a target of 100 to about 21, while
      // a transparent texel changes nothing.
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

// Works on a converted copy, so the caller still owns the surface and may free it. The pixels are
// kept because there is no source to read them from again.
std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) throw LoadError("no pixels for " + name);
  if (!target().sdl) throw LoadError("cannot make " + name + ": the platform is not running");
  detail::Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw LoadError("cannot make a texture of " + name + ": " + SDL_GetError());
  return std::make_shared<Texture>(detail::prepare(*rgba, 1), std::move(name), true);
}

// Counts four bytes a texel for the SDL textures only, not for pixels kept in memory. A subtract
// variant is a live texture of its own and is counted there.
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

bool Texture::exists(const Texture* texture) {
  // Compares addresses without following them, so a pointer to a destroyed texture may be asked
  // about; a new texture at the same address also answers true.
  return liveTextures().contains(texture);
}

std::size_t Texture::liveCount() {
  // Includes textures that are pending or released, which liveUse() leaves out for holding no
  // bytes.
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

}  // namespace platform
