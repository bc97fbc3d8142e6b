/*
 * Draws character art with cairo, from single sprite frames and packed sheets up to whole puzzle
 * pictures. Frame drawing goes through drawLayerShifted, which moves one SVG layer onto its
 * frame's canvas; drawFrameOnCanvas adds the clip that both renderSheet and drawElement rely on. A
 * picture starts in startPicture with the backdrop, after which composePicture hands each
 * switched-on element to drawElement, bottom to top. The SvgCache and the manifest are passed
 * through from the caller, and a missing module, asset, layer or placement ends the drawing with
 * an exception.
 */
#include "tools/artgen/decor.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace artgen {

using puzzles::DecorElement;

// Searches the modules in order and returns a reference to the registered module itself, so
// callers may keep its address, as drawElement does.
const spacesprites::SheetModule& sheetModule(const std::string& moduleName) {
  for (const auto* module : spacesprites::all())
    if (module->name == moduleName) return *module;
  throw std::runtime_error("no sheet module " + moduleName);
}

std::string sheetSource(const spacesprites::SheetModule& module) {
  // A name without a dot is used whole: rfind then gives npos, and npos + 1 wraps round to 0.
  return "sheets/" + module.name.substr(module.name.rfind('.') + 1) + ".svg";
}

void partOffset(const spacesprites::SheetModule& module, int frame, double& dx, double& dy) {
  dx = dy = 0;
  // The lights part stands 20 units above the ship (frames 1 to 3 are the three light bands).
  if (module.name == "spacesprites.flyingsaucer" && frame >= 1 && frame <= 3) dy = -20;
}

// Frame numbers count from 1 while the vector counts from 0. The range is checked before the
// subtraction, so frame 0 gives an error naming the module instead of a wrapped index.
static const platform::SheetFrame& frameOf(const spacesprites::SheetModule& module, int frame) {
  const auto& frames = module.getSheet().frames;
  if (frame < 1 || frame > static_cast<int>(frames.size()))
    throw std::runtime_error(module.name + ": no frame " + std::to_string(frame));
  return frames[static_cast<size_t>(frame - 1)];
}

// Leaves its translation on cr, so a caller must either wrap it in save and restore or destroy the
// context afterwards.
static void drawLayerShifted(cairo_t* cr, SvgCache& svgs, const spacesprites::SheetModule& module,
                             int frame) {
  double dx, dy;
  partOffset(module, frame, dx, dy);
  // The shift is the opposite of the part's offset: the lights, at dy = -20, are drawn 20 units
  // lower on their own canvas.
  cairo_translate(cr, -dx, -dy);
  svgs.get(sheetSource(module)).draw(cr, "frame" + std::to_string(frame));
}

void drawFrameOnCanvas(cairo_t* cr, SvgCache& svgs, const spacesprites::SheetModule& module, int frame) {
  const auto& f = frameOf(module, frame);
  cairo_save(cr);
  // The clip is set before the layer is shifted, because the source rectangle is measured on the
  // frame's canvas and not in the anchor part's coordinates. A frame without a source position
  // starts at 0, 0.
  cairo_rectangle(cr, f.sourceX.value_or(0), f.sourceY.value_or(0), f.width, f.height);
  cairo_clip(cr);
  drawLayerShifted(cr, svgs, module, frame);
  cairo_restore(cr);
}

Image renderFrameLayer(SvgCache& svgs, const spacesprites::SheetModule& module, int frame, int factor) {
  const auto& f = frameOf(module, frame);
  // Frames that carry a source size get their full canvas here; the others fall back to the size
  // they have in the sheet.
  Image image(f.sourceWidth.value_or(f.width) * factor, f.sourceHeight.value_or(f.height) * factor);
  cairo_t* cr = image.context();
  cairo_scale(cr, factor, factor);
  drawLayerShifted(cr, svgs, module, frame);
  // The context is given up before the image is returned; the pixels belong to the image's surface
  // and stay.
  cairo_destroy(cr);
  return image;
}

