#pragma once

// Particle effects: named emitters with a display object, named particle types given as
// parameter lists, types attached to emitters with a rate, a duration and a delay.
//
// Units (the defaults of every field are the table kDefaults in particles.cpp, in one place):
//   times (fadeOutDelay, shrinkDelay, lifeTime, durations, delays) in ms;
//   startSpeed, speedSpread in content units per second, along the direction of emission;
//   speedChange in units per second gained per display frame (x 30 for units/s^2); it acts on
//     the speed of emission only and stops at 0, so a slowing particle halts, not reverses;
//   weight: a pull down the parent's y axis of weight units per frame per frame
//     (x 900 for units/s^2); it adds to the motion apart from the speed of emission;
//   directionSpread, rotationSpread in degrees, spinSpeed in degrees per second;
//   startAlpha, alphaSpread on 0..1; fadeInSpeed, fadeOutSpeed in alpha per second;
//   startScale, scaleSpread, maxScale as factors; growSpeed, shrinkSpeed in scale per second;
//   colorChange in colour components (0..1) per second, from white;
//   imageWidth, imageHeight, emissionRadius, yOffset in content units;
//   emission rate in particles per second (a start "once" emits rate particles in one burst).
// Every "spread" adds a uniform random amount from 0 up to the spread; directionSpread is
// centred on the emitter's direction (360: every direction).
//
// Rules:
//   - Fade-in applies from emission; once fadeOutDelay has passed, a non-zero fadeOutSpeed
//     takes its place. Growth and shrinkSpeed after shrinkDelay work the same way; growth
//     stops at maxScale. A particle ends at its lifeTime, or when fading out (or shrinking)
//     has brought its alpha (or scale) to 0.
//   - emissionShape: 0 a point (the radius is not used), 1 a line of length 2 x radius across
//     the direction, 2 a ring of that radius, 3 a disc of that radius.
//   - The effect scale is the emitter scale times the display object's scale (mean of |xScale|
//     and |yScale|) at emission; it scales sizes, speeds, pulls, radius and yOffset alike.
//   - A plain start emits for each attached type from its delay for its duration, or without
//     end when the emitter loops; a start "once" emits each type's burst once its delay has
//     passed. A new start restarts the emission where the display object is; particles already
//     out live on. Emission happens in update(), from where the display object is then.
//   - killOutsideScreen removes a particle once its image has wholly left the visible area
//     (content bands included); bounceX and bounceY turn it back where its centre crosses an
//     edge of that area, its speed times bounceFactor. Pull and bounce act along the parent's
//     axes (the game's groups are not rotated).
//   - Random amounts come from platform::random, drawn only for spreads that are not 0 and for
//     emission shapes with a radius.
//   - The emitter's visible flag and its display object's visibility and alpha change nothing
//     of its particles (the display object itself draws nothing).
//
// Particles live in the coordinates of the emitter's parent, so they stay behind when the
// emitter moves. They are drawn by a layer object of kind "particles" (named after the
// emitter plus ".particles") that update() keeps at the top of the emitter's parent group while
// the emitter has living particles, and takes out of the tree when it has none (or when the
// display object is in no group: such particles are not drawn). A sparkle or confetti thus
// shows over whatever was raised above its emitter before the update, and the particles of an
// emitter alone in its own group stay inside that group's place in the drawing order.
//
// Ownership: the facility owns every emitter, type and particle until the clean-up; an
// emitter's display object and layer are held by the group they are put into as well. Used on
// the thread that runs the game.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"

namespace platform::particles {

struct ParticleType {
  std::optional<std::string> image;
  std::optional<float> imageWidth, imageHeight;
  std::optional<float> startSpeed, speedSpread, speedChange;
  std::optional<float> directionSpread;
  std::optional<float> startAlpha, alphaSpread, fadeInSpeed, fadeOutSpeed, fadeOutDelay;
  std::optional<float> startScale, scaleSpread, growSpeed, shrinkSpeed, shrinkDelay, maxScale;
  std::optional<float> rotationSpread, spinSpeed;
  std::optional<bool> useEmitterRotation;
  std::optional<float> weight;
  std::optional<int> emissionShape;
  std::optional<float> emissionRadius;
  std::optional<bool> killOutsideScreen;
  std::optional<float> lifeTime;
  std::optional<std::string> blendMode;  // "add", "substract" (as the types spell it), "normal"
  std::optional<std::array<float, 3>> colorChange;
  std::optional<bool> bounceX, bounceY;
  std::optional<float> bounceFactor;
  std::optional<bool> autoOrientation;
  std::optional<float> yOffset;
};

// The display object bound to an emitter: where particles leave from, and its rotation is
// the direction (0 degrees up the screen, clockwise). Created on the stage; it draws nothing.
class EmitterObject : public DisplayObject {
 public:
  explicit EmitterObject(std::string emitter) : emitter_(std::move(emitter)) {}
  const char* kind() const override { return "emitter"; }
  const std::string& emitterName() const { return emitter_; }
  bool containsLocal(Point) const override { return false; }
  void render(Renderer&, const Affine&, float) const override {}

 private:
  std::string emitter_;
};

// Creating an emitter or a type under a name in use replaces the old one (an emitter with its
// particles). Attaching a type already attached to the emitter sets its rate, duration and
// delay anew; different types emit side by side. Operations on unknown names do nothing.

void createEmitter(const std::string& name, float x, float y, float rotation, bool visible, bool looping);
// A type whose image cannot be read draws no particles; the scene shown is said not to be
// (scenes.h), as a build that failed would be.
void createParticleType(const std::string& name, const ParticleType& parameters);
void attachParticleType(const std::string& emitter, const std::string& type, float rate, double durationMs,
                        double delayMs);
void setEmitterScale(const std::string& emitter, float scale);
// Played once at each start of the emitter. The sound is held weakly: once its owner has
// released it (audio::dispose), starts play nothing and the facility never touches it.
void setEmitterSound(const std::string& emitter, const audio::Sound& sound);
DisplayObjectPtr getEmitter(const std::string& emitter);
void startEmitter(const std::string& emitter, bool once = false);
void stopEmitter(const std::string& emitter);
// Once per display frame.
void update();
// Removes every emitter, type and particle; the same names can be created again.
void cleanUp();

// For tests and benchmarks.
// The facility's clock: ms of update() steps run since the last clean-up.
double clockMs();
std::size_t liveParticles();
std::size_t liveParticles(const std::string& emitter);
// Slots in the particle pool: the most particles alive at once since the last clean-up.
std::size_t poolSize();
std::size_t emitterCount();
// Every parameter filled with the value it takes when a type leaves it out.
ParticleType defaultParameters();
// The living particles of an emitter, oldest first, as they would be drawn now.
struct ParticleState {
  std::string type;
  float x = 0, y = 0;           // drawn centre (yOffset included), in the parent's coordinates
  float width = 0, height = 0;  // drawn size, every scale applied
  float alpha = 0, rotation = 0;
  Color color;
  BlendMode blend = BlendMode::normal;
  double ageMs = 0;
};
std::vector<ParticleState> particleStates(const std::string& emitter);
std::size_t typeCount();
bool emitterExists(const std::string& name);

}  // namespace platform::particles
