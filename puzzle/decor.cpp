/*
 * Builds the decorations of one puzzle from its record, keeps them hidden while the puzzle is
 * played, and shows and moves them at the celebration. The constructor stores each switched-on
 * element's parts in a slot of its own, and the layer lists, the reveal and the motion all read
 * those slots. The reveal first restacks the parts and then shows them and starts the endless
 * swings, each of which starts the next from its completion callback. Those callbacks hold only
 * weak pointers, so destroying the decor ends the chains. Alongside them, step() adds fixed
 * amounts per call for launch, drift and rolling wheels, so its speed follows the number of calls
 * and not the clock.
 */
#include "puzzle/decor.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "platform/particles.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "puzzle/effects.h"
#include "spacesprites/spacesprites.h"

namespace puzzle {

namespace {

using puzzles::DecorElement;
using E = DecorElement;
using platform::DisplayObjectPtr;
using Weak = std::weak_ptr<platform::DisplayObject>;
// Alive exactly as long as the decor: an endless chain stops at its next link once the
// decor is gone, even if its elements are still held somewhere.
using Token = std::weak_ptr<void>;

// One slot per enumerator, which holds only while uranus has the highest value; an element
// numbered above it would index past the end of the array.
constexpr int elementSlots = static_cast<int>(E::uranus) + 1;

constexpr double bobSwingMs = 2200;
// The whole travel of one swing, not half of it: a part at y 100 goes to 105 and back to 100.
constexpr float bobDepth = 5;
// One fade in or out; a full pulse takes two of them, 2400 ms.
constexpr double sparksHalfMs = 1200;

// Added once per step(): at -0.25 the astronaut moves one unit left in four steps, and a turn of
// 0.25 degrees brings it round in 1440.
constexpr float blueAstronautDx = -0.25f, blueAstronautDy = 0.05f, blueAstronautTurn = 0.25f;
constexpr float alienSlide = -0.25f, wheelTurn = -1;

// Both count launch steps, not milliseconds. The exhaust starts on step 100 and the rocket first
// climbs on step 301.
constexpr int launchExhaustFrame = 100;
constexpr int launchStillUntil = 300;
constexpr float launchClimb = 1;

int slot(E element) {
  return static_cast<int>(element);
}

bool isRocket(E element) {
  return element == E::redrocket || element == E::bluerocket || element == E::orangerocket;
}

// The constructor and imageFiles both ask this, so the files listed ahead are those of the
// elements that get built.
bool switchedOn(const puzzles::PuzzleDecor& record, E element) {
  if (!record.decorSwitches.count(element)) return false;
  if (isRocket(element)) return puzzles::rocketOf(record) == element;
  return true;
}

// The single images, named once for the build and for the list of files it loads.
constexpr const char* sparksFile = "spacesprites/sparks.png";
constexpr const char* alienWheelFile = "spacesprites/alienwheel.png";

// The element's name is part of the path, so the file must be named exactly as nameOf spells it.
std::string rocketFile(E rocket) {
  return std::string("spacesprites/") + puzzles::nameOf(rocket) + ".png";
}

struct Still {
  E element;
  const char* file;
  float width, height;
};
constexpr std::array<Still, 5> stills{{{E::comet, "spacesprites/comet.png", 326, 114},
                                       {E::earthplanet, "spacesprites/earthplanet.png", 275, 268},
                                       {E::mars, "spacesprites/mars.png", 172, 163},
                                       {E::saturnplanet, "spacesprites/saturnplanet.png", 218, 116},
                                       {E::uranus, "spacesprites/uranus.png", 138, 137}}};

// The sprite sheet each sheet-drawn element is drawn from.
constexpr std::array<std::pair<E, spacesprites::Sheet>, 6> elementSheets{
    {{E::martiansaucer, spacesprites::Sheet::martiansaucer},
     {E::flyingsaucer, spacesprites::Sheet::flyingsaucer},
     {E::blueastronaut, spacesprites::Sheet::blueastronaut},
     {E::redastronaut, spacesprites::Sheet::redastronaut},
     {E::martian, spacesprites::Sheet::martian},
     {E::alien, spacesprites::Sheet::alien}}};

// Only the elements of the table above have a sheet; asking for another, such as the comet, throws
// instead of returning some default.
spacesprites::Sheet sheetOf(E element) {
  for (const auto& [e, sheet] : elementSheets) {
    if (e == element) return sheet;
  }
  throw platform::LoadError(std::string("no sprite sheet for ") + puzzles::nameOf(element));
}

// The saucer bob: the ship drives the chain. It is started last so that, on the frame all
// three swings end together, the body and the eyes have reached their ends before the next
// swing reads where they are.
void bobSwing(Token alive, std::array<Weak, 3> shipBodyEyes, float dy) {
  // Tested at every link, so after the decor is gone the swing under way is the last, even when
  // the scene still holds the parts.
  if (alive.expired()) return;
  for (int i = 2; i >= 0; --i) {
    DisplayObjectPtr part = shipBodyEyes[static_cast<std::size_t>(i)].lock();
    // A part that is gone is skipped and the others swing on. If it is the ship, no callback is
    // set and the chain ends here.
    if (!part) continue;
    platform::transition::Params p;
    // Counted from where the part is now, with the sign turned at each link. Only y is given to
    // the transition, which leaves x free for the sideways drift step() adds.
    p.y = part->y + dy;
    p.timeMs = bobSwingMs;
    p.easing = platform::transition::Easing::inOutSine;
    if (i == 0) {
      p.onComplete = [alive, shipBodyEyes, dy] { bobSwing(alive, shipBodyEyes, -dy); };
    }
    platform::transition::to(part, std::move(p));
  }
}

// Swings between the starting angle and one side of it, not evenly about it: from 30 with a swing
// of 4 it goes to 34, back to 30, and again. The completion callback runs after the end value is
// set, so the next link starts from the full angle.
void rockSwing(Token alive, Weak rocketImage, float swing, double swingMs) {
  if (alive.expired()) return;
  DisplayObjectPtr rocket = rocketImage.lock();
  if (!rocket) return;
  platform::transition::Params p;
  p.rotation = rocket->rotation + swing;
  p.timeMs = swingMs;
  p.easing = platform::transition::Easing::inOutSine;
  p.onComplete = [alive, rocketImage, swing, swingMs] { rockSwing(alive, rocketImage, -swing, swingMs); };
  platform::transition::to(rocket, std::move(p));
}

// Targets are absolute and alternate through 1 - alphaTarget: 1, 0, 1 and so on. That needs a
// first target of 0 or 1; with 0.7 the pulse would run only between 0.7 and 0.3.
void sparksHalf(Token alive, Weak sparksImage, float alphaTarget) {
  if (alive.expired()) return;
  DisplayObjectPtr sparks = sparksImage.lock();
  if (!sparks) return;
  platform::transition::Params p;
  p.alpha = alphaTarget;
  p.timeMs = sparksHalfMs;
  p.easing = platform::transition::Easing::inOutSine;
  p.onComplete = [alive, sparksImage, alphaTarget] { sparksHalf(alive, sparksImage, 1 - alphaTarget); };
  platform::transition::to(sparks, std::move(p));
}

// All parts get the same shift, so a character made of several stays together. The rotation is
// added to each part separately, not about a common centre.
void drift(const std::vector<DisplayObjectPtr>& parts, const puzzles::DecorDrift& d) {
  for (const DisplayObjectPtr& part : parts) {
    part->x += d.dx;
    part->y += d.dy;
    part->rotation += d.dRotation;
  }
}

void show(const std::vector<DisplayObjectPtr>& parts) {
  for (const DisplayObjectPtr& part : parts) part->isVisible = true;
}

// Inserting a part again puts it on top of the group, so a list ordered bottom to top keeps its
// own order while rising above everything inserted earlier.
void raise(platform::Group& group, const std::vector<DisplayObjectPtr>& parts) {
  for (const DisplayObjectPtr& part : parts) group.insert(part);
}

}  // namespace

struct Decor::Impl {
  struct Element {
    // Set by begin(). An element that is off keeps an empty parts list, so loops over parts need
    // no test, while code that uses the role pointers below must check this first.
    bool on = false;
    std::vector<DisplayObjectPtr> parts;  // bottom to top
    std::optional<puzzles::DecorDrift> drift;
  };

