// Particle effects. The units, the rules and the drawing order are described in particles.h;
// the defaults are kDefaults below.
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/loader.h"
#include "platform/render.h"
#include "platform/system.h"

namespace platform::particles {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFps = static_cast<float>(content::framesPerSecond);
// speedChange is per display frame: units/s^2 per unit of speedChange.
constexpr float kSpeedChangeScale = kFps;
// weight is units per frame per frame: units/s^2 per unit of weight.
constexpr float kWeightScale = kFps * kFps;

// Every parameter with its value when a type leaves it out.
struct Params {
  std::string image;  // empty: a plain square in the particle's colour
  float imageWidth = 32, imageHeight = 32;
  float startSpeed = 40, speedSpread = 0, speedChange = 0;
  // Degrees, the full width of the cone around the emitter's direction: 20 reaches 10 to either
  // side.
  float directionSpread = 20;
  // Alpha speeds are added per second, so a fade out needs a negative fadeOutSpeed: -2 takes alpha
  // 1 to 0 in half a second. The delay is in milliseconds of the particle's age.
  float startAlpha = 1, alphaSpread = 0, fadeInSpeed = 0, fadeOutSpeed = 0, fadeOutDelay = 0;
  // Same signs and units as the fades: shrinkSpeed is added to the scale, so it shrinks only when
  // negative.
  float startScale = 1, scaleSpread = 0, growSpeed = 0, shrinkSpeed = 0, shrinkDelay = 0;
  float maxScale = std::numeric_limits<float>::infinity();
  float rotationSpread = 0, spinSpeed = 0;
  bool useEmitterRotation = false;
  float weight = 0.01f;  // a light pull down: 9 units/s^2, so smoke sags a little
  // 1 is a line across the emitter's direction, 2 the rim of a circle, 3 its whole disc; any other
  // value emits from the centre.
  int emissionShape = 0;
  float emissionRadius = 0;
  bool killOutsideScreen = false;
  float lifeTime = 1000;
  BlendMode blendMode = BlendMode::normal;
  // Added per second to red, green and blue. These start at 1 and are clamped to 1, so only
  // negative values show at first.
  std::array<float, 3> colorChange{0, 0, 0};
  bool bounceX = false, bounceY = false;
  float bounceFactor = 0.5f;
  bool autoOrientation = false;
  // Moves the image only when it is drawn or reported. The edge tests for bouncing and leaving the
  // screen use the position without it.
  float yOffset = 0;
};

const Params kDefaults{};

// An unknown name is no error: it draws as normal.
BlendMode blendFrom(const std::string& name) {
  if (name == "add") return BlendMode::add;
  // The particle types spell it "substract"; accept the plain spelling too.
  if (name == "substract" || name == "subtract") return BlendMode::subtract;
  return BlendMode::normal;
}

// Presence decides, not value: a parameter set to 0 stays 0 and only one left out takes its
// default. A new parameter needs a line here and in defaultParameters, or it is silently ignored.
Params resolve(const ParticleType& t) {
  const Params& d = kDefaults;
  Params p;
  p.image = t.image.value_or(d.image);
  p.imageWidth = t.imageWidth.value_or(d.imageWidth);
  p.imageHeight = t.imageHeight.value_or(d.imageHeight);
  p.startSpeed = t.startSpeed.value_or(d.startSpeed);
  p.speedSpread = t.speedSpread.value_or(d.speedSpread);
  p.speedChange = t.speedChange.value_or(d.speedChange);
  p.directionSpread = t.directionSpread.value_or(d.directionSpread);
  p.startAlpha = t.startAlpha.value_or(d.startAlpha);
  p.alphaSpread = t.alphaSpread.value_or(d.alphaSpread);
  p.fadeInSpeed = t.fadeInSpeed.value_or(d.fadeInSpeed);
  p.fadeOutSpeed = t.fadeOutSpeed.value_or(d.fadeOutSpeed);
  p.fadeOutDelay = t.fadeOutDelay.value_or(d.fadeOutDelay);
  p.startScale = t.startScale.value_or(d.startScale);
  p.scaleSpread = t.scaleSpread.value_or(d.scaleSpread);
  p.growSpeed = t.growSpeed.value_or(d.growSpeed);
  p.shrinkSpeed = t.shrinkSpeed.value_or(d.shrinkSpeed);
  p.shrinkDelay = t.shrinkDelay.value_or(d.shrinkDelay);
  p.maxScale = t.maxScale.value_or(d.maxScale);
  p.rotationSpread = t.rotationSpread.value_or(d.rotationSpread);
  p.spinSpeed = t.spinSpeed.value_or(d.spinSpeed);
  p.useEmitterRotation = t.useEmitterRotation.value_or(d.useEmitterRotation);
  p.weight = t.weight.value_or(d.weight);
  p.emissionShape = t.emissionShape.value_or(d.emissionShape);
  p.emissionRadius = t.emissionRadius.value_or(d.emissionRadius);
  p.killOutsideScreen = t.killOutsideScreen.value_or(d.killOutsideScreen);
  p.lifeTime = t.lifeTime.value_or(d.lifeTime);
  p.blendMode = t.blendMode ? blendFrom(*t.blendMode) : d.blendMode;
  p.colorChange = t.colorChange.value_or(d.colorChange);
  p.bounceX = t.bounceX.value_or(d.bounceX);
  p.bounceY = t.bounceY.value_or(d.bounceY);
  p.bounceFactor = t.bounceFactor.value_or(d.bounceFactor);
  p.autoOrientation = t.autoOrientation.value_or(d.autoOrientation);
  p.yOffset = t.yOffset.value_or(d.yOffset);
  return p;
}

// Not changed once createParticleType has stored it. Creating the same name again puts a new
// object in the map, while emitters that attached the old one go on with it.
struct TypeData {
  std::string name;
  Params params;
  std::shared_ptr<Texture> texture;  // null: no image, or one that could not be read
  // Tells the two null textures apart: without an image a plain square is drawn, with an
  // unreadable one nothing is.
  bool hasImage = false;
};

struct Particle {
  const TypeData* type = nullptr;  // kept alive by its emitter's type list
  float x = 0, y = 0;              // centre, in the emitter's parent's coordinates
  float dirX = 0, dirY = -1;       // unit direction of emission
  float speed = 0;                 // along dir, units/s
  // Kept apart from speed because weight pulls down whatever the direction of emission, and goes
  // on pulling once speed has been slowed to 0.
  float fallSpeed = 0;             // down the parent's y axis, units/s
  float ageMs = 0;
  float alpha = 1;
  float scale = 1;  // the particle's own scale
  // The emitter's scale times its object's, taken at emission. Rescaling the emitter later leaves
  // particles already out as they are.
  float effectScale = 1;
  float rotation = 0;
  float r = 1, g = 1, b = 1;
};

// Storage shared by every emitter: slots are reused, so a frame allocates nothing once the
// pool has grown to the largest number of particles alive at once.
struct Pool {
  std::vector<Particle> slots;
  std::vector<std::uint32_t> freeSlots;

