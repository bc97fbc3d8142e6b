#pragma once

// Particle effects: named emitters with a display object, named particle types given as
// parameter lists, types attached to emitters with a rate, a duration and a delay.
//
// Units (one place for all of them, with the defaults in particles.cpp):
//   times in ms; speeds in content units per second; speed change in units per second per
//   second; alpha and scale rates per second; spin in degrees per second; weight in units
//   per second per second downward, per unit of weight (see particles.cpp); emission rate in
//   particles per second per emitter (a start "once" emits rate particles in one burst);
//   colour change per second on a 0..1 scale.
// Every field left unset takes the facility's default; a weight left unset is not 0.
//
// Particles live in the coordinates of the emitter's parent, so they stay behind when the
// emitter moves. They are drawn above the emitter's own group, so a sparkle or confetti
// shows over what was raised above its emitter (see particles.cpp for the exact rule).

#include <array>
#include <memory>
#include <optional>
#include <string>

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
// the direction (0 degrees up the screen, clockwise).
class EmitterObject;

void createEmitter(const std::string& name, float x, float y, float rotation, bool visible, bool looping);
void createParticleType(const std::string& name, const ParticleType& parameters);
void attachParticleType(const std::string& emitter, const std::string& type, float rate, double durationMs,
                        double delayMs);
void setEmitterScale(const std::string& emitter, float scale);
// Played once at each start of the emitter. The facility never touches a released sound.
void setEmitterSound(const std::string& emitter, const audio::Sound& sound);
DisplayObjectPtr getEmitter(const std::string& emitter);
void startEmitter(const std::string& emitter, bool once = false);
void stopEmitter(const std::string& emitter);
// Once per display frame.
void update();
// Removes every emitter, type and particle; the same names can be created again.
void cleanUp();

// For tests and benchmarks.
std::size_t liveParticles();
std::size_t liveParticles(const std::string& emitter);
std::size_t emitterCount();
std::size_t typeCount();
bool emitterExists(const std::string& name);

}  // namespace platform::particles