Image renderSheet(SvgCache& svgs, const spacesprites::SheetModule& module, int factor) {
  const auto& sheet = module.getSheet();
  Image image(sheet.sheetContentWidth * factor, sheet.sheetContentHeight * factor);
  cairo_t* cr = image.context();
  cairo_scale(cr, factor, factor);
  for (int k = 1; k <= static_cast<int>(sheet.frames.size()); ++k) {
    const auto& f = sheet.frames[static_cast<size_t>(k - 1)];
    cairo_save(cr);
    // Moves the canvas so that the frame's source corner lands on its place in the sheet. With f.x
    // = 100 and sourceX = 12 the shift is 88, and canvas x 12 falls on sheet x 100. The clip in
    // drawFrameOnCanvas keeps the rest of the layer off neighbouring frames.
    cairo_translate(cr, f.x - f.sourceX.value_or(0), f.y - f.sourceY.value_or(0));
    drawFrameOnCanvas(cr, svgs, module, k);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return image;
}

namespace {

// One part of a decor element as the scene builds it: a sprite showing the first frame of its
// sequence, or a plain image, at an offset from the anchor part (times the scale).
struct Part {
  const char* sheet;  // module name, or nullptr for an image part
  // Counts from 1 for a sheet part; image parts carry 0, which is not read.
  int frame;
  const char* image;  // asset name of an image part
  double dx, dy;
};

// The order of the list is the drawing order, so a later part covers an earlier one. A value
// without a case yields an empty list, and drawElement then draws nothing.
std::vector<Part> partsOf(DecorElement element) {
  switch (element) {
    case DecorElement::martiansaucer:
      return {{"spacesprites.martiansaucer", 2, nullptr, 0, 0},
              {"spacesprites.martiansaucer", 3, nullptr, 0, 0},
              {"spacesprites.martiansaucer", 1, nullptr, 0, 0}};
    case DecorElement::flyingsaucer:
      // The lights' offset of -20 must agree with partOffset: that one lowers the drawing on its
      // canvas by 20, and this one raises the canvas by the same amount.
      return {{"spacesprites.flyingsaucer", 4, nullptr, 0, 0},
              {"spacesprites.flyingsaucer", 1, nullptr, 0, -20},
              {nullptr, 0, "spacesprites/sparks.png", 0, -110}};
    case DecorElement::redrocket: return {{nullptr, 0, "spacesprites/redrocket.png", 0, 0}};
    case DecorElement::bluerocket: return {{nullptr, 0, "spacesprites/bluerocket.png", 0, 0}};
    case DecorElement::orangerocket: return {{nullptr, 0, "spacesprites/orangerocket.png", 0, 0}};
    case DecorElement::blueastronaut: return {{"spacesprites.blueastronaut", 1, nullptr, 0, 0}};
    case DecorElement::redastronaut: return {{"spacesprites.redastronaut", 1, nullptr, 0, 0}};
    case DecorElement::martian:
      return {{"spacesprites.martian", 1, nullptr, 0, 0},
              {"spacesprites.martian", 6, nullptr, 0, 0},
              {"spacesprites.martian", 11, nullptr, 0, 0},
              {"spacesprites.martian", 10, nullptr, 0, 0}};
    case DecorElement::alien:
      return {{"spacesprites.alien", 1, nullptr, 0, 0},
              {nullptr, 0, "spacesprites/alienwheel.png", -51, 86},
              {nullptr, 0, "spacesprites/alienwheel.png", -2, 86},
              {nullptr, 0, "spacesprites/alienwheel.png", 45, 86},
              {"spacesprites.alien", 7, nullptr, 0, 0},
              {"spacesprites.alien", 6, nullptr, 0, 0}};
    case DecorElement::comet: return {{nullptr, 0, "spacesprites/comet.png", 0, 0}};
    case DecorElement::earthplanet: return {{nullptr, 0, "spacesprites/earthplanet.png", 0, 0}};
    case DecorElement::mars: return {{nullptr, 0, "spacesprites/mars.png", 0, 0}};
    case DecorElement::saturnplanet: return {{nullptr, 0, "spacesprites/saturnplanet.png", 0, 0}};
    case DecorElement::uranus: return {{nullptr, 0, "spacesprites/uranus.png", 0, 0}};
  }
  return {};
}

// The board picture's left edge in content units: the picture is centred on x 288.
constexpr double pictureLeft = 288 - 385 / 2.0;

// Draws the element's parts in list order, centring each on the placement plus its own offset. The
// scale must not be 0, since the finished part is shrunk by 1 / pixels.
void drawElement(cairo_t* cr, SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                 DecorElement element, const puzzles::DecorPlacement& placement, bool rotates, int factor) {
  for (const Part& part : partsOf(element)) {
    // Each part is drawn upright at its final pixel size first and then placed: librsvg draws
    // nothing under a mirroring transform, and this keeps flips and turns as sharp as the rest.
    const double pixels = factor * std::fabs(placement.scale);
    double width = 0, height = 0;
    const spacesprites::SheetModule* module = part.sheet ? &sheetModule(part.sheet) : nullptr;
    const ManifestEntry* entry = nullptr;
    if (module) {
      // The size of the whole canvas is taken where the frame has one, so that centring follows
      // the canvas and not the trimmed rectangle. A frame number out of range makes at() throw.
      const auto& f = module->getSheet().frames.at(static_cast<size_t>(part.frame - 1));
      width = f.sourceWidth.value_or(f.width);
      height = f.sourceHeight.value_or(f.height);
    } else {
      entry = findOutput(manifest, part.image);
      if (!entry) throw std::runtime_error(std::string("no art for ") + part.image);
      width = entry->width;
      height = entry->height;
    }
    // Rounded up so that a fractional last column or row still has a pixel: 10.5 becomes 11.
    Image upright(static_cast<int>(std::ceil(width * pixels)), static_cast<int>(std::ceil(height * pixels)));
    {
      cairo_t* off = upright.context();
      cairo_scale(off, pixels, pixels);
      if (module) {
        drawFrameOnCanvas(off, svgs, *module, part.frame);
      } else {
        const Svg& svg = svgs.get(entry->source);
        // Stretches the document from its own size to the size in the manifest, on top of the
        // pixel scale already set.
        cairo_scale(off, width / svg.width(), height / svg.height());
        svg.draw(off);
      }
      cairo_destroy(off);
    }
    cairo_save(cr);
    // The offset grows with the scale but is applied before the rotation, so a turned part spins
    // about its own centre while its offset keeps its direction.
    cairo_translate(cr, placement.x + part.dx * placement.scale - pictureLeft,
                    placement.y + part.dy * placement.scale);
    if (rotates) cairo_rotate(cr, placement.rotation * M_PI / 180);
    // A negative scale acts on both axes here, as it does on the offset above.
    cairo_scale(cr, placement.scale, placement.scale);
    cairo_translate(cr, -width / 2, -height / 2);
    // Cancels the enlargement of the upright image, leaving only the sign. With factor 2 and scale
    // -0.5, pixels is 1 and the total is 2 * -0.5 / 1 = -1, so one image pixel covers one picture
    // pixel.
    cairo_scale(cr, 1 / pixels, 1 / pixels);
    cairo_set_source_surface(cr, upright.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

// A still of the rocket's exhaust: smoke drifting away from the nozzle and a glowing flame at it,
// as the exhaust's particles look once they have grown.
void drawExhaust(cairo_t* cr, SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                 const puzzles::PuzzleDecor& decor, const puzzles::DecorPlacement& rocket) {
  if (!decor.exhaustOffset) return;
  const double x = rocket.x + decor.exhaustOffset->dx - pictureLeft;
  const double y = rocket.y + decor.exhaustOffset->dy * rocket.scale;
  // The exhaust points opposite to the rocket. An upright rocket gives 180 degrees and the
  // direction (0, 1), straight down as y grows downwards; a rotation of 90 gives 270 and (-1, 0),
  // to the left.
  const double angle = std::fmod(rocket.rotation + 180, 360) * M_PI / 180;  // 0 is up, clockwise
  const double ux = std::sin(angle), uy = -std::cos(angle);
  const double emitter = 0.5 * std::fabs(rocket.scale);
  // Draws an image centred on cx, cy and stretched to a square of side `size`, in picture units.
  auto blob = [&](const char* image, double cx, double cy, double size, double alpha, cairo_operator_t op) {
    const ManifestEntry* entry = findOutput(manifest, image);
    if (!entry) throw std::runtime_error(std::string("no art for ") + image);
    const Svg& svg = svgs.get(entry->source);
    cairo_save(cr);
    cairo_translate(cr, cx - size / 2, cy - size / 2);
    cairo_scale(cr, size / svg.width(), size / svg.height());
    // The group collects the whole drawing first, so that alpha and operator apply to it once;
    // otherwise overlapping shapes within it would show through each other.
    cairo_push_group(cr);
    svg.draw(cr);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, op);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  };
  const double smoke = decor.smokeSize.value_or(100) * emitter;
  const double flame = decor.flameSize.value_or(150) * emitter;
  // The farthest and largest puff goes first, and nearer ones cover it. At scale 1 with the
  // default size, smoke is 50: puff 3 lies 67.5 away and is 67.5 wide, puff 1 lies 22.5 away and
  // is 42.5 wide.
  for (int k = 3; k >= 1; --k)
    blob("smoke.png", x + ux * smoke * 0.45 * k, y + uy * smoke * 0.45 * k, smoke * (0.6 + 0.25 * k), 0.5,
         CAIRO_OPERATOR_OVER);
  // Adding brightens where the wide flame and the smaller one at the nozzle overlap.
  blob("flame2.png", x + ux * flame * 0.2, y + uy * flame * 0.2, flame * 0.9, 0.9, CAIRO_OPERATOR_ADD);
  blob("flame2.png", x, y, flame * 0.6, 1.0, CAIRO_OPERATOR_ADD);
}

// A picture-sized image with the backdrop drawn on it, or only the backdrop's layer `layer`;
// `cr` is left on it, in picture units, for the caller to draw on and destroy.
Image startPicture(SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                   const puzzles::PuzzleDecor& decor, const std::string& layer, int factor, cairo_t*& cr) {
  const ManifestEntry* backdrop = findOutput(manifest, decor.backdropImage);
  if (!backdrop) throw std::runtime_error("no art for " + decor.backdropImage);
  const Svg& svg = svgs.get(backdrop->source);
  // Checked before the image and context are created, so a throw here leaves no context to
  // destroy.
  if (!layer.empty() && !svg.hasLayer(layer)) throw std::runtime_error(svg.path() + ": no layer " + layer);
  Image image(385 * factor, 320 * factor);
  cr = image.context();
  cairo_scale(cr, factor, factor);
  cairo_save(cr);
  cairo_scale(cr, 385 / svg.width(), 320 / svg.height());
  svg.draw(cr, layer);
  cairo_restore(cr);
  return image;
}

}  // namespace

Image composeSky(SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                 const puzzles::PuzzleDecor& decor, int factor) {
  cairo_t* cr = nullptr;
  Image image = startPicture(svgs, manifest, decor, "sky", factor, cr);
  cairo_destroy(cr);
  return image;
}

Image composePicture(SvgCache& svgs, const std::vector<ManifestEntry>& manifest,
                     const puzzles::PuzzleDecor& decor, int factor) {
  cairo_t* cr = nullptr;
  Image image = startPicture(svgs, manifest, decor, "", factor, cr);

  auto on = [&](DecorElement e) { return decor.decorSwitches.count(e) > 0; };
  // An element that is switched off is skipped quietly, but one switched on without a placement is
  // an error.
  auto draw = [&](DecorElement e, bool rotates = false) {
    if (!on(e)) return;
    const auto it = decor.placement.find(e);
    if (it == decor.placement.end())
      throw std::runtime_error(decor.pictureName + ": no placement for an element");
    drawElement(cr, svgs, manifest, e, it->second, rotates, factor);
  };

  // The stacking of the decor reveal, bottom to top.
  for (DecorElement e : {DecorElement::uranus, DecorElement::saturnplanet, DecorElement::mars,
                         DecorElement::earthplanet, DecorElement::comet})
    draw(e);
  // The two opposite tests draw the flying saucer at most once, either beneath the rocket and its
  // exhaust or over them.
  if (!decor.flyingSaucerAboveRocket) draw(DecorElement::flyingsaucer);
  draw(DecorElement::martiansaucer);
  if (const auto rocket = puzzles::rocketOf(decor)) {
    // The launch puzzle's rocket stands cold until it lifts off.
    if (!decor.rocketLaunch && decor.placement.count(*rocket))
      drawExhaust(cr, svgs, manifest, decor, decor.placement.at(*rocket));
    draw(*rocket, true);
  }
  if (decor.flyingSaucerAboveRocket) draw(DecorElement::flyingsaucer);
  draw(DecorElement::blueastronaut);
  draw(DecorElement::alien);
  draw(DecorElement::martian);
  draw(DecorElement::redastronaut);

  cairo_destroy(cr);
  return image;
}

}  // namespace artgen
