#include "platform/render.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct RenderState {
  SDL_Renderer* sdl = nullptr;
  std::size_t quads = 0;
  bool customBlend = true;  // the software renderer has no subtract mode
  // Plain fills are drawn as this white texture tinted: the software renderer blends
  // untextured triangles in normal mode only.
  std::unique_ptr<Texture> white;
};

RenderState& state() {
  static RenderState s;
  return s;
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

// Decoded ahead by preloadImages, waiting for the load that asks for them. Only the main
// thread touches it: the workers hand their surfaces over after they are joined.
struct Preloaded {
  std::uint64_t batch = 0;
  SDL_Surface* surface = nullptr;
};

std::map<std::string, Preloaded>& preloaded() {
  static std::map<std::string, Preloaded> pending;
  return pending;
}

std::uint64_t& lastBatch() {
  static std::uint64_t batch = 0;
  return batch;
}

void freePreloaded(std::uint64_t batch) {
  std::erase_if(preloaded(), [batch](auto& kv) {
    if (batch != 0 && kv.second.batch != batch) return false;
    SDL_FreeSurface(kv.second.surface);
    return true;
  });
}

// Decoding is what a load spends its time on; beyond a few threads the largest file alone
// sets the pace.
constexpr unsigned maxDecoders = 4;

SDL_BlendMode subtractMode() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ZERO,
                                    SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

SDL_BlendMode sdlBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::add: return SDL_BLENDMODE_ADD;
    case BlendMode::subtract: return state().customBlend ? subtractMode() : SDL_BLENDMODE_BLEND;
    case BlendMode::normal: break;
  }
  return SDL_BLENDMODE_BLEND;
}

Uint8 channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Surface* toRGBA(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  return converted;
}

}  // namespace

// --- Texture -------------------------------------------------------------------------------

Texture::Texture(SDL_Texture* texture, int width, int height, std::string file)
    : texture_(texture), width_(width), height_(height), file_(std::move(file)) {
  liveTextures().insert(this);
}

Texture::~Texture() {
  liveTextures().erase(this);
  release();
}

void Texture::release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (pixels_) SDL_FreeSurface(pixels_);
  pixels_ = nullptr;
}

void Texture::keepPixels(SDL_Surface* surface) {
  if (pixels_) SDL_FreeSurface(pixels_);
  pixels_ = toRGBA(surface);
}

const SDL_Surface* Texture::ensurePixels() {
  if (pixels_) return pixels_;
  if (file_.empty() || !assetExists(file_)) return nullptr;
  keepPixels(IMG_Load(assetPath(file_).string().c_str()));
  return pixels_;
}

const Texture* Texture::subtractVariant() {
  if (subtract_ || subtractTried_) return subtract_.get();
  subtractTried_ = true;
  const SDL_Surface* src = ensurePixels();
  if (!src || !state().sdl) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_RGBA32);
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
  SDL_Texture* t = SDL_CreateTextureFromSurface(state().sdl, out);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_MUL);
    subtract_ = std::make_unique<Texture>(t, out->w, out->h, file_ + "#subtract");
  }
  SDL_FreeSurface(out);
  return subtract_.get();
}

namespace {

std::string resolveImage(const std::string& file, FileChoice choice) {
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

bool textureAlive(const std::string& resolved) {
  auto& cache = textureCache();
  auto it = cache.find(resolved);
  if (it == cache.end()) return false;
  auto alive = it->second.lock();
  return alive && alive->sdl();
}

}  // namespace

std::shared_ptr<Texture> Texture::load(const std::string& file, FileChoice choice) {
  const std::string resolved = resolveImage(file, choice);
  auto& cache = textureCache();
  if (auto it = cache.find(resolved); it != cache.end()) {
    if (auto alive = it->second.lock(); alive && alive->sdl()) return alive;
  }
  if (!state().sdl) throw LoadError("cannot load " + resolved + ": the platform is not running");
  SDL_Surface* surface = detail::takePreloaded(resolved);
  if (!surface) surface = toRGBA(IMG_Load(assetPath(resolved).string().c_str()));
  if (!surface) throw LoadError("cannot read image " + resolved + ": " + IMG_GetError());
  SDL_Texture* t = SDL_CreateTextureFromSurface(state().sdl, surface);
  const int w = surface->w, h = surface->h;
  SDL_FreeSurface(surface);
  if (!t) throw LoadError("cannot make a texture of " + resolved + ": " + SDL_GetError());
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto texture = std::make_shared<Texture>(t, w, h, resolved);
  cache[resolved] = texture;
  // Drop dead entries now and then so the cache does not grow with every file ever seen.
  if (cache.size() > 256) std::erase_if(cache, [](const auto& kv) { return kv.second.expired(); });
  return texture;
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) throw LoadError("no pixels for " + name);
  if (!state().sdl) throw LoadError("cannot make " + name + ": the platform is not running");
  SDL_Texture* t = SDL_CreateTextureFromSurface(state().sdl, surface);
  if (!t) throw LoadError("cannot make a texture of " + name + ": " + SDL_GetError());
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return std::make_shared<Texture>(t, surface->w, surface->h, std::move(name));
}

