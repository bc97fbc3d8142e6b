#pragma once

// The drawing backend over SDL's renderer: textured quads with full affine transforms,
// alpha, tint and blend modes. Internal to the platform.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/geometry.h"

namespace platform {

class Texture {
 public:
  Texture(SDL_Texture* texture, int width, int height, std::string file);
  ~Texture();
  Texture(const Texture&) = delete;
  // Detaches from SDL (the renderer is going away); the texture draws nothing afterwards.
  void release();
  Texture& operator=(const Texture&) = delete;

  SDL_Texture* sdl() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& file() const { return file_; }
  // The pixels as loaded (RGBA32), kept for masks and hit tests; may be empty.
  const SDL_Surface* pixels() const { return pixels_; }
  // Takes ownership of the surface (converted to RGBA32 when it is not).
  void keepPixels(SDL_Surface* surface);
  // The kept pixels, read again from the texture's asset file when none are kept; null when
  // there is no such file.
  const SDL_Surface* ensurePixels();
  // For renderers without a subtract mode: the pixels as a * (1 - colour) with alpha a,
  // which a multiply blend turns into a darkening close to subtraction. Built once; null
  // without pixels.
  const Texture* subtractVariant();

  // Loads an asset image, cached by resolved file name. Throws LoadError.
  static std::shared_ptr<Texture> load(const std::string& file, FileChoice choice);
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name);
  // Bytes of texture memory alive now (width x height x 4 summed).
  static std::size_t liveBytes();
  // Textures alive now.
  static std::size_t liveCount();
  // The files of the textures alive now, as loaded (density suffix included), sorted.
  static std::vector<std::string> liveFiles();

 private:
  SDL_Texture* texture_;
  int width_, height_;
  std::string file_;
  SDL_Surface* pixels_ = nullptr;
  std::unique_ptr<Texture> subtract_;
  bool subtractTried_ = false;
};

class Renderer {
 public:
  SDL_Renderer* sdl() const;
  // Draws the texture rectangle (sx, sy, sw, sh in texture pixels) onto the local rectangle
  // (x, y, w, h) mapped to device pixels by toDevice.
  void drawTexture(const Texture& texture, float sx, float sy, float sw, float sh, const Affine& toDevice,
                   float x, float y, float w, float h, Color tint, float alpha, BlendMode blend);
  void fillRect(const Affine& toDevice, float x, float y, float w, float h, Color color, float alpha,
                BlendMode blend);
  // Quads drawn since the frame began (benchmarks).
  std::size_t quadsThisFrame() const;
  void beginFrame();
};

Renderer& renderer();

namespace detail {
// The decoded pixels (RGBA32) a preload left for this resolved file name, handed over to the
// caller; null when there are none.
SDL_Surface* takePreloaded(const std::string& resolved);
// Surfaces decoded ahead and not yet taken (tests).
std::size_t preloadedCount();
}  // namespace detail

}  // namespace platform