  std::array<Element, elementSlots> elements;
  std::optional<E> rocket;
  bool rocketLaunch = false;
  bool flyingSaucerAboveRocket = false;
  std::optional<puzzles::RocketRock> rocketRock;

  // Parts that behaviours address by role.
  std::shared_ptr<platform::Sprite> saucerEyes;
  // These point to parts that are also in their element's list, and stay null when the element is
  // not built.
  DisplayObjectPtr saucerShip, saucerBody;
  std::shared_ptr<platform::Sprite> lights;
  DisplayObjectPtr sparks;
  std::shared_ptr<platform::Sprite> martianArms, martianEars, martianEyes;
  std::shared_ptr<platform::Sprite> alienArms, alienEyes;
  std::array<DisplayObjectPtr, 3> wheels;

  // The group is what gets layered in the scene; the emitter object inside it is what gets
  // positioned, turned and moved with the rocket.
  platform::GroupPtr exhaust;
  DisplayObjectPtr exhaustObject;
  // Counts only while a rocket is due to launch; in other puzzles it stays 0.
  int celebrationFrames = 0;
  // The number is never read; only its lifetime matters. This is the one strong pointer and the
  // chains hold weak ones, so copying it anywhere else would keep them running after the decor is
  // gone.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  Element& at(E element) { return elements[static_cast<std::size_t>(slot(element))]; }
  const Element& at(E element) const { return elements[static_cast<std::size_t>(slot(element))]; }
  bool on(E element) const { return at(element).on; }