  // The slot still holds its last particle's values, so the caller must reset it. Growing may move
  // the storage, so no reference into slots may be held across this call.
  std::uint32_t take() {
    if (!freeSlots.empty()) {
      const std::uint32_t i = freeSlots.back();
      freeSlots.pop_back();
      return i;
    }
    slots.emplace_back();
    return static_cast<std::uint32_t>(slots.size() - 1);
  }
  // The caller must also drop the index from its live list. A slot given back twice would be
  // handed to two particles.
  void give(std::uint32_t i) { freeSlots.push_back(i); }
  // Only for when no live list is left, since the indices in one would point past the end.
  void clear() {
    slots.clear();
    slots.shrink_to_fit();
    freeSlots.clear();
    freeSlots.shrink_to_fit();
  }
};

struct Attachment {
  std::shared_ptr<const TypeData> type;
  // Particles per second for a plain start, but the whole count of the burst for a start with once
  // set.
  float rate = 0;
  double durationMs = 0, delayMs = 0;
  // Carries the remainder from frame to frame, so low rates still emit: 10 a second adds only a
  // third of a particle in a 30th of a second.
  double pending = 0;  // fractional particles owed by a plain start
  bool burstDone = false;
};

struct Emitter;

// Draws one emitter's particles as a display object beside the emitter's own object, in the same
// parent group. The particles' coordinates are therefore the parent's, and moving the emitter does
// not drag along those already out.
class ParticleLayer : public DisplayObject {
 public:
  explicit ParticleLayer(Emitter* emitter) : emitter_(emitter) {}
  const char* kind() const override { return "particles"; }
  bool containsLocal(Point) const override { return false; }
  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;
  // The layer is shared and may outlive its emitter. With the pointer cleared, render returns at
  // once instead of following it.
  void forget() { emitter_ = nullptr; }

