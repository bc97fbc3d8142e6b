// The puzzle scene's elements, where they stand and how they look when a visit starts, and
// what a visit decodes ahead of its build.

#include <string>
#include <utility>
#include <vector>

#include "pieces/pieces.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "puzzle/effects.h"
#include "puzzle/scene_state.h"
#include "services/placement.h"

namespace puzzle {

namespace audio = platform::audio;
namespace particles = platform::particles;
using velmora::placeImage;

namespace {

// Content scales at or below this get the pictures of dense displays; every coarser display,
// even one of fewer than 240 pixels across, gets the 2x pictures.
constexpr float denseContentScale = 0.35f;

}  // namespace

// Works on a box its caller has opened, so openSettings can keep the box it reads from while
// forEveryPuzzle, which has no scene state, passes one just for the call.
Settings readSettings(const platform::store::Box& box) {
  return {.n = velmora::settings::numberofpieces(box),
          .backhelp = velmora::settings::backhelp(box),
          .outline = velmora::settings::outline(box),
          .margin = velmora::settings::margin(box)};
}

// Keeps the opened box in the state, then copies the values beside it. chooseTier, buildPieces and
// buildFurniture take the count and the aids from the state, so this has to run before them. The
// copies do not follow later changes to the box.
Settings openSettings(SceneState& s) {
  s.settings = velmora::settings::open();
  const Settings read = readSettings(s.settings);
  s.n = read.n;
  s.backhelp = read.backhelp;
  s.outline = read.outline;
  s.margin = read.margin;
  return read;
}

Tier tierFor(float contentScale) {
  // The limit itself counts as dense: 0.35 gives the 4x tier, 0.36 the 2x one. The scale is
  // content units per device pixel, so smaller means denser. In each tier inverse is 1 / factor,
  // and the two must change together.
  if (contentScale <= denseContentScale) return {.factor = 4, .inverse = 0.25f, .suffix = "@4x"};
  return {.factor = 2, .inverse = 0.5f, .suffix = "@2x"};
}

// Content units per unit of the piece table, whatever the tier. A picture pixel is factor times
// finer, so addPieces divides by the factor: 24 pieces at 4x come to 0.3 / 4 = 0.075 content units
// per picture pixel.
float trayScaleFor(int n) {
  if (n == 9) return 0.2f;
  if (n == 24) return 0.3f;
  return 0.25f;
}

// Both the image requests and the builders take their entries from here, so a file renamed or
// added in this table is decoded ahead and placed alike.
velmora::ArtTable<Furniture> boardArt() {
  velmora::ArtTable<Furniture> table;
  table.add(Furniture::background, {"back.jpg", {387, 322}});
  table.add(Furniture::frameOverlay, {"puzzleback2.png", {693, 360}});
  table.add(Furniture::randomize, {"randomize.png", {36, 33}});
  table.add(Furniture::back, {"backbutton.png", {63, 63}});
  return table;
}

// An aid that is switched off has no entry at all, so look it up only after has(), as
// buildFurniture does. The outline belongs to one piece count: 24 pieces use "24outline.png".
velmora::ArtTable<Furniture> aidArt(const puzzles::PuzzleDecor& record, const Settings& settings) {
  velmora::ArtTable<Furniture> table;
  if (settings.backhelp) table.add(Furniture::backhelp, {record.pictureName + ".jpg", {385, 320}});
  if (settings.outline)
    table.add(Furniture::outline, {std::to_string(settings.n) + "outline.png", {388, 320}});
  return table;
}

namespace {

// Each piece's mask, and the piece cut from the tier's picture through it, as its build and
// its first draw in the tray will ask for them.
void addPieces(platform::ImageRequests& r, const std::string& picture, int n, const Tier& tier) {
  const pieces::Layout* layout = pieces::layout(n, tier.factor);
  const auto& table = pieces::table(n);
  // The loop below uses one index for the frames and the table, so they must be of equal length.
  // When they are not, or there is no layout, no piece is requested here; for a missing layout it
  // is chooseTier that reports the error.
  if (!layout || layout->sheet.frames.size() != table.size()) return;
  // Where the pieces are first drawn, in the tray: device pixels per picture pixel.
  const float trayDrawnAt = trayScaleFor(n) / static_cast<float>(tier.factor) / platform::content::scaleX();
  // Frames and table rows count from 0 but masks from 1: row 0 goes with mask 1. As an example of
  // the drawn size, 24 pieces at 4x on a content scale of 0.25 give 0.3 / 4 / 0.25 = 0.3 device
  // pixels per picture pixel.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const platform::SheetFrame& f = layout->sheet.frames[i];
    const std::string mask = tier.mask(n, static_cast<int>(i) + 1);
    r.masks.push_back(mask);
    // The tier's picture is the sheet's own size, so frames are its pixels.
    const auto x = static_cast<float>(f.x), y = static_cast<float>(f.y);
    const auto w = static_cast<float>(f.width), h = static_cast<float>(f.height);
    // Width and height repeat the source size, so the cut piece is not resampled by the request.
    // The mask offsets are table units times the factor (an offset of 3 is 12 pixels at 4x), the
    // same product buildPieces hands to setMask; if the two differed, the piece prepared here
    // would not be the one drawn.
    r.masked.push_back({.picture = picture,
                        .srcX = x,
                        .srcY = y,
                        .srcW = w,
                        .srcH = h,
                        .width = w,
                        .height = h,
                        .mask = mask,
                        .maskX = static_cast<float>(table[i].maskOffsetX * tier.factor),
                        .maskY = static_cast<float>(table[i].maskOffsetY * tier.factor),
                        .drawnAt = trayDrawnAt});
  }
}

}  // namespace