  // Relies on buildRocket having filled the rocket's parts: between choosing the rocket and
  // building it, front() would read an empty list.
  DisplayObjectPtr rocketImage() const { return rocket ? at(*rocket).parts.front() : nullptr; }
};

namespace {

// Chooses the file by density, as imageFiles does for the same sheet, so the one decoded ahead is
// the one used here.
std::shared_ptr<platform::ImageSheet> loadSheet(E element) {
  const spacesprites::SheetModule& module = spacesprites::load(sheetOf(element));
  return platform::ImageSheet::load(module.image, module.getSheet(), platform::FileChoice::byDensity);
}

std::shared_ptr<platform::Sprite> newPart(const std::shared_ptr<platform::ImageSheet>& sheet,
                                          const std::string& name, platform::SpriteSequence sequence) {
  auto sprite = platform::newSprite(nullptr, sheet, {std::move(sequence)});
  sprite->name = name;
  return sprite;
}

std::shared_ptr<platform::Image> newPart(const std::string& file, float width, float height,
                                         const std::string& name) {
  auto image = platform::newImageRect(nullptr, file, width, height);
  image->name = name;
  return image;
}

// Without takesRotation the record's angle is dropped and the part stands upright. Only the rocket
// is placed with its angle.
void placeAnchor(platform::DisplayObject& anchor, const puzzles::DecorPlacement& p, bool takesRotation) {
  anchor.x = p.x;
  anchor.y = p.y;
  anchor.xScale = anchor.yScale = p.scale;
  anchor.rotation = takesRotation ? p.rotation : 0;
}

// The anchor must be placed first, since its position and scale are read here. Offsets are in
// unscaled art units: the sparks' -110 beside a ship at scale 0.5 puts them 55 units above it.
void placeBeside(platform::DisplayObject& part, const platform::DisplayObject& anchor, float dx, float dy) {
  part.xScale = anchor.xScale;
  part.yScale = anchor.yScale;
  part.x = anchor.x + dx * anchor.xScale;
  part.y = anchor.y + dy * anchor.yScale;
  part.rotation = 0;
}

}  // namespace

namespace {

// The builders, one per character: each makes its element's parts on the stage, placed, in
// their order bottom to top.
using Element = Decor::Impl::Element;

// Marks the element as on before its parts exist, so each builder must go on to set el.parts. The
// drift stays empty when the record gives none, and the element is then not moved by it.
Element& begin(Decor::Impl& d, const puzzles::PuzzleDecor& record, E element) {
  Element& el = d.at(element);
  el.on = true;
  if (auto it = record.drift.find(element); it != record.drift.end()) el.drift = it->second;
  return el;
}

void buildMartianSaucer(Decor::Impl& d, const puzzles::PuzzleDecor& record) {
  Element& el = begin(d, record, E::martiansaucer);
  auto sheet = loadSheet(E::martiansaucer);
  d.saucerBody = newPart(sheet, "martiansaucer.body", {"body", {2}, 0, 0});
  d.saucerEyes = newPart(sheet, "martiansaucer.eyes", {"eyes", {3, 4, 3}, 300, 1});
  d.saucerShip = newPart(sheet, "martiansaucer.ship", {"ship", {1}, 0, 0});
  // The ship is the anchor, so it is placed before the body and eyes that copy its position and
  // scale. The record must hold a placement for every element that is switched on.
  placeAnchor(*d.saucerShip, record.placement.at(E::martiansaucer), false);
  placeBeside(*d.saucerBody, *d.saucerShip, 0, 0);
  placeBeside(*d.saucerEyes, *d.saucerShip, 0, 0);
  el.parts = {d.saucerBody, d.saucerEyes, d.saucerShip};
}

void buildFlyingSaucer(Decor::Impl& d, const puzzles::PuzzleDecor& record) {
  Element& el = begin(d, record, E::flyingsaucer);
  auto sheet = loadSheet(E::flyingsaucer);
  auto ship = newPart(sheet, "flyingsaucer.ship", {"ship", {4}, 0, 0});
  d.lights = newPart(sheet, "flyingsaucer.lights", {"body", {1, 2, 3}, 2000, 0});
  d.sparks = newPart(sparksFile, 97, 49, "flyingsaucer.sparks");
  placeAnchor(*ship, record.placement.at(E::flyingsaucer), false);
  placeBeside(*d.lights, *ship, 0, -20);
  placeBeside(*d.sparks, *ship, 0, -110);
  // The ship has to stay first: showForReveal shows it as parts[0] and handles the lights and
  // sparks through their own pointers.
  el.parts = {ship, d.lights, d.sparks};
}

// The exhaust exists in every puzzle; it is placed, shown and started only with a rocket.
void buildExhaust(Decor::Impl& d, const puzzles::PuzzleDecor& record) {
  namespace particles = platform::particles;
  const float rocketRotation = d.rocket ? record.placement.at(*d.rocket).rotation : 0.0f;
  // Points the exhaust opposite to the rocket, within 0 to 360: a rocket at 200 gives 380, then
  // 20. fmod keeps the sign of its input, so a rocket at -200 gives -20, which the next line turns
  // into 340.
  float angle = std::fmod(rocketRotation + 180.0f, 360.0f);
  if (angle < 0) angle += 360.0f;
  particles::createEmitter(emitters::exhaust, 0, 0, 0, false, true);
  particles::createParticleType(particletypes::flame, flameParticles(record));
  particles::createParticleType(particletypes::smoke, smokeParticles(record));
  particles::attachParticleType(emitters::exhaust, particletypes::flame, 3, 99999, 0);
  particles::attachParticleType(emitters::exhaust, particletypes::smoke, 2, 99999, 0);
  particles::setEmitterScale(emitters::exhaust, 0.5f);
  d.exhaust = platform::newGroup(nullptr);
  d.exhaust->name = "exhaust";
  d.exhaustObject = particles::getEmitter(emitters::exhaust);
  d.exhaustObject->rotation = angle;
  d.exhaust->insert(d.exhaustObject);
}

void buildRocket(Decor::Impl& d, const puzzles::PuzzleDecor& record, E which) {
  Element& el = begin(d, record, which);
  auto image = newPart(rocketFile(which), 385, 320, puzzles::nameOf(which));
  placeAnchor(*image, record.placement.at(which), true);
  el.parts = {image};
  // The horizontal offset is not scaled: the records were tuned that way.
  const puzzles::ExhaustOffset offset = record.exhaustOffset.value_or(puzzles::ExhaustOffset{});
  // Needs buildExhaust to have run, because the emitter is placed from the rocket here. With a
  // scale of 0.5, an offset of 40 across and 200 down moves it 40 and 100. A record without an
  // offset uses the default one.
  d.exhaustObject->x = image->x + offset.dx;
  d.exhaustObject->y = image->y + offset.dy * image->yScale;
  d.exhaustObject->xScale = image->xScale;
  d.exhaustObject->yScale = image->yScale;
}

void buildAstronaut(Decor::Impl& d, const puzzles::PuzzleDecor& record, E element, const char* character) {
  Element& el = begin(d, record, element);
  auto sprite = newPart(loadSheet(element), character, {"ship", {1, 2}, 500, 0});
  placeAnchor(*sprite, record.placement.at(element), false);
  el.parts = {sprite};
}

void buildMartian(Decor::Impl& d, const puzzles::PuzzleDecor& record) {
  Element& el = begin(d, record, E::martian);
  auto sheet = loadSheet(E::martian);
  d.martianArms = newPart(sheet, "martian.arms", {"arms", {1, 3, 4, 3, 1, 2}, 1200, 3});
  d.martianEars = newPart(sheet, "martian.ears", {"ears", {6, 8, 9, 8, 7, 6}, 800, 2});
  auto body = newPart(sheet, "martian.body", {"body", {11}, 0, 0});
  d.martianEyes = newPart(sheet, "martian.eyes", {"eyes", {10, 5, 10}, 400, 1});
  // The arms are the anchor here, and the other three lie exactly on them with no offset. Moving
  // one part therefore means changing its offset, not the record.
  placeAnchor(*d.martianArms, record.placement.at(E::martian), false);
  placeBeside(*d.martianEars, *d.martianArms, 0, 0);
  placeBeside(*body, *d.martianArms, 0, 0);
  placeBeside(*d.martianEyes, *d.martianArms, 0, 0);
  el.parts = {d.martianArms, d.martianEars, body, d.martianEyes};
}

void buildAlien(Decor::Impl& d, const puzzles::PuzzleDecor& record) {
  Element& el = begin(d, record, E::alien);
  auto sheet = loadSheet(E::alien);
  d.alienArms = newPart(sheet, "alien.arms", {"arms", {1, 2, 1, 2, 1}, 800, 1});
  // Offsets of the wheels from the body before scaling, left to right on one line. The body must
  // be placed before the loop that uses them.
  static constexpr std::array<std::array<float, 2>, 3> wheelOffsets{{{-51, 86}, {-2, 86}, {45, 86}}};
  for (std::size_t i = 0; i < d.wheels.size(); ++i) {
    d.wheels[i] = newPart(alienWheelFile, 54, 50, "alien.wheel" + std::to_string(i + 1));
  }
  auto body = newPart(sheet, "alien.body", {"body", {7}, 0, 0});
  d.alienEyes = newPart(sheet, "alien.eyes", {"eyes", {6, 5, 6}, 400, 1});
  placeAnchor(*body, record.placement.at(E::alien), false);
  placeBeside(*d.alienArms, *body, 0, 0);
  for (std::size_t i = 0; i < d.wheels.size(); ++i) {
    placeBeside(*d.wheels[i], *body, wheelOffsets[i][0], wheelOffsets[i][1]);
  }
  placeBeside(*d.alienEyes, *body, 0, 0);
  // The wheels are in this list and in d.wheels as well: driftAndRoll slides them with the whole
  // alien through the list and turns them through the array.
  el.parts = {d.alienArms, d.wheels[0], d.wheels[1], d.wheels[2], body, d.alienEyes};
}

void buildStill(Decor::Impl& d, const puzzles::PuzzleDecor& record, const Still& still) {
  Element& el = begin(d, record, still.element);
  auto image = newPart(still.file, still.width, still.height, puzzles::nameOf(still.element));
  placeAnchor(*image, record.placement.at(still.element), false);
  el.parts = {image};
}

}  // namespace

// The exhaust is built whether or not there is a rocket, because the scene always layers its
// group, and it comes before the rocket, which positions it. The other elements land in separate
// slots, so the order in which they are built does not set their drawing order.
Decor::Decor(const puzzles::PuzzleDecor& record) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.rocket = puzzles::rocketOf(record);
  d.rocketLaunch = record.rocketLaunch;
  d.flyingSaucerAboveRocket = record.flyingSaucerAboveRocket;
  d.rocketRock = record.rocketRock;

