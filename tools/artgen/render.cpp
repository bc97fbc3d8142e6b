/*
 * Draws SVG documents into premultiplied cairo surfaces and moves those pixels to and from image
 * files. SvgCache parses a document on first request, renderSvg makes an image from it, and
 * drawOver adds more documents on top before save writes the result. Code that touches raw pixels
 * reads each 32-bit word as alpha, red, green, blue from the top byte down, flushes the surface
 * first, and marks it dirty after writing. Load and save failures reported by librsvg and SDL
 * become exceptions that start with the path.
 */
#include "tools/artgen/render.h"

#include <SDL_image.h>
#include <librsvg/rsvg.h>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace artgen {

Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
  // cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot create a " + std::to_string(width) + " x " + std::to_string(height) +
                             " image");
}

// Takes over the caller's reference without adding one, so the caller must not destroy the
// surface.
Image::Image(cairo_surface_t* adopted) : surface_(adopted) {}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

// The moved-from image holds null, which the destructor skips; it may be destroyed or assigned to,
// but has no pixels to read.
Image::Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  // Without this test, moving an image onto itself would destroy the surface and keep a dangling
  // pointer.
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
  }
  return *this;
}

int Image::width() const {
  return cairo_image_surface_get_width(surface_);
}
int Image::height() const {
  return cairo_image_surface_get_height(surface_);
}

int Image::alphaAt(int x, int y) const {
  cairo_surface_flush(surface_);
  // The stride counts bytes and may include padding, so the row is found in bytes before the cast;
  // x and y must lie inside the image.
  const unsigned char* row =
      cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  return static_cast<int>(pixel >> 24);
}

void Image::rgbaAt(int x, int y, int rgba[4]) const {
  cairo_surface_flush(surface_);
  const unsigned char* row =
      cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  const int a = static_cast<int>(pixel >> 24);
  rgba[3] = a;
  for (int c = 0; c < 3; ++c) {
    const int v = static_cast<int>((pixel >> (16 - 8 * c)) & 0xff);
    // Undoes the premultiplication, rounded to nearest: v = 64 with a = 128 gives (16320 + 64) /
    // 128 = 128. A fully transparent pixel has no colour to recover and reads as black, which also
    // avoids dividing by zero.
    rgba[c] = a == 0 ? 0 : std::min(255, (v * 255 + a / 2) / a);
  }
}

Svg::Svg(const std::string& path) : path_(path) {
  GError* error = nullptr;
  handle_ = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle_) {
    // Copied into a string because freeing the error frees its text.
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw std::runtime_error(path + ": " + message);
  }
  gdouble w = 0, h = 0;
  // A document whose width or height is missing or a percentage has no pixel size of its own; its
  // viewBox then supplies one.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle_, &w, &h)) {
    RsvgRectangle viewBox{};
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength lw{}, lh{};
    rsvg_handle_get_intrinsic_dimensions(handle_, &hasWidth, &lw, &hasHeight, &lh, &hasViewBox, &viewBox);
    if (!hasViewBox) throw std::runtime_error(path + ": no size");
    w = viewBox.width;
    h = viewBox.height;
  }
  width_ = w;
  height_ = h;
}

Svg::~Svg() {
  if (handle_) g_object_unref(handle_);
}

bool Svg::hasLayer(const std::string& id) const {
  return rsvg_handle_has_sub(handle_, ("#" + id).c_str());
}

void Svg::draw(cairo_t* cr, const std::string& layer) const {
  // The viewport is the document's own size, so all scaling comes from the matrix of cr. A single
  // layer lands where it would in the whole document, so layers drawn separately line up.
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  gboolean ok = layer.empty()
                    ? rsvg_handle_render_document(handle_, cr, &viewport, &error)
                    : rsvg_handle_render_layer(handle_, cr, ("#" + layer).c_str(), &viewport, &error);
  if (!ok) {
    std::string message = error ? error->message : "cannot draw";
    if (error) g_error_free(error);
    throw std::runtime_error(path_ + (layer.empty() ? "" : "#" + layer) + ": " + message);
  }
}

// The key is the path as spelled. References stay valid for the life of the cache, since later
// insertions do not move the documents. A document that fails to load is not stored, so the next
// request tries again.
const Svg& SvgCache::get(const std::string& relativePath) {
  auto it = loaded_.find(relativePath);
  if (it == loaded_.end())
    it = loaded_.emplace(relativePath, std::make_unique<Svg>(root_ + "/" + relativePath)).first;
  return *it->second;
}