// Covers only what needs no puzzle record: the board's art and the masks. The piece count and the
// content scale are read at the call, so the masks are those of the count set at that moment.
platform::ImageRequests forEveryPuzzle() {
  platform::ImageRequests r{.images = boardArt().files()};
  const int n = readSettings(velmora::settings::open()).n;
  const Tier tier = tierFor(platform::content::scaleX());
  for (std::size_t i = 0; i < pieces::table(n).size(); ++i)
    r.masks.push_back(tier.mask(n, static_cast<int>(i) + 1));
  return r;
}

// Settings and tier must be those the build will use, since they decide the aids, the picture and
// the masks. What the board needs at once goes in images, masks and masked; what first shows at
// the celebration goes in later or untilLoaded.
platform::ImageRequests imageRequests(const puzzles::PuzzleDecor& record, const Settings& settings,
                                      const Tier& tier) {
  using platform::FileChoice;
  platform::ImageRequests r;
  const std::string picture = tier.picture(record);
  r.images = boardArt().files();
  // Chosen exactly, because addPieces gives its source rectangles in this file's own pixels; a
  // file of another density would be cut in the wrong places.
  r.images.push_back({picture, FileChoice::exact});
  for (auto& aid : aidArt(record, settings).files()) r.images.push_back(std::move(aid));
  if (const auto& dust = fairyDust().image) r.images.push_back({*dust, FileChoice::byDensity});
  addPieces(r, picture, settings.n, tier);
  r.later = Decor::imageFiles(record);
  r.later.push_back({record.backdropImage, FileChoice::byDensity});
  r.later.push_back({starFile, FileChoice::byDensity});
  // Large, and the play frame stands in its place until the very end: uploaded only then.
  r.untilLoaded.push_back({celebrationFrameFile, FileChoice::byDensity});
  // The flame and smoke depend on the puzzle's record, so they are made from it here just to learn
  // their files. A type without an image asks for none.
  for (const auto& type : {bigSplat(), flameParticles(record), smokeParticles(record)}) {
    if (type.image) r.later.push_back({*type.image, FileChoice::byDensity});
  }
  return r;
}

// The pop is not among these: setUpEmitters loads it together with the emitter that plays it.
void loadSounds(SceneState& s) {
  s.chime = audio::loadSound("chime.wav");
  s.applause = audio::loadSound("applause.wav");
  s.boing = audio::loadSound("boing2.wav");
  s.returnSound = audio::loadSound("return1.wav");
  s.button = audio::loadSound("button.wav");
}