 private:
  Emitter* emitter_;
};

struct Emitter {
  std::string name;
  std::shared_ptr<EmitterObject> object;
  std::shared_ptr<ParticleLayer> layer;
  bool looping = false;
  float scale = 1;
  // Weak, so the emitter does not keep the sound loaded; once it is gone, a start is simply
  // silent.
  std::weak_ptr<audio::SoundData> sound;
  std::vector<Attachment> attachments;
  // Every type this emitter has used, so that its particles' type pointers stay valid.
  std::vector<std::shared_ptr<const TypeData>> typesUsed;
  // Covers emission only. Particles already out are advanced to their end after it turns false.
  bool running = false;
  bool once = false;
  double startedMs = 0;
  std::vector<std::uint32_t> live;  // pool slots, oldest first (drawn first)

  // Does not give the live slots back to the pool. Whoever destroys an emitter does that first
  // with removeAllOf, or clears the whole pool afterwards as cleanUp does.
  ~Emitter() {
    if (layer) {
      layer->forget();
      layer->removeSelf();
    }
    if (object) object->removeSelf();
  }
};

struct Facility {
  // Moves only in update, by one frame each time, so delays and durations stand still while update
  // is not called.
  double clockMs = 0;
  // Held by pointer, so the address each layer keeps stays good when the vector grows or closes a
  // gap.
  std::vector<std::unique_ptr<Emitter>> emitters;  // creation order
  std::unordered_map<std::string, std::shared_ptr<const TypeData>> types;
  Pool pool;
};

Facility& facility() {
  static Facility f;
  return f;
}

// Null when there is none. createEmitter replaces an emitter of the same name, so at most one can
// match.
Emitter* findEmitter(const std::string& name) {
  for (auto& e : facility().emitters) {
    if (e->name == name) return e.get();
  }
  return nullptr;
}

// Runs from 0 up to the amount, not around 0; a caller that wants it centred subtracts half. An
// amount of 0 draws no random number.
float spread(float amount) {
  return amount != 0 ? static_cast<float>(random::real()) * amount : 0.0f;
}

// Starts one particle at the emitter's present place, rotation and scale. The type is stored as a
// bare pointer, so it must be in the emitter's typesUsed, as attachParticleType sees to.
void emitOne(Emitter& e, const TypeData& type) {
  const Params& p = type.params;
  const EmitterObject& o = *e.object;
  // One factor for both axes, from absolute values so that a mirrored object does not turn sizes
  // negative: scales of -1 and 2 give 1.5.
  const float objectScale = (std::fabs(o.xScale) + std::fabs(o.yScale)) / 2;
  const float s = e.scale * objectScale;

  Facility& f = facility();
  const std::uint32_t slot = f.pool.take();
  // Taken after take, which may have moved the slots.
  Particle& q = f.pool.slots[slot];
  q = Particle{};
  q.type = &type;
  q.effectScale = s;

  // Centred by taking off half: a spread of 20 and a random value of 0.25 give 5 - 10 = -5
  // degrees.
  const float directionSpread =
      p.directionSpread != 0 ? spread(p.directionSpread) - p.directionSpread / 2 : 0.0f;
  const float direction = (o.rotation + directionSpread) * kPi / 180;
  // Rotation 0 points up, as y grows downwards: 0 degrees gives (0, -1) and 90 degrees gives (1,
  // 0).
  q.dirX = std::sin(direction);
  q.dirY = -std::cos(direction);
  q.speed = std::max(0.0f, (p.startSpeed + spread(p.speedSpread)) * s);

  float ox = 0, oy = 0;
  const float radius = p.emissionRadius * s;
  if (radius > 0) {
    switch (p.emissionShape) {
      case 1: {  // a line across the direction of the emitter
        const float t = (static_cast<float>(random::real()) * 2 - 1) * radius;
        const float across = o.rotation * kPi / 180;
        ox = std::cos(across) * t;
        oy = std::sin(across) * t;
        break;
      }
      case 2:
      case 3: {
        const float angle = static_cast<float>(random::real()) * 2 * kPi;
        // The square root spreads points evenly over the disc. A random value of 0.25 gives half
        // the radius, and the inner half of the radius holds a quarter of the area; without the
        // root they would crowd at the centre.
        const float d =
            p.emissionShape == 2 ? radius : radius * std::sqrt(static_cast<float>(random::real()));
        ox = std::cos(angle) * d;
        oy = std::sin(angle) * d;
        break;
      }
      default: break;
    }
  }
  q.x = o.x + ox;
  q.y = o.y + oy;

  q.alpha = std::clamp(p.startAlpha + spread(p.alphaSpread), 0.0f, 1.0f);
  q.scale = std::min(p.startScale + spread(p.scaleSpread), p.maxScale);
  q.rotation = spread(p.rotationSpread) + (p.useEmitterRotation ? o.rotation : 0.0f);
  // Replaces the rotation just chosen, spread included. From the next step on, advance derives it
  // from the motion.
  if (p.autoOrientation) q.rotation = direction * 180 / kPi;
  e.live.push_back(slot);
}

struct ScreenArea {
  float left, top, right, bottom;
};

// Advances one particle; false when it has ended.
bool advance(Particle& q, float dt, const Affine& toContent, const Affine& fromContent,
             const ScreenArea& screen) {
  // Order matters here: age, then speeds, then position, then looks, and last the screen edges,
  // which need the new position and scale. On false the caller gives the slot back, so a particle
  // that ends may be left half advanced.
  const Params& p = q.type->params;
  // Phases follow the age at the start of the step, so a rate applies for whole steps.
  const float ageMs = q.ageMs;
  q.ageMs += dt * 1000;
  // Ends on the step that reaches the lifetime, before moving, so a particle with lifeTime 1000 is
  // not drawn at age 1000.
  if (q.ageMs >= p.lifeTime) return false;

  // Held at 0 so that a negative speedChange brings the particle to rest and does not send it
  // backwards.
  q.speed = std::max(0.0f, q.speed + p.speedChange * kSpeedChangeScale * q.effectScale * dt);
  q.fallSpeed += p.weight * kWeightScale * q.effectScale * dt;
  float vx = q.dirX * q.speed;
  float vy = q.dirY * q.speed + q.fallSpeed;
  q.x += vx * dt;
  q.y += vy * dt;

  // The fade out takes over from the fade in, they do not add up. With a delay of 0 and a
  // fadeOutSpeed set, fadeInSpeed has no effect; with fadeOutSpeed 0, it applies for the whole
  // life.
  const bool fadingOut = ageMs >= p.fadeOutDelay && p.fadeOutSpeed != 0;
  const float alphaRate = fadingOut ? p.fadeOutSpeed : p.fadeInSpeed;
  q.alpha = std::clamp(q.alpha + alphaRate * dt, 0.0f, 1.0f);
  // Only a falling alpha ends the particle. One that starts at 0 to fade in must live through its
  // first steps.
  if (alphaRate < 0 && q.alpha <= 0) return false;

  const bool shrinking = ageMs >= p.shrinkDelay && p.shrinkSpeed != 0;
  const float scaleRate = shrinking ? p.shrinkSpeed : p.growSpeed;
  q.scale += scaleRate * dt;
  if (scaleRate > 0) q.scale = std::min(q.scale, p.maxScale);
  if (q.scale <= 0) return false;

  q.rotation += p.spinSpeed * dt;
  q.r = std::clamp(q.r + p.colorChange[0] * dt, 0.0f, 1.0f);
  q.g = std::clamp(q.g + p.colorChange[1] * dt, 0.0f, 1.0f);
  q.b = std::clamp(q.b + p.colorChange[2] * dt, 0.0f, 1.0f);

  // The edges are in content coordinates and the particle in its parent's, so the conversion is
  // made only for types that look at the edges.
  if (p.killOutsideScreen || p.bounceX || p.bounceY) {
    Point c = toContent.apply({q.x, q.y});
    if (p.killOutsideScreen) {
      // Gone once the whole image has left: its half diagonal in content units.
      const float unitsPerParentUnit = std::sqrt(std::fabs(toContent.determinant()));
      // Half the diagonal covers the image at any rotation: 32 by 32 at scale 1 gives about 22.6.
      // The root of the determinant is the parent's mean scale, 2 when it doubles both axes.
      const float half =
          0.5f * std::hypot(p.imageWidth, p.imageHeight) * q.scale * q.effectScale * unitsPerParentUnit;
      if (c.x + half < screen.left || c.x - half > screen.right || c.y + half < screen.top ||
          c.y - half > screen.bottom) {
        return false;
      }
    }
    // At an edge the motion that carries the particle out is turned back, losing speed by the
    // factor, and the way it went past the edge is folded back inside.
    bool bounced = false;
    if (p.bounceX) {
      const float edge = c.x < screen.left ? screen.left : c.x > screen.right ? screen.right : c.x;
      // The edge equals the position when it lies inside. Beyond it, only outward motion is
      // turned; without that test, a particle already on its way back would be flipped out again
      // on the next step.
      if (edge != c.x && (c.x < edge ? vx < 0 : vx > 0)) {
        q.dirX = -q.dirX;
        q.speed *= p.bounceFactor;
        q.fallSpeed *= p.bounceFactor;
        // With the right edge at 320, a particle at 330 and a factor of 0.5 land at 320 + (320 -
        // 330) * 0.5 = 315.
        c.x = edge + (edge - c.x) * p.bounceFactor;
        bounced = true;
      }
    }
    if (p.bounceY) {
      // Worked out again because a bounce in x may just have reduced both speeds.
      vy = q.dirY * q.speed + q.fallSpeed;
      const float edge = c.y < screen.top ? screen.top : c.y > screen.bottom ? screen.bottom : c.y;
      if (edge != c.y && (c.y < edge ? vy < 0 : vy > 0)) {
        q.dirY = -q.dirY;
        // The vertical motion has two parts, emission and fall, and both must turn for the sum to
        // turn.
        q.fallSpeed = -q.fallSpeed * p.bounceFactor;
        q.speed *= p.bounceFactor;
        c.y = edge + (edge - c.y) * p.bounceFactor;
        bounced = true;
      }
    }
    if (bounced) {
      // Converted back only after a bounce, so other particles do not pick up rounding from a trip
      // through two transforms.
      const Point back = fromContent.apply(c);
      q.x = back.x;
      q.y = back.y;
    }
  }
  if (p.autoOrientation) {
    vx = q.dirX * q.speed;
    vy = q.dirY * q.speed + q.fallSpeed;
    // Measured from up and clockwise: motion straight right gives 90. This overrides spinSpeed; at
    // rest the angle has no meaning, so the last one is kept.
    if (vx != 0 || vy != 0) q.rotation = std::atan2(vx, -vy) * 180 / kPi;
  }
  return true;
}

// Emits what falls due between the two clock times, then stops the emitter once no attachment has
// anything left. One without attachments therefore stops at its first update.
void emit(Emitter& e, double fromMs, double toMs) {
  if (!e.running) return;
  bool anyLeft = false;
  for (Attachment& a : e.attachments) {
    const double begin = e.startedMs + a.delayMs;
    if (e.once) {
      if (!a.burstDone && toMs > begin) {
        a.burstDone = true;
        // The whole burst comes in the first frame that ends after the delay. The rate is rounded,
        // 2.5 to 3, and a negative one gives none.
        const long count = std::lround(std::max(0.0f, a.rate));
        for (long i = 0; i < count; ++i) emitOne(e, *a.type);
      }
      anyLeft = anyLeft || !a.burstDone;
      continue;
    }
    const double end = e.looping ? std::numeric_limits<double>::infinity() : begin + a.durationMs;
    // The part of this frame inside the attachment's span, negative when they do not meet. If the
    // span begins 10 ms into a frame, only the rest of that frame counts.
    const double overlap = std::min(toMs, end) - std::max(fromMs, begin);
    if (overlap > 0 && a.rate > 0) {
      a.pending += a.rate * overlap / 1000.0;
      // The epsilon keeps 15 per second over 500 ms at 8, not 7, despite rounding.
      while (a.pending >= 1 - 1e-9) {
        a.pending -= 1;
        emitOne(e, *a.type);
      }
    }
    // The end is infinite for a looping emitter, so one with attachments runs until it is stopped.
    anyLeft = anyLeft || toMs < end;
  }
  if (!anyLeft) e.running = false;
}

// Keeps the layer in the tree only while there are particles, and in whatever group the emitter's
// object now sits, so the object may be moved between groups freely.
void keepLayerOnTop(Emitter& e) {
  ParticleLayer& layer = *e.layer;
  if (e.live.empty()) {
    layer.removeSelf();
    return;
  }
  // An emitter taken out of the tree (its scene group gone) has nowhere to draw.
  Group* home = e.object->parent();
  if (!home) {
    layer.removeSelf();
    return;
  }
  if (layer.parent() != home) {
    home->insert(e.layer);
  } else if (home->children().back().get() != &layer) {
    // Objects added to the group since the last frame would otherwise cover the particles.
    layer.toFront();
  }
}

void removeAllOf(Emitter& e) {
  Pool& pool = facility().pool;
  for (std::uint32_t slot : e.live) pool.give(slot);
  e.live.clear();
}

void ParticleLayer::render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const {
  if (!emitter_) return;
  const Affine m = drawTransform(toDevice);
  const auto& slots = facility().pool.slots;
  // Subtracting a particle's colour from the dark skies of every backdrop leaves almost
  // nothing to see, and a burst of confetti is there to be seen: "substract" particles are
  // drawn over what lies below instead.
  auto drawn = [](BlendMode mode) { return mode == BlendMode::subtract ? BlendMode::normal : mode; };
  for (std::uint32_t slot : emitter_->live) {
    const Particle& q = slots[slot];
    const Params& p = q.type->params;
    const float a = q.alpha * inheritedAlpha;
    if (a <= 0) continue;
    if (q.type->hasImage && !q.type->texture) continue;  // its image could not be read
    const float s = q.scale * q.effectScale;
    const float w = p.imageWidth * s, h = p.imageHeight * s;
    // Applied from right to left: turned about its own centre, moved to its place, then taken
    // through the layer's transform. The rectangle is centred on 0 for that reason.
    const Affine at =
        m * Affine::translate(q.x, q.y + p.yOffset * q.effectScale) * Affine::rotate(q.rotation);
    const Color colour{q.r, q.g, q.b, 1};
    if (q.type->texture) {
      Texture& t = *q.type->texture;
      // The whole texture is stretched to the type's imageWidth and imageHeight, so the pixel size
      // of the file chosen by density does not change the size on screen.
      renderer.drawTexture(t, {0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())}, at,
                           {-w / 2, -h / 2, w, h}, {colour, a, drawn(p.blendMode)});
    } else {
      renderer.fillRect(at, {-w / 2, -h / 2, w, h}, {colour, a, drawn(p.blendMode)});
    }
  }
}

}  // namespace