  if (switchedOn(record, E::martiansaucer)) buildMartianSaucer(d, record);
  if (switchedOn(record, E::flyingsaucer)) buildFlyingSaucer(d, record);
  buildExhaust(d, record);
  if (d.rocket) buildRocket(d, record, *d.rocket);
  if (switchedOn(record, E::blueastronaut)) buildAstronaut(d, record, E::blueastronaut, "blueastronaut");
  if (switchedOn(record, E::redastronaut)) buildAstronaut(d, record, E::redastronaut, "redastronaut");
  if (switchedOn(record, E::martian)) buildMartian(d, record);
  if (switchedOn(record, E::alien)) buildAlien(d, record);
  for (const Still& still : stills) {
    if (switchedOn(record, still.element)) buildStill(d, record, still);
  }

  // Hides every part, so the scene can layer the decor under the play view from the start and the
  // reveal only has to switch it on. The exhaust belongs to no element and is not touched here.
  for (Impl::Element& el : d.elements) {
    for (const DisplayObjectPtr& part : el.parts) part->isVisible = false;
  }
  // The sparks are the one part that only its pulse makes appear.
  if (d.sparks) {
    // Visible but fully transparent, so that sparksHalf can work on alpha alone. This must follow
    // the loop above, which has just hidden the sparks with the rest.
    d.sparks->isVisible = true;
    d.sparks->alpha = 0;
  }
}

