#pragma once

// Drawing helpers of the art generator: SVG documents drawn with librsvg into cairo image
// surfaces, saved as PNG (with alpha) or JPEG (opaque).

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

typedef struct _RsvgHandle RsvgHandle;

namespace artgen {

// An ARGB image surface, premultiplied, as cairo keeps it.
class Image {
 public:
  Image(int width, int height);
  explicit Image(cairo_surface_t* adopted);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  int width() const;
  int height() const;
  cairo_surface_t* surface() const { return surface_; }
  // A fresh context on the surface; the caller destroys it.
  cairo_t* context() const { return cairo_create(surface_); }
  // Alpha 0 to 255 of one pixel.
  int alphaAt(int x, int y) const;
  // Straight (unpremultiplied) red, green, blue and alpha of one pixel.
  void rgbaAt(int x, int y, int rgba[4]) const;

 private:
  cairo_surface_t* surface_ = nullptr;
};

// An SVG document, loaded once.
class Svg {
 public:
  explicit Svg(const std::string& path);  // throws std::runtime_error
  ~Svg();
  Svg(const Svg&) = delete;
  Svg& operator=(const Svg&) = delete;

  // Size of the document in its own units (its viewBox).
  double width() const { return width_; }
  double height() const { return height_; }
  const std::string& path() const { return path_; }
  bool hasLayer(const std::string& id) const;

  // Draws the whole document, or the element with the given id, so that the document's
  // box maps onto (0, 0, width, height) in the user space of cr.
  void draw(cairo_t* cr, const std::string& layer = "") const;

 private:
  RsvgHandle* handle_ = nullptr;
  std::string path_;
  double width_ = 0, height_ = 0;
};

// Loads each SVG once per run.
class SvgCache {
 public:
  explicit SvgCache(std::string root) : root_(std::move(root)) {}
  const Svg& get(const std::string& relativePath);
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::map<std::string, std::unique_ptr<Svg>> loaded_;
};

// The document drawn at width x height pixels (its box stretched onto them).
Image renderSvg(const Svg& svg, int width, int height, const std::string& layer = "");
// The document drawn over what the image holds, its box stretched onto the image.
void drawOver(Image& image, const Svg& svg);

// "name.png" -> "name@2x.png" for factor 2; factor 1 keeps the name.
std::string tierName(const std::string& name, int factor);

// Writes PNG or JPEG by the file's extension; JPEG is flattened on black. Creates folders.
// Throws std::runtime_error.
void save(const Image& image, const std::string& path);
// Reads PNG or JPEG. Throws std::runtime_error.
Image load(const std::string& path);

// Rounded rectangle path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

}  // namespace artgen