void createEmitter(const std::string& name, float x, float y, float rotation, bool visible, bool looping) {
  Facility& f = facility();
  for (auto it = f.emitters.begin(); it != f.emitters.end(); ++it) {
    if ((*it)->name == name) {
      // Must come before the erase: destroying the emitter would lose its slots to the pool. Its
      // particles vanish at once.
      removeAllOf(**it);
      f.emitters.erase(it);
      break;
    }
  }
  auto e = std::make_unique<Emitter>();
  e->name = name;
  e->looping = looping;
  e->object = std::make_shared<EmitterObject>(name);
  e->object->name = name;
  e->object->x = x;
  e->object->y = y;
  e->object->rotation = rotation;
  e->object->isVisible = visible;
  e->layer = std::make_shared<ParticleLayer>(e.get());
  e->layer->name = name + ".particles";
  // Only the object goes in now; the layer follows with the first particles.
  stage().insert(e->object);
  f.emitters.push_back(std::move(e));
}

void createParticleType(const std::string& name, const ParticleType& parameters) {
  auto type = std::make_shared<TypeData>();
  type->name = name;
  type->params = resolve(parameters);
  type->hasImage = !type->params.image.empty();
  if (type->hasImage) {
    try {
      type->texture = loadTexture(type->params.image, FileChoice::byDensity);
    } catch (const LoadError& error) {
      // The scene checks nothing here: its particles are not drawn, and the scene manager
      // says that the scene cannot be shown.
      type->texture = nullptr;
      detail::noteUnshown(error.what());
    }
  }
  // Emitters that attached an earlier type of this name keep it until the name is attached to them
  // again.
  facility().types[name] = std::move(type);
}

