#pragma once

// The drawing backend over SDL's renderer: textured quads with full affine transforms,
// alpha, tint and blend modes, filtered as a window's renderer filters them. On SDL's
// software renderer a quad meant one to one is copied texel for texel onto the pixels whose
// centres it covers, and one it would scale or turn is filtered here. Internal to the
// platform.
//
// Ownership: the one Renderer (renderer()) holds the quads of the frame being collected and
// the white texture plain fills are drawn with; the SDL renderer belongs to init. A quad names
// the texture it draws without holding it: what is drawn stays alive until the frame is
// submitted. Used on the thread that draws only.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/basics.h"
#include "platform/geometry.h"
#include "platform/quads.h"
#include "platform/texture.h"

namespace platform {

// How a quad blends: its tint, its alpha and its blend mode.
struct Paint {
  Color tint;
  float alpha = 1;
  BlendMode blend = BlendMode::normal;
};

// A frame is drawn in two steps: the display tree hands over its quads, then they are
// drawn, all but those nothing of which would show: outside the target, or wholly under a
// fully opaque quad drawn later in the same frame. What is left out never changes a pixel.
class Renderer {
 public:
  // What a frame collected: its quads, and what culling made of them.
  struct Frame {
    std::vector<detail::Quad> quads;
    std::size_t drawn = 0, hidden = 0;
    std::uint64_t fingerprint = 0;
  };

  SDL_Renderer* sdl() const;
  // Starts collecting a frame's quads, of a change of scene or not: a version of an image made
  // from its file waits until a frame and the one before it drew one scene alone.
  void beginFrame(bool sceneChanging);
  // Adds the texture's source rectangle (image pixels) drawn onto the local rectangle `to`,
  // mapped to device pixels by toDevice. Drawing may give the texture what it draws: the
  // pixels it waits for, and versions of the sizes it is drawn at.
  void drawTexture(Texture& texture, Area source, const Affine& toDevice, Area to, const Paint& paint);
  void fillRect(const Affine& toDevice, Area to, const Paint& paint);
  // Of the quads collected so far, before they are culled, on a target of this size: the
  // same for two frames only when culling would find the same in both, so that a frame like
  // the last need not be culled to be known unchanged.
  std::uint64_t collectedFingerprint(int targetWidth, int targetHeight) const;
  // Ends collecting: finds the quads that show on a target of this size, and a fingerprint
  // of them that changes whenever what they draw does.
  void endFrame(int targetWidth, int targetHeight);
  std::uint64_t fingerprint() const;
  // Draws the quads that show onto the current target.
  void submit();
  // The frame collected, and the frame being collected set aside and back (composing draws
  // quads of its own in between).
  const Frame& frame() const;
  Frame setAside();
  void restore(Frame frame);
  // Quads of the last frame drawn, and those left out (benchmarks and tests).
  std::size_t quadsThisFrame() const;
  std::size_t quadsHiddenThisFrame() const;
};

Renderer& renderer();

namespace detail {
// Where a software renderer draws a quad it would scale or turn, filtered, to copy it one to
// one: a texture of each pixel format, made on that renderer as wanted and grown. They belong
// to the renderer and go with it; one holder serves one renderer on one thread.
struct FilterScratch {
  struct Entry {
    SDL_Texture* texture = nullptr;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    int w = 0, h = 0;
  };
  std::vector<Entry> entries;
};
// Draws the quads that show onto the renderer's current target, as a frame's are drawn. Any
// renderer, on the thread that made it and the quads' textures (composing draws on a worker's
// own, with copies of the textures). A software renderer gives its scratch, so that it filters
// what it scales or turns as a window does; any other renderer gives none.
void submitQuads(SDL_Renderer* renderer, const std::vector<Quad>& quads, FilterScratch* filtering);
// The window's renderer's scratch when it is the software one, else none (the thread that draws).
FilterScratch* windowFiltering();
// Whether hidden quads are left out and the rest drawn the cheapest way that gives the same
// pixels (on unless a test compares with drawing every quad as it came).
void setHiddenQuadsSkipped(bool skipped);
}  // namespace detail

}  // namespace platform