static void drawStretched(Image& image, const Svg& svg, const std::string& layer) {
  cairo_t* cr = image.context();
  // Each axis scales on its own: a 100 x 50 document on a 200 x 200 image is scaled by 2 and 4.
  // The context is new on each call, so scales never add up.
  cairo_scale(cr, image.width() / svg.width(), image.height() / svg.height());
  svg.draw(cr, layer);
  cairo_destroy(cr);
}

Image renderSvg(const Svg& svg, int width, int height, const std::string& layer) {
  // A new surface starts fully transparent, so whatever the document leaves unpainted keeps alpha
  // 0.
  Image image(width, height);
  drawStretched(image, svg, layer);
  return image;
}

void drawOver(Image& image, const Svg& svg) {
  drawStretched(image, svg, "");
}

std::string tierName(const std::string& name, int factor) {
  if (factor == 1) return name;
  const auto dot = name.rfind('.');
  return name.substr(0, dot) + "@" + std::to_string(factor) + "x" + name.substr(dot);
}

static bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void save(const Image& image, const std::string& path) {
  std::filesystem::path target(path);
  // Several build steps write into the same folders at once; a folder made meanwhile by
  // another step is fine, and a real failure shows when the file is written.
  std::error_code ignored;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
  // Written beside the target and renamed, so a stopped build never leaves half a file.
  const std::string temporary = path + ".part" + (endsWith(path, ".jpg") ? ".jpg" : ".png");
  cairo_surface_flush(image.surface());
  // The match is case-sensitive and knows only ".jpg"; any other ending is written as PNG.
  if (endsWith(path, ".jpg")) {
    const int w = image.width(), h = image.height();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    const unsigned char* data = cairo_image_surface_get_data(image.surface());
    const int stride = cairo_image_surface_get_stride(image.surface());
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) {
        // Premultiplied on black is the colour flattened on black.
        unsigned char* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        out[0] = static_cast<unsigned char>(row[x] >> 16);
        out[1] = static_cast<unsigned char>(row[x] >> 8);
        out[2] = static_cast<unsigned char>(row[x]);
      }
    }
    // The surface borrows the memory of rgb, which must outlive it; rows are packed, hence the
    // pitch of w * 3.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) throw std::runtime_error(path + ": " + SDL_GetError());
    const int result = IMG_SaveJPG(surface, temporary.c_str(), 92);
    SDL_FreeSurface(surface);
    if (result != 0) throw std::runtime_error(path + ": " + IMG_GetError());
  } else {
    if (cairo_surface_write_to_png(image.surface(), temporary.c_str()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(path + ": cannot write");
  }
  // Reached only after a complete write, so a failed one leaves the previous target untouched.
  std::filesystem::rename(temporary, target);
}

Image load(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) throw std::runtime_error(path + ": " + IMG_GetError());
  // Brings every file format to the word layout cairo uses; alpha is still straight here, so the
  // loop below multiplies it in.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) throw std::runtime_error(path + ": " + SDL_GetError());
  Image image(argb->w, argb->h);
  cairo_surface_flush(image.surface());
  unsigned char* data = cairo_image_surface_get_data(image.surface());
  const int stride = cairo_image_surface_get_stride(image.surface());
  for (int y = 0; y < argb->h; ++y) {
    const uint32_t* in =
        reinterpret_cast<const uint32_t*>(static_cast<unsigned char*>(argb->pixels) + y * argb->pitch);
    uint32_t* out = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t p = in[x];
      const uint32_t a = p >> 24;
      // Rounded to nearest: c = 200 with a = 128 gives (25600 + 127) / 255 = 100; a = 255 leaves c
      // unchanged.
      auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (premultiply((p >> 16) & 0xff) << 16) | (premultiply((p >> 8) & 0xff) << 8) |
               premultiply(p & 0xff);
    }
  }
  // Tells cairo the pixels were changed behind its back, so it drops anything it cached from them.
  cairo_surface_mark_dirty(image.surface());
  SDL_FreeSurface(argb);
  return image;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Keeps cairo from joining an earlier current point to the first arc. The arcs run clockwise
  // from the top right corner, and cairo adds the straight sides between them; r should be at most
  // half the shorter side. Only the path is built, so the caller fills or strokes it.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace artgen