// Defined here, where Impl is complete, as its unique_ptr needs to delete it. Destroying Impl also
// releases the token, so each running chain stops at its next link.
Decor::~Decor() = default;

// Needs no built decor, so a visit can ask for the files ahead of time. A new image used by a
// builder must be added here too, or it is not among the files requested.
platform::ImageFiles Decor::imageFiles(const puzzles::PuzzleDecor& record) {
  platform::ImageFiles files;
  const auto add = [&files](std::string file) {
    files.emplace_back(std::move(file), platform::FileChoice::byDensity);
  };
  for (const auto& [element, sheet] : elementSheets) {
    if (switchedOn(record, element)) add(spacesprites::load(sheet).image);
  }
  if (switchedOn(record, E::flyingsaucer)) add(sparksFile);
  if (switchedOn(record, E::alien)) add(alienWheelFile);
  if (const auto rocket = puzzles::rocketOf(record)) add(rocketFile(*rocket));
  for (const Still& still : stills) {
    if (switchedOn(record, still.element)) add(still.file);
  }
  return files;
}

std::vector<platform::DisplayObjectPtr> Decor::cometAndPlanets() const {
  std::vector<DisplayObjectPtr> parts;
  // Bottom to top, the comet last. raiseForReveal repeats this order, so a change belongs in both
  // or the stacking shifts at the reveal.
  for (E element : {E::uranus, E::saturnplanet, E::mars, E::earthplanet, E::comet}) {
    const auto& own = impl_->at(element).parts;
    parts.insert(parts.end(), own.begin(), own.end());
  }
  return parts;
}