std::size_t Texture::liveBytes() {
  std::size_t bytes = 0;
  for (const Texture* t : liveTextures()) {
    if (t->texture_) bytes += static_cast<std::size_t>(t->width_) * static_cast<std::size_t>(t->height_) * 4;
  }
  return bytes;
}

std::size_t Texture::liveCount() {
  return liveTextures().size();
}

std::vector<std::string> Texture::liveFiles() {
  std::vector<std::string> files;
  for (const Texture* t : liveTextures()) {
    if (t->texture_) files.push_back(t->file_);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// --- Preloading ---------------------------------------------------------------------------

PreloadedImages::~PreloadedImages() {
  if (batch_ != 0) freePreloaded(batch_);
}

PreloadedImages& PreloadedImages::operator=(PreloadedImages&& other) noexcept {
  if (this != &other) {
    if (batch_ != 0) freePreloaded(batch_);
    batch_ = std::exchange(other.batch_, 0);
  }
  return *this;
}

PreloadedImages preloadImages(const std::vector<std::string>& files, FileChoice choice) {
  std::vector<std::pair<std::string, FileChoice>> requests;
  requests.reserve(files.size());
  for (const auto& f : files) requests.emplace_back(f, choice);
  return preloadImages(requests);
}

PreloadedImages preloadImages(const std::vector<std::pair<std::string, FileChoice>>& files) {
  // Textures need a renderer; without one the loads fail anyway, and nothing would free these.
  if (!state().sdl || files.empty()) return {};
  struct Job {
    std::string resolved;
    std::string path;
    std::uintmax_t size = 0;
    SDL_Surface* surface = nullptr;
  };
  std::vector<Job> jobs;
  std::set<std::string> seen;
  for (const auto& [file, choice] : files) {
    std::string resolved = resolveImage(file, choice);
    if (!seen.insert(resolved).second || preloaded().count(resolved) || textureAlive(resolved)) continue;
    const auto path = assetPath(resolved);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) continue;
    jobs.push_back({std::move(resolved), path.string(), size, nullptr});
  }
  if (jobs.empty()) return {};
  // Largest first, so that the big overlay does not start last and hold everyone up.
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.size > b.size; });

  // The image libraries start here, on this thread, so that the workers only read their state.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  std::atomic<std::size_t> next{0};
  auto decode = [&jobs, &next] {
    for (std::size_t i = next++; i < jobs.size(); i = next++)
      jobs[i].surface = toRGBA(IMG_Load(jobs[i].path.c_str()));
  };
  {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto helpers = std::min<std::size_t>({hardware, maxDecoders, jobs.size()}) - 1;
    std::vector<std::jthread> workers;
    try {
      for (std::size_t i = 0; i < helpers; ++i) {
        workers.emplace_back([&decode] {
          decode();
          // SDL keeps a failed decode's message per thread and frees it only when asked; these
          // threads are not SDL's, so they ask before they end.
          SDL_TLSCleanup();
        });
      }
    } catch (const std::system_error&) {
      // Fewer threads only makes it slower; this thread decodes whatever is left.
    }
    decode();
  }  // joined here

  const std::uint64_t batch = ++lastBatch();
  for (Job& job : jobs) {
    if (job.surface) preloaded()[job.resolved] = {batch, job.surface};
  }
  return PreloadedImages(batch);
}