void attachParticleType(const std::string& emitter, const std::string& type, float rate, double durationMs,
                        double delayMs) {
  Emitter* e = findEmitter(emitter);
  auto& types = facility().types;
  auto t = types.find(type);
  // An unknown emitter or type is passed over without an error.
  if (!e || t == types.end()) return;
  // Kept even when the attachment is later pointed at a newer type, because live particles may
  // still refer to this one.
  if (std::find(e->typesUsed.begin(), e->typesUsed.end(), t->second) == e->typesUsed.end()) {
    e->typesUsed.push_back(t->second);
  }
  for (Attachment& a : e->attachments) {
    // Matched by name, so attaching again changes the settings in place instead of emitting twice.
    // The fraction owed and the burst flag carry over.
    if (a.type->name == type) {
      a.type = t->second;
      a.rate = rate;
      a.durationMs = durationMs;
      a.delayMs = delayMs;
      return;
    }
  }
  Attachment a;
  a.type = t->second;
  a.rate = rate;
  a.durationMs = durationMs;
  a.delayMs = delayMs;
  e->attachments.push_back(std::move(a));
}

void setEmitterScale(const std::string& emitter, float scale) {
  if (Emitter* e = findEmitter(emitter)) e->scale = scale;
}

void setEmitterSound(const std::string& emitter, const audio::Sound& sound) {
  if (Emitter* e = findEmitter(emitter)) e->sound = sound;
}