std::vector<platform::DisplayObjectPtr> Decor::characters() const {
  const Impl& d = *impl_;
  std::vector<E> order{E::martiansaucer};
  if (d.rocket) order.push_back(*d.rocket);
  // As first layered, the flying saucer lies on top of all the characters; the record's choice of
  // above or below the rocket takes effect only in raiseForReveal.
  order.insert(order.end(), {E::blueastronaut, E::alien, E::martian, E::redastronaut, E::flyingsaucer});
  std::vector<DisplayObjectPtr> parts;
  for (E element : order) {
    const auto& own = d.at(element).parts;
    parts.insert(parts.end(), own.begin(), own.end());
  }
  return parts;
}

void Decor::reveal(platform::Group& sceneGroup, const platform::DisplayObjectPtr& backdrop) {
  raiseForReveal(sceneGroup, backdrop);
  showForReveal(backdrop);
}

void Decor::raiseForReveal(platform::Group& sceneGroup, const platform::DisplayObjectPtr& backdrop) {
  Impl& d = *impl_;
  // Goes in first so that all decor raised after it lies in front. Whatever is in the group and
  // not raised here ends up behind the backdrop.
  if (backdrop) sceneGroup.insert(backdrop);
  for (E element : {E::uranus, E::saturnplanet, E::mars, E::earthplanet, E::comet}) {
    for (const DisplayObjectPtr& part : d.at(element).parts) {
      sceneGroup.insert(part);
      // The comet and planets are shown already in this half; showForReveal does not touch them,
      // so calling that alone would leave them hidden.
      part->isVisible = true;
    }
  }
  // The flag picks one of two places for the same parts: here, beneath the martian saucer and
  // rocket, or after the rocket below. Either way the astronauts, alien and martian are raised
  // later and cover it.
  if (!d.flyingSaucerAboveRocket) raise(sceneGroup, d.at(E::flyingsaucer).parts);
  raise(sceneGroup, d.at(E::martiansaucer).parts);
  if (d.rocket) {
    // Before the rocket, so that flames and smoke are drawn behind it.
    sceneGroup.insert(d.exhaust);
    raise(sceneGroup, d.at(*d.rocket).parts);
  }
  if (d.flyingSaucerAboveRocket) raise(sceneGroup, d.at(E::flyingsaucer).parts);
  for (E element : {E::blueastronaut, E::alien, E::martian, E::redastronaut}) {
    raise(sceneGroup, d.at(element).parts);
  }
}