// Needs the record, the piece count and the content scale in the state, and must come before
// buildPieces. Picture and layout are taken at the same factor, so that the sheet's frames fall on
// the picture's pixels. When no layout exists it throws before any picture is loaded.
void chooseTier(SceneState& s) {
  s.tier = tierFor(s.contentScale);
  s.layout = pieces::layout(s.n, s.tier.factor);
  if (!s.layout) throw platform::LoadError("no piece layout for " + std::to_string(s.n) + " pieces");
  s.pictureSheet = platform::ImageSheet::load(s.tier.picture(*s.record), s.layout->getSheet());
}

void buildBoard(SceneState& s, platform::Group& group) {
  const auto art = boardArt();
  // Positions are a left or top edge plus half the size: 94 + 193.5 = 287.5 across and 161 down
  // here, 240 and 160 for the overlay. The backdrop in buildFurniture shares the 287.5, so move
  // them together.
  s.background = placeImage(&group, art(Furniture::background),
                            {.x = 94 + 387 / 2.0f, .y = 322 / 2.0f, .name = "background"});
  s.frameOverlay = placeImage(&group, art(Furniture::frameOverlay),
                              {.x = -106.5f + 693 / 2.0f, .y = -20 + 360 / 2.0f, .name = "frameoverlay"});
}

void buildPieces(SceneState& s, platform::Group& group) {
  const auto& table = pieces::table(s.n);
  // Checked before the pieces are resized, because the loop reads rows up to n - 1 and a shorter
  // table would be read past its end.
  if (static_cast<int>(table.size()) != s.n)
    throw platform::LoadError("no piece table for " + std::to_string(s.n));
  s.pieces.resize(static_cast<std::size_t>(s.n));
  for (int i = 1; i <= s.n; ++i) {
    const pieces::Piece& row = table[static_cast<std::size_t>(i - 1)];
    PieceState& p = s.piece(i);
    p.targetX = static_cast<float>(row.targetX);
    p.targetY = static_cast<float>(row.targetY);
    p.maskOffsetX = static_cast<float>(row.maskOffsetX * s.tier.factor);
    p.maskOffsetY = static_cast<float>(row.maskOffsetY * s.tier.factor);
    auto image = platform::newImageFromSheet(&group, s.pictureSheet, i);
    // The anchor is the pivot as a fraction of the frame, hence the same in both tiers: a pivot of
    // 30 in a frame 120 wide gives 0.25. Both numbers are made floats first, so the fraction is
    // not cut to a whole number.
    image->anchorX = static_cast<float>(row.pivotX) / static_cast<float>(row.frameWidth);
    image->anchorY = static_cast<float>(row.pivotY) / static_cast<float>(row.frameHeight);
    image->setMask(platform::Mask::load(s.tier.mask(s.n, i)), p.maskOffsetX, p.maskOffsetY);
    image->isHitTestMasked = true;
    image->xScale = image->yScale = s.traySize();
    image->name = "piece" + std::to_string(i);
    p.image = std::move(image);
    p.picked = false;
  }
}

// Everything here is made without a parent group; layer() inserts it later, except the randomize
// button. The aids' pointers are set only when their setting is on, and elementsOf tests them for
// that reason.
void buildFurniture(SceneState& s) {
  const puzzles::PuzzleDecor& record = *s.record;
  const auto board = boardArt();
  const auto aids = aidArt(record, {.n = s.n, .backhelp = s.backhelp, .outline = s.outline});
  if (aids.has(Furniture::backhelp)) {
    s.backhelpPicture = placeImage(nullptr, aids(Furniture::backhelp),
                                   {.x = 288, .y = 160, .alpha = 0.3f, .name = "backhelp"});
  }
  if (aids.has(Furniture::outline)) {
    s.outlinePicture = placeImage(nullptr, aids(Furniture::outline), {.x = 290, .y = 160, .name = "outline"});
  }
  // Below 13 pieces the button is still made, but with alpha 0, so the element exists for every
  // count.
  s.randomize.element =
      placeImage(nullptr, board(Furniture::randomize),
                 {.x = 43, .y = 306, .scale = 0.8f, .alpha = s.n < 13 ? 0.0f : 1.0f, .name = "randomize"});
  s.back.element =
      placeImage(nullptr, board(Furniture::back), {.x = 443, .y = 295, .scale = 0.7f, .name = "back"});
  s.backdrop =
      placeImage(nullptr, record.backdropImage, {385, 320}, {.x = 287.5f, .y = 160, .name = "backdrop"});
  s.backdrop->isVisible = false;
}