DisplayObjectPtr getEmitter(const std::string& emitter) {
  Emitter* e = findEmitter(emitter);
  return e ? e->object : nullptr;
}

// Starting again while running restarts the delays and durations from the present clock; particles
// already out stay.
void startEmitter(const std::string& emitter, bool once) {
  Emitter* e = findEmitter(emitter);
  if (!e) return;
  e->running = true;
  e->once = once;
  e->startedMs = facility().clockMs;
  for (Attachment& a : e->attachments) {
    // Half a particle owed at the start: a plain start rounds its count, and a fast emitter
    // shows its first particle on the first frame.
    a.pending = 0.5;
    a.burstDone = false;
  }
  if (auto sound = e->sound.lock()) audio::play(sound);
}

void stopEmitter(const std::string& emitter) {
  if (Emitter* e = findEmitter(emitter)) e->running = false;
}

// Advances one frame. Old particles move before new ones are emitted, so a new one is first drawn
// where it was emitted, at age 0. The layer is placed last, when it is known whether there are
// any.
void update() {
  Facility& f = facility();
  const double fromMs = f.clockMs;
  f.clockMs += content::frameMs;
  const float dt = static_cast<float>(content::frameMs / 1000.0);
  ScreenArea screen{0, 0, content::width, content::height};
  bool screenKnown = false;

  for (auto& ep : f.emitters) {
    Emitter& e = *ep;
    if (!e.live.empty()) {
      Group* home = e.object->parent();
      const Affine toContent = home ? home->contentTransform() : Affine{};
      const Affine fromContent = toContent.inverse();
      // The screen's bounds are looked up at most once a frame, and not at all while no emitter
      // has particles.
      if (!screenKnown) {
        screen.left = content::screenOriginX();
        screen.top = content::screenOriginY();
        screen.right = screen.left + content::actualContentWidth();
        screen.bottom = screen.top + content::actualContentHeight();
        screenKnown = true;
      }
      // Keep the survivors in emission order, in place.
      std::size_t kept = 0;
      // The write position never passes the read position, so survivors can be copied down in the
      // same list without losing one not yet visited.
      for (std::size_t i = 0; i < e.live.size(); ++i) {
        const std::uint32_t slot = e.live[i];
        if (advance(f.pool.slots[slot], dt, toContent, fromContent, screen)) {
          e.live[kept++] = slot;
        } else {
          f.pool.give(slot);
        }
      }
      e.live.resize(kept);
    }
    emit(e, fromMs, f.clockMs);
    keepLayerOnTop(e);
  }
}