// Meant to run once per decor: every call starts new chains of swings, and two chains on one part
// would both drive the same property.
void Decor::showForReveal(const platform::DisplayObjectPtr& backdrop) {
  Impl& d = *impl_;
  const Token alive = d.alive;
  if (d.on(E::martiansaucer)) {
    show(d.at(E::martiansaucer).parts);
    // The ship must be first in this list, as bobSwing hangs the next link on index 0.
    bobSwing(alive, {d.saucerShip, d.saucerBody, d.saucerEyes}, bobDepth);
  }
  if (d.rocket) {
    show(d.at(*d.rocket).parts);
    d.exhaustObject->isVisible = true;
    // A rocket that launches waits for its exhaust: launchStep starts it on the hundredth step.
    if (!d.rocketLaunch) platform::particles::startEmitter(emitters::exhaust);
    if (d.rocketRock) rockSwing(alive, d.rocketImage(), d.rocketRock->swing, d.rocketRock->swingTime);
  }
  for (E element : {E::blueastronaut, E::martian, E::alien, E::redastronaut}) show(d.at(element).parts);
  if (d.on(E::flyingsaucer)) {
    const auto& parts = d.at(E::flyingsaucer).parts;
    parts[0]->isVisible = true;
    d.lights->isVisible = true;
    d.lights->play();
    sparksHalf(alive, d.sparks, 1);
  }
  if (backdrop) backdrop->isVisible = true;
}