SDL_Surface* detail::takePreloaded(const std::string& resolved) {
  auto& pending = preloaded();
  auto it = pending.find(resolved);
  if (it == pending.end()) return nullptr;
  SDL_Surface* surface = it->second.surface;
  pending.erase(it);
  return surface;
}

std::size_t detail::preloadedCount() {
  return preloaded().size();
}

void detail::setRenderer(SDL_Renderer* renderer) {
  state().white.reset();
  if (!renderer) {
    for (Texture* t : liveTextures()) t->release();
    textureCache().clear();
    freePreloaded(0);
  }
  state().sdl = renderer;
  state().quads = 0;
  if (renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state().customBlend = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (t) {
      const Uint32 white = 0xffffffffu;
      SDL_UpdateTexture(t, nullptr, &white, 4);
      state().white = std::make_unique<Texture>(t, 1, 1, "");
    }
  }
}

// --- Renderer ------------------------------------------------------------------------------

SDL_Renderer* Renderer::sdl() const {
  return state().sdl;
}

std::size_t Renderer::quadsThisFrame() const {
  return state().quads;
}

void Renderer::beginFrame() {
  state().quads = 0;
}

void Renderer::drawTexture(const Texture& texture, float sx, float sy, float sw, float sh,
                           const Affine& toDevice, float x, float y, float w, float h, Color tint,
                           float alpha, BlendMode blend) {
  SDL_Renderer* r = state().sdl;
  if (!r || !texture.sdl() || sw <= 0 || sh <= 0 || w == 0 || h == 0) return;
  const float a = alpha * tint.a;
  if (a <= 0) return;
  // What of the source rectangle lies outside the texture is transparent: draw only the part
  // inside, on the matching part of the destination.
  const auto tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  const float cx0 = std::max(sx, 0.0f), cy0 = std::max(sy, 0.0f);
  const float cx1 = std::min(sx + sw, tw), cy1 = std::min(sy + sh, th);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const float kx = w / sw, ky = h / sh;
  const float dx0 = x + (cx0 - sx) * kx, dy0 = y + (cy0 - sy) * ky;
  const float dx1 = x + (cx1 - sx) * kx, dy1 = y + (cy1 - sy) * ky;

  SDL_Color c{channel(tint.r), channel(tint.g), channel(tint.b), channel(a)};
  SDL_Texture* sdlTexture = texture.sdl();
  SDL_BlendMode mode = sdlBlend(blend);
  if (blend == BlendMode::subtract && !state().customBlend) {
    // A multiply blend darkens by the same amount where the background is light:
    // dst * (1 - colour * alpha) for dst - colour * alpha.
    if (&texture == state().white.get()) {
      c = {channel(a * (1 - tint.r)), channel(a * (1 - tint.g)), channel(a * (1 - tint.b)), channel(a)};
      mode = SDL_BLENDMODE_MUL;
    } else if (const Texture* variant = const_cast<Texture&>(texture).subtractVariant()) {
      sdlTexture = variant->sdl();
      c = {channel(a), channel(a), channel(a), channel(a)};
      mode = SDL_BLENDMODE_MUL;
    }
  }
  const Point p0 = toDevice.apply({dx0, dy0}), p1 = toDevice.apply({dx1, dy0});
  const Point p2 = toDevice.apply({dx1, dy1}), p3 = toDevice.apply({dx0, dy1});
  const float u0 = cx0 / tw, v0 = cy0 / th, u1 = cx1 / tw, v1 = cy1 / th;
  const SDL_Vertex v[4] = {{{p0.x, p0.y}, c, {u0, v0}},
                           {{p1.x, p1.y}, c, {u1, v0}},
                           {{p2.x, p2.y}, c, {u1, v1}},
                           {{p3.x, p3.y}, c, {u0, v1}}};
  static const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureBlendMode(sdlTexture, mode);
  SDL_RenderGeometry(r, sdlTexture, v, 4, indices, 6);
  ++state().quads;
}

void Renderer::fillRect(const Affine& toDevice, float x, float y, float w, float h, Color color, float alpha,
                        BlendMode blend) {
  if (!state().white) return;
  drawTexture(*state().white, 0, 0, 1, 1, toDevice, x, y, w, h, color, alpha, blend);
}

Renderer& renderer() {
  static Renderer r;
  return r;
}

}  // namespace platform
