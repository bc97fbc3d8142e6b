// Composing layers into one image: they are drawn as a frame of their own onto a target the
// size of the window, and what they cover is read back. On the thread that draws, between the
// frames the display loop collects (the frame being collected is set aside meanwhile).

#include <algorithm>
#include <cmath>

#include "platform/content.h"
#include "platform/display.h"
#include "platform/internal.h"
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

// Collects the layers' quads as a frame; the device pixels the first of them covers.
SDL_Rect collectLayers(const std::vector<const DisplayObject*>& layers, int targetW, int targetH) {
  SDL_Rect bounds{0, 0, 0, 0};
  if (!layers.empty() && layers.front()) {
    collect(*layers.front());
    renderer().endFrame(targetW, targetH);
    bounds = detail::boundsOf(renderer().frame().quads, targetW, targetH);
    renderer().setAside();  // only its bounds were wanted
  }
  for (const DisplayObject* layer : layers) {
    if (layer) collect(*layer);
  }
  renderer().endFrame(targetW, targetH);
  return bounds;
}

// The collected quads drawn, and the bounds read back as RGBA32; null when SDL cannot.
detail::Surface drawnPixels(SDL_Renderer* r, const SDL_Rect& bounds, int targetW, int targetH) {
  // As large as the window and of its pixel format, so that every quad lands on the same
  // pixels and blends with the same arithmetic as on the window: the software renderer's
  // sampling is not the same at every offset, nor its blending for every format.
  const SDL_Surface* offscreen = detail::headlessTarget();
  SDL_Texture* target =
      SDL_CreateTexture(r, offscreen ? offscreen->format->format : Uint32{SDL_PIXELFORMAT_RGBA32},
                        SDL_TEXTUREACCESS_TARGET, targetW, targetH);
  detail::Surface pixels;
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
    if (pixels) markOpaque(renderer().frame().quads, *pixels, bounds.x, bounds.y);
    SDL_SetRenderTarget(r, before);
  }
  if (target) SDL_DestroyTexture(target);
  return pixels;
}

std::shared_ptr<Image> compose(Group* parent, const std::vector<const DisplayObject*>& layers) {
  SDL_Renderer* r = renderer().sdl();
  if (!r) throw LoadError("cannot compose layers: the platform is not running");
  Group& into = parent ? *parent : stage();
  int targetW = 0, targetH = 0;
  SDL_GetRendererOutputSize(r, &targetW, &targetH);

  // The layers' quads alone, kept apart from a frame being collected.
  Renderer::Frame frame = renderer().setAside();
  const SDL_Rect bounds = collectLayers(layers, targetW, targetH);
  const bool composable = detail::fadedSolidsOnGround(
      renderer().frame().quads, {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
  detail::Surface pixels;
  if (bounds.w > 0 && bounds.h > 0 && composable) pixels = drawnPixels(r, bounds, targetW, targetH);
  renderer().restore(std::move(frame));
  if (!composable) throw LoadError("cannot compose layers: an opaque image fades over nothing opaque");
  if (!pixels) throw LoadError("cannot compose layers: " + std::string(SDL_GetError()));

  auto texture = std::make_shared<Texture>(detail::prepare(*pixels, 1), "composed", false);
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