void Decor::step() {
  launchStep();
  driftAndRoll();
}

void Decor::launchStep() {
  Impl& d = *impl_;
  if (!d.rocketLaunch || !d.rocket) return;
  ++d.celebrationFrames;
  // Tested for equality and not for at least, so the emitter is started on one step only.
  if (d.celebrationFrames == launchExhaustFrame) platform::particles::startEmitter(emitters::exhaust);
  if (d.celebrationFrames > launchStillUntil) {
    // The emitter is not among the rocket's parts, so it has to climb by the same amount or the
    // flame would stay behind. On step 400 both have risen 100 units.
    d.exhaustObject->y -= launchClimb;
    d.rocketImage()->y -= launchClimb;
  }
}

void Decor::driftAndRoll() {
  Impl& d = *impl_;
  if (d.rocket) {
    const Impl::Element& el = d.at(*d.rocket);
    if (el.drift) {
      drift(el.parts, *el.drift);
      // The exhaust follows the rocket but keeps its own angle.
      d.exhaustObject->x += el.drift->dx;
      d.exhaustObject->y += el.drift->dy;
    }
  }
  if (d.on(E::blueastronaut)) {
    // The blue astronaut moves by fixed amounts; a drift in the record has no effect on it.
    drift(d.at(E::blueastronaut).parts, {blueAstronautDx, blueAstronautDy, blueAstronautTurn});
  }
  // Only these three, with the rocket above and the comet below, follow the record's drift. The
  // alien slides by a constant, and the martian stays in place.
  for (E element : {E::redastronaut, E::martiansaucer, E::flyingsaucer}) {
    const Impl::Element& el = d.at(element);
    if (el.on && el.drift) drift(el.parts, *el.drift);
  }

  using platform::random::integer;
  // Each character rolls 1 in 40 per step, then once more for each part: eyes play on average
  // every 80 steps, ears and arms every 200. The second rolls are independent, so several parts
  // can play together or none. Which number counts as the hit does not matter as long as it lies
  // within the sides.
  constexpr int rollSides = 40, rollHit = 10;
  if (d.on(E::martiansaucer) && integer(1, rollSides) == rollHit) {
    if (integer(1, 2) == 1) d.saucerEyes->play();
  }
  if (d.on(E::martian) && integer(1, rollSides) == rollHit) {
    if (integer(1, 2) == 1) d.martianEyes->play();
    if (integer(1, 5) == 1) d.martianEars->play();
    if (integer(1, 5) == 1) d.martianArms->play();
  }
  if (d.on(E::alien) && integer(1, rollSides) == rollHit) {
    if (integer(1, 2) == 1) d.alienEyes->play();
    if (integer(1, 5) == 1) d.alienArms->play();
  }

  // Outside the roll, so the alien moves on every step: the wheels turn back one degree, a full
  // circle in 360 steps, while the body and wheels alike slide 0.25 left.
  if (d.on(E::alien)) {
    for (const DisplayObjectPtr& wheel : d.wheels) wheel->rotation += wheelTurn;
    for (const DisplayObjectPtr& part : d.at(E::alien).parts) part->x += alienSlide;
  }

  const Impl::Element& comet = d.at(E::comet);
  if (comet.on && comet.drift) drift(comet.parts, *comet.drift);
}

// Returns a copy of the list that shares the parts themselves; it is empty for an element that was
// not built.
std::vector<platform::DisplayObjectPtr> Decor::parts(puzzles::DecorElement element) const {
  return impl_->at(element).parts;
}

platform::GroupPtr Decor::exhaustGroup() const {
  return impl_->exhaust;
}

int Decor::celebrationFrames() const {
  return impl_->celebrationFrames;
}

}  // namespace puzzle