void cleanUp() {
  Facility& f = facility();
  // Emitters take their display objects and layers out of the tree as they go.
  auto emitters = std::move(f.emitters);
  f.emitters.clear();
  emitters.clear();
  f.types.clear();
  // Cleared after the emitters, whose live lists index into it. Those slots are not given back one
  // by one.
  f.pool.clear();
  f.clockMs = 0;
}

double clockMs() {
  return facility().clockMs;
}

std::size_t liveParticles() {
  std::size_t n = 0;
  for (const auto& e : facility().emitters) n += e->live.size();
  return n;
}

std::size_t liveParticles(const std::string& emitter) {
  const Emitter* e = findEmitter(emitter);
  return e ? e->live.size() : 0;
}

ParticleType defaultParameters() {
  const Params& d = kDefaults;
  ParticleType t;
  t.image = d.image;
  t.imageWidth = d.imageWidth;
  t.imageHeight = d.imageHeight;
  t.startSpeed = d.startSpeed;
  t.speedSpread = d.speedSpread;
  t.speedChange = d.speedChange;
  t.directionSpread = d.directionSpread;
  t.startAlpha = d.startAlpha;
  t.alphaSpread = d.alphaSpread;
  t.fadeInSpeed = d.fadeInSpeed;
  t.fadeOutSpeed = d.fadeOutSpeed;
  t.fadeOutDelay = d.fadeOutDelay;
  t.startScale = d.startScale;
  t.scaleSpread = d.scaleSpread;
  t.growSpeed = d.growSpeed;
  t.shrinkSpeed = d.shrinkSpeed;
  t.shrinkDelay = d.shrinkDelay;
  t.maxScale = d.maxScale;
  t.rotationSpread = d.rotationSpread;
  t.spinSpeed = d.spinSpeed;
  t.useEmitterRotation = d.useEmitterRotation;
  t.weight = d.weight;
  t.emissionShape = d.emissionShape;
  t.emissionRadius = d.emissionRadius;
  t.killOutsideScreen = d.killOutsideScreen;
  t.lifeTime = d.lifeTime;
  // Gives back a name that blendFrom reads as the same mode, so the result can be passed to
  // createParticleType.
  t.blendMode = d.blendMode == BlendMode::add        ? "add"
                : d.blendMode == BlendMode::subtract ? "substract"
                                                     : "normal";
  t.colorChange = d.colorChange;
  t.bounceX = d.bounceX;
  t.bounceY = d.bounceY;
  t.bounceFactor = d.bounceFactor;
  t.autoOrientation = d.autoOrientation;
  t.yOffset = d.yOffset;
  return t;
}