// Emitters and particle types are joined by name, so both must have been created before
// attachParticleType names them. The exhaust emitter is not set up here but by Decor.
void setUpEmitters(SceneState& s) {
  particles::createEmitter(emitters::sparkle, 0, 0, 0, false, false);
  particles::createParticleType(particletypes::fairyDust, fairyDust());
  particles::attachParticleType(emitters::sparkle, particletypes::fairyDust, 15, 500, 0);
  s.sparkle = particles::getEmitter(emitters::sparkle);

  particles::createEmitter(emitters::starBurst, 0, 0, 0, false, false);
  s.pop = audio::loadSound("pop.wav");
  particles::setEmitterSound(emitters::starBurst, s.pop);
  particles::createParticleType(particletypes::bigSplat, bigSplat());
  particles::attachParticleType(emitters::starBurst, particletypes::bigSplat, 6, 500, 0);
  particles::setEmitterScale(emitters::starBurst, 0.45f);
  s.starBurst = particles::getEmitter(emitters::starBurst);
}

namespace {

// The scene's drawing order as built, bottom to top. The randomize button is in none of
// them: it stays on the stage and lands on top when the scene manager gathers it.
enum class Layer {
  exhaust,
  background,
  frameOverlay,
  pieces,
  backhelp,
  outline,
  backdrop,
  sparkle,
  starBurst,
  cometAndPlanets,
  backButton,
  characters
};
// layer() walks this array and not the enum, so a new layer must be added here as well or its
// elements are never inserted.
constexpr Layer layerOrder[] = {Layer::exhaust,         Layer::background, Layer::frameOverlay,
                                Layer::pieces,          Layer::backhelp,   Layer::outline,
                                Layer::backdrop,        Layer::sparkle,    Layer::starBurst,
                                Layer::cometAndPlanets, Layer::backButton, Layer::characters};

std::vector<platform::DisplayObjectPtr> elementsOf(const SceneState& s, Layer layer) {
  switch (layer) {
    case Layer::exhaust: return {s.decor->exhaustGroup()};
    case Layer::background: return {s.background};
    case Layer::frameOverlay: return {s.frameOverlay};
    case Layer::pieces: {
      std::vector<platform::DisplayObjectPtr> images;
      // Pieces go in by number, so where two overlap the higher number lies on top at the start.
      for (const auto& p : s.pieces) images.push_back(p.image);
      return images;
    }
    case Layer::backhelp:
      return s.backhelpPicture ? std::vector<platform::DisplayObjectPtr>{s.backhelpPicture}
                               : std::vector<platform::DisplayObjectPtr>{};
    case Layer::outline:
      return s.outlinePicture ? std::vector<platform::DisplayObjectPtr>{s.outlinePicture}
                              : std::vector<platform::DisplayObjectPtr>{};
    case Layer::backdrop: return {s.backdrop};
    case Layer::sparkle: return {s.sparkle};
    case Layer::starBurst: return {s.starBurst};
    case Layer::cometAndPlanets: return s.decor->cometAndPlanets();
    case Layer::backButton: return {s.back.element};
    case Layer::characters: return s.decor->characters();
  }
  return {};
}

}  // namespace

// Each insertion lands above the one before, which turns the array's order into the drawing order.
// It reads the decor, board, pieces, furniture and emitters from the state, so all of them must be
// built first.
void layer(const SceneState& s, platform::Group& group) {
  for (Layer each : layerOrder) {
    for (const auto& element : elementsOf(s, each)) group.insert(element);
  }
}

}  // namespace puzzle
