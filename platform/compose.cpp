// Composing layers into one image: they are drawn as a frame of their own onto a target the
// size of the window, and what they cover is read back. At once, on the thread that draws,
// between the frames the display loop collects (the frame being collected is set aside
// meanwhile); or over the frames to come, so that no frame carries it: on SDL's software
// renderer a worker draws them with a software renderer of its own, from copies of their
// texels, which blends them with the very same arithmetic; on any other renderer they are drawn
// in one frame and read back in the next, once the renderer has drawn them. Either way a worker
// prepares what is read, and a later frame uploads it.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/content.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"

namespace platform {

namespace {

using detail::Quad;

// Blending a layer over an opaque pixel may leave its alpha a little short of opaque, where
// the window never looks at it. Every pixel under an opaque quad of the group is opaque: those
// inside what it covers surely, and those along its edge that the drawing left nearly so.
void markOpaque(const std::vector<Quad>& quads, SDL_Surface& pixels, int originX, int originY) {
  constexpr unsigned char nearlyOpaque = 240;
  for (const Quad& q : quads) {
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

void collect(const DisplayObject& layer) {
  if (!layer.isVisible) return;
  const Affine parentToDevice =
      layer.parent() ? content::toDevice() * layer.parent()->contentTransform() : content::toDevice();
  layer.render(renderer(), parentToDevice, 1.0f);
}

// What the layers draw now: their quads, the device pixels the first of them covers, and a
// fingerprint that changes whenever what they draw does.
struct Layers {
  std::vector<Quad> quads;
  SDL_Rect bounds{0, 0, 0, 0};
  std::uint64_t fingerprint = 0;
  int targetW = 0, targetH = 0;
  bool composable = false;
};

// Collected as a frame of their own, kept apart from a frame being collected.
Layers collected(const std::vector<const DisplayObject*>& layers) {
  Layers out;
  SDL_GetRendererOutputSize(renderer().sdl(), &out.targetW, &out.targetH);
  Renderer::Frame frame = renderer().setAside();
  if (!layers.empty() && layers.front()) {
    collect(*layers.front());
    renderer().endFrame(out.targetW, out.targetH);
    out.bounds = detail::boundsOf(renderer().frame().quads, out.targetW, out.targetH);
    renderer().setAside();  // only its bounds were wanted
  }
  for (const DisplayObject* layer : layers) {
    if (layer) collect(*layer);
  }
  renderer().endFrame(out.targetW, out.targetH);
  const SDL_Rect& b = out.bounds;
  out.composable = detail::fadedSolidsOnGround(renderer().frame().quads, {b.x, b.y, b.x + b.w, b.y + b.h});
  out.quads = renderer().frame().quads;
  out.fingerprint = renderer().fingerprint();
  renderer().restore(std::move(frame));
  return out;
}

void checkComposable(const Layers& layers) {
  if (!layers.composable) throw LoadError("cannot compose layers: an opaque image fades over nothing opaque");
  if (layers.bounds.w <= 0 || layers.bounds.h <= 0)
    throw LoadError("cannot compose layers: they draw nothing");
}

// As large as the window and of its pixel format, so that every quad lands on the same
// pixels and blends with the same arithmetic as on the window: the software renderer's
// sampling is not the same at every offset, nor its blending for every format.
Uint32 composedFormat() {
  const SDL_Surface* offscreen = detail::headlessTarget();
  return offscreen ? offscreen->format->format : Uint32{SDL_PIXELFORMAT_RGBA32};
}

// Cleared to transparent, and the quads drawn on it as the window's renderer draws them.
void drawOn(SDL_Renderer* r, const std::vector<Quad>& quads, detail::FilterScratch* filtering) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
  detail::submitQuads(r, quads, filtering);
}

// The bounds of the renderer's current target, as RGBA32; null when SDL cannot read them.
detail::Surface readBounds(SDL_Renderer* r, const SDL_Rect& bounds) {
  detail::Surface pixels(SDL_CreateRGBSurfaceWithFormat(0, bounds.w, bounds.h, 32, SDL_PIXELFORMAT_RGBA32));
  if (pixels && SDL_RenderReadPixels(r, &bounds, SDL_PIXELFORMAT_RGBA32, pixels->pixels, pixels->pitch) != 0)
    pixels.reset();
  return pixels;
}

// A target of the window's size with the layers drawn on it; null when SDL cannot make one.
SDL_Texture* drawnTarget(SDL_Renderer* r, const Layers& layers) {
  SDL_Texture* target =
      SDL_CreateTexture(r, composedFormat(), SDL_TEXTUREACCESS_TARGET, layers.targetW, layers.targetH);
  SDL_Texture* before = SDL_GetRenderTarget(r);
  if (target && SDL_SetRenderTarget(r, target) == 0) {
    drawOn(r, layers.quads, detail::windowFiltering());
    SDL_SetRenderTarget(r, before);
    return target;
  }
  if (target) SDL_DestroyTexture(target);
  return nullptr;
}

detail::Surface readTarget(SDL_Renderer* r, SDL_Texture* target, const SDL_Rect& bounds) {
  SDL_Texture* before = SDL_GetRenderTarget(r);
  if (SDL_SetRenderTarget(r, target) != 0) return nullptr;
  detail::Surface pixels = readBounds(r, bounds);
  SDL_SetRenderTarget(r, before);
  return pixels;
}

// The pixels read, as the composed image's texture holds them: pure pixel work, for any thread.
detail::PreparedImage preparedOf(SDL_Surface& pixels, const Layers& layers) {
  markOpaque(layers.quads, pixels, layers.bounds.x, layers.bounds.y);
  return detail::prepare(pixels, 1);
}

// The image of the prepared pixels, standing where the layers drew, in the group.
std::shared_ptr<Image> placed(Group& into, const SDL_Rect& bounds, detail::PreparedImage prepared) {
  auto texture = std::make_shared<Texture>(std::move(prepared), "composed", false);
  const float ppu = content::pixelsPerUnit(content::windowWidth(), content::windowHeight());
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

std::shared_ptr<Image> compose(Group* parent, const std::vector<const DisplayObject*>& drawn) {
  SDL_Renderer* r = renderer().sdl();
  if (!r) throw LoadError("cannot compose layers: the platform is not running");
  const Layers layers = collected(drawn);
  checkComposable(layers);
  detail::Surface pixels;
  if (SDL_Texture* target = drawnTarget(r, layers)) {
    pixels = readTarget(r, target, layers.bounds);
    SDL_DestroyTexture(target);
  }
  if (!pixels) throw LoadError("cannot compose layers: " + std::string(SDL_GetError()));
  return placed(parent ? *parent : stage(), layers.bounds, preparedOf(*pixels, layers));
}

// --- Over the frames to come --------------------------------------------------------------------

bool& onWorkers() {
  static bool on = true;
  return on;
}

// A texture of the software renderer as it holds its texels now, for a worker to draw with:
// its format, its texels row by row, how it blends and scales, and the fade its alpha carries.
struct TexelCopy {
  Uint32 format = 0;
  int width = 0, height = 0, pitch = 0;
  std::vector<unsigned char> texels;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  std::optional<detail::BakedFade> baked;
};

// Null for a texture whose texels cannot be read (only streaming ones can).
std::optional<TexelCopy> copyOf(SDL_Texture* texture, const detail::BakedFade* baked) {
  TexelCopy copy;
  int access = 0;
  if (SDL_QueryTexture(texture, &copy.format, &access, &copy.width, &copy.height) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING)
    return std::nullopt;
  void* texels = nullptr;
  if (SDL_LockTexture(texture, nullptr, &texels, &copy.pitch) != 0) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(texels);
  copy.texels.assign(bytes, bytes + static_cast<std::ptrdiff_t>(copy.pitch) * copy.height);
  SDL_UnlockTexture(texture);
  SDL_GetTextureBlendMode(texture, &copy.blend);
  SDL_GetTextureScaleMode(texture, &copy.scale);
  SDL_GetTextureColorMod(texture, &copy.r, &copy.g, &copy.b);
  SDL_GetTextureAlphaMod(texture, &copy.a);
  if (baked) copy.baked = *baked;
  return copy;
}

// The copy as a texture of the worker's renderer, as the original was; null when SDL cannot.
SDL_Texture* textureOf(SDL_Renderer* r, TexelCopy& copy) {
  SDL_Texture* t = SDL_CreateTexture(r, copy.format, SDL_TEXTUREACCESS_STREAMING, copy.width, copy.height);
  void* texels = nullptr;
  int pitch = 0;
  if (!t || SDL_LockTexture(t, nullptr, &texels, &pitch) != 0) {
    if (t) SDL_DestroyTexture(t);
    return nullptr;
  }
  const std::size_t row = static_cast<std::size_t>(std::min(pitch, copy.pitch));
  for (int y = 0; y < copy.height; ++y)
    std::memcpy(static_cast<unsigned char*>(texels) + static_cast<std::ptrdiff_t>(y) * pitch,
                copy.texels.data() + static_cast<std::ptrdiff_t>(y) * copy.pitch, row);
  SDL_UnlockTexture(t);
  SDL_SetTextureBlendMode(t, copy.blend);
  SDL_SetTextureScaleMode(t, copy.scale);
  SDL_SetTextureColorMod(t, copy.r, copy.g, copy.b);
  SDL_SetTextureAlphaMod(t, copy.a);
  return t;
}

}  // namespace

struct ComposingImage::Work {
  Group* into = nullptr;
  std::vector<std::weak_ptr<DisplayObject>> layers;
  Layers drawn;
  SDL_Renderer* renderer = nullptr;
  Uint32 format = SDL_PIXELFORMAT_RGBA32;  // of the target drawn on
  SDL_Texture* target = nullptr;           // drawn, to be read on the next frame
  // Everything the worker draws with; it alone touches them once started.
  std::unordered_map<SDL_Texture*, TexelCopy> copies;
  std::thread worker;
  std::atomic<bool> finished{false};
  std::optional<detail::PreparedImage> prepared;  // the worker's, read once it has finished

  ~Work() {
    if (worker.joinable()) worker.join();
  }

  // On the worker: the layers drawn from the copies by a software renderer of its own.
  void draw() {
    detail::Surface surface(SDL_CreateRGBSurfaceWithFormat(0, drawn.targetW, drawn.targetH, 32, format));
    SDL_Renderer* own = surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr;
    detail::Surface pixels;
    if (own) {
      std::unordered_map<SDL_Texture*, SDL_Texture*> made;
      bool whole = true;
      for (auto& [original, copy] : copies) {
        SDL_Texture* t = textureOf(own, copy);
        whole = whole && t;
        made[original] = t;
      }
      if (whole) {
        std::vector<Quad> quads = drawn.quads;
        for (Quad& q : quads) {
          if (q.hidden) continue;
          TexelCopy& copy = copies.at(q.texture);
          q.baked = q.baked && copy.baked ? &*copy.baked : nullptr;
          q.texture = made.at(q.texture);
        }
        detail::FilterScratch filtering;  // its textures go with the renderer
        drawOn(own, quads, &filtering);
        pixels = readBounds(own, drawn.bounds);
      }
      SDL_DestroyRenderer(own);  // and every texture made on it
    }
    copies.clear();
    finish(std::move(pixels));
  }

  // On the worker: what was read prepared.
  void finish(detail::Surface pixels) {
    if (pixels) prepared = preparedOf(*pixels, drawn);
    SDL_TLSCleanup();  // SDL keeps an error message per thread; it goes with the thread
    finished = true;
  }
};

namespace {

// Handles let go of while their worker was busy: joined once it is done, and at shutdown.
std::vector<std::shared_ptr<ComposingImage::Work>>& unfinished() {
  static std::vector<std::shared_ptr<ComposingImage::Work>> works;
  return works;
}

void reapFinished() {
  auto& works = unfinished();
  works.erase(std::remove_if(works.begin(), works.end(), [](const auto& w) { return w->finished.load(); }),
              works.end());
}

}  // namespace

ComposingImage::ComposingImage(std::shared_ptr<Work> work) : work_(std::move(work)) {}
ComposingImage::ComposingImage(ComposingImage&&) noexcept = default;

ComposingImage& ComposingImage::operator=(ComposingImage&& other) noexcept {
  if (this != &other) {
    letGo();
    work_ = std::move(other.work_);
  }
  return *this;
}

ComposingImage::~ComposingImage() {
  letGo();
}

void ComposingImage::letGo() {
  if (!work_) return;
  // A target belongs to the renderer that made it, which may have gone with everything on it.
  if (work_->target && renderer().sdl() == work_->renderer) SDL_DestroyTexture(work_->target);
  work_->target = nullptr;
  if (work_->worker.joinable() && !work_->finished) unfinished().push_back(std::move(work_));
  work_.reset();
}

bool ComposingImage::active() const {
  return work_ != nullptr;
}

std::shared_ptr<Image> ComposingImage::step() {
  reapFinished();
  if (!work_) return nullptr;
  Work& w = *work_;
  const bool sameRenderer = renderer().sdl() == w.renderer;
  if (w.target) {
    // Drawn on the frame before: the renderer has drawn it since, so reading it waits for nothing.
    detail::Surface pixels = sameRenderer ? readTarget(w.renderer, w.target, w.drawn.bounds) : nullptr;
    if (sameRenderer) SDL_DestroyTexture(w.target);
    w.target = nullptr;
    if (!pixels) {
      work_.reset();
      return nullptr;
    }
    try {
      w.worker = std::thread([&w, read = std::move(pixels)]() mutable { w.finish(std::move(read)); });
    } catch (const std::system_error&) {
      w.finish(std::move(pixels));  // no thread to be had: here, once
    }
    return nullptr;
  }
  // On the virtual clock every run shows the image on the same frame: the next one waits.
  if (!w.finished && !options().headless) return nullptr;
  if (w.worker.joinable()) w.worker.join();
  const std::shared_ptr<Work> done = std::move(work_);  // once made, or not to be had
  // The layers must still draw as they did when it began.
  std::vector<DisplayObjectPtr> alive;
  std::vector<const DisplayObject*> now;
  for (const auto& weak : w.layers) {
    alive.push_back(weak.lock());
    now.push_back(alive.back().get());
  }
  const bool gone = std::find(now.begin(), now.end(), nullptr) != now.end();
  if (!w.prepared || gone || !sameRenderer || collected(now).fingerprint != w.drawn.fingerprint)
    return nullptr;
  try {
    return placed(w.into ? *w.into : stage(), w.drawn.bounds, std::move(*w.prepared));
  } catch (const LoadError&) {
    return nullptr;
  }
}

std::shared_ptr<Image> newComposedImage(Group* parent, const std::vector<DisplayObjectPtr>& layers) {
  std::vector<const DisplayObject*> drawn;
  for (const auto& layer : layers) drawn.push_back(layer.get());
  return compose(parent, drawn);
}

std::shared_ptr<Image> newComposedImage(Group* parent, const Group& group) {
  return compose(parent, {&group});
}

ComposingImage startComposing(Group* parent, const std::vector<DisplayObjectPtr>& layers) {
  reapFinished();
  SDL_Renderer* r = renderer().sdl();
  if (!r) throw LoadError("cannot compose layers: the platform is not running");
  auto work = std::make_shared<ComposingImage::Work>();
  work->into = parent;
  work->renderer = r;
  work->format = composedFormat();
  std::vector<const DisplayObject*> drawn;
  for (const auto& layer : layers) {
    drawn.push_back(layer.get());
    work->layers.push_back(layer);
  }
  work->drawn = collected(drawn);
  checkComposable(work->drawn);
  bool copied = onWorkers();
  for (const Quad& q : work->drawn.quads) {
    if (!copied) break;
    if (q.hidden || work->copies.count(q.texture)) continue;
    auto copy = copyOf(q.texture, q.baked);
    if (!copy) {
      copied = false;
      break;
    }
    work->copies.emplace(q.texture, std::move(*copy));
  }
  ComposingImage::Work& w = *work;
  if (copied) {
    try {
      w.worker = std::thread([&w] { w.draw(); });
    } catch (const std::system_error&) {
      w.draw();  // no thread to be had: here, at once
    }
  } else {
    w.copies.clear();
    w.target = drawnTarget(r, w.drawn);
    if (!w.target) throw LoadError("cannot compose layers: " + std::string(SDL_GetError()));
  }
  return ComposingImage(std::move(work));
}

void detail::setComposingOnWorkers(bool on) {
  onWorkers() = on;
}

void detail::composingShutdown() {
  unfinished().clear();  // each joins its worker
}

}  // namespace platform