// Repeats the place and size that render works out, so a change there is needed here too. Alpha
// leaves out what the layer inherits, and blend is the type's own mode, subtract included, though
// that is drawn as normal.
std::vector<ParticleState> particleStates(const std::string& emitter) {
  std::vector<ParticleState> out;
  const Emitter* e = findEmitter(emitter);
  if (!e) return out;
  for (std::uint32_t slot : e->live) {
    const Particle& q = facility().pool.slots[slot];
    const Params& p = q.type->params;
    ParticleState st;
    st.type = q.type->name;
    st.x = q.x;
    st.y = q.y + p.yOffset * q.effectScale;
    st.width = p.imageWidth * q.scale * q.effectScale;
    st.height = p.imageHeight * q.scale * q.effectScale;
    st.alpha = q.alpha;
    st.rotation = q.rotation;
    st.color = {q.r, q.g, q.b, 1};
    st.blend = p.blendMode;
    st.ageMs = q.ageMs;
    out.push_back(std::move(st));
  }
  return out;
}

// Counts free slots as well, so it gives the most particles alive at once since the last cleanUp.
std::size_t poolSize() {
  return facility().pool.slots.size();
}

std::size_t emitterCount() {
  return facility().emitters.size();
}
std::size_t typeCount() {
  return facility().types.size();
}
bool emitterExists(const std::string& name) {
  return findEmitter(name) != nullptr;
}

}  // namespace platform::particles

namespace platform::detail {
void particlesShutdown() {
  platform::particles::cleanUp();
}
}  // namespace platform::detail
