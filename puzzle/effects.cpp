/*
 * Fills in the settings of four particle types and returns each as a fresh value, so calls share
 * no state and need no order. Fields left unassigned keep the defaults of ParticleType. The scene
 * also calls these functions while it lists the images to decode ahead and reads just the image
 * name there, so a file name changed here carries over to the preloading.
 */
#include "puzzle/effects.h"

#include <array>

namespace puzzle {

platform::particles::ParticleType fairyDust() {
  platform::particles::ParticleType t;
  t.image = "colored_stars.png";
  t.imageWidth = 90, t.imageHeight = 90;
  t.startSpeed = 50, t.speedSpread = 25;
  t.directionSpread = 360;
  t.startAlpha = 0, t.alphaSpread = 0.25f, t.fadeInSpeed = 2, t.fadeOutSpeed = -1, t.fadeOutDelay = 500;
  t.startScale = 0.01f, t.scaleSpread = 0.25f, t.growSpeed = 0.25f;
  t.rotationSpread = 360, t.spinSpeed = 90;
  t.useEmitterRotation = false;
  t.weight = 0;
  t.emissionShape = 0;
  t.killOutsideScreen = false;
  t.lifeTime = 4000;
  return t;
}

platform::particles::ParticleType bigSplat() {
  platform::particles::ParticleType t;
  t.image = "confetti.png";
  t.imageWidth = 32, t.imageHeight = 32;
  t.startSpeed = 70, t.speedSpread = 3, t.speedChange = -1;
  t.directionSpread = 360;
  // With no fade-in speed the confetti appears at its starting alpha, where the other three types
  // start at zero and fade in.
  t.startAlpha = 0.85f, t.fadeInSpeed = 0, t.fadeOutSpeed = -0.2f, t.fadeOutDelay = 1000;
  // maxScale ends the fast growth: from 0.1 to 2.5 is 2.4, which a speed of 10 covers in 0.24 of
  // its time unit.
  t.startScale = 0.1f, t.scaleSpread = 0, t.growSpeed = 10, t.maxScale = 2.5f;
  t.rotationSpread = 360, t.spinSpeed = 10;
  t.useEmitterRotation = false;
  t.weight = 0.03f;
  t.emissionShape = 0, t.emissionRadius = 140;
  t.killOutsideScreen = false;
  t.lifeTime = 8000;
  t.blendMode = "substract";
  t.bounceX = false, t.bounceY = false, t.bounceFactor = 0.75f;
  t.autoOrientation = false;
  return t;
}

platform::particles::ParticleType flameParticles(const puzzles::PuzzleDecor& r) {
  platform::particles::ParticleType t;
  t.image = "flame2.png";
  // One number sets both sides, so a flameSize of 64 gives 64 by 64; without one the default size
  // stands.
  if (r.flameSize) t.imageWidth = t.imageHeight = static_cast<float>(*r.flameSize);
  t.startSpeed = r.flameStartSpeed;
  t.speedSpread = 25;
  t.speedChange = 1;
  t.startAlpha = 0;
  t.fadeInSpeed = 1;
  t.fadeOutSpeed = -1.5f;
  t.fadeOutDelay = 1000;
  t.startScale = 0.05f;
  t.scaleSpread = 0.5f;
  t.growSpeed = 0.5f;
  t.shrinkSpeed = -0.75f;
  t.shrinkDelay = 1500;
  t.rotationSpread = 360;
  t.spinSpeed = 30;
  t.useEmitterRotation = false;
  t.weight = r.flameWeight;  // unset stays out of the list: the facility's default pull
  t.emissionShape = 0;
  t.emissionRadius = 300;
  t.killOutsideScreen = false;
  t.lifeTime = 2000;
  t.blendMode = "add";
  // The second and third channels fall equally, about 3.8 times as fast as the first, so the tint
  // shifts as a flame ages.
  t.colorChange = std::array<float, 3>{-0.078f, -0.294f, -0.294f};
  return t;
}

platform::particles::ParticleType smokeParticles(const puzzles::PuzzleDecor& r) {
  platform::particles::ParticleType t;
  t.image = "smoke.png";
  if (r.smokeSize) t.imageWidth = t.imageHeight = static_cast<float>(*r.smokeSize);
  t.startSpeed = 50;
  t.speedSpread = 25;
  // Smoke loses speed after it is emitted, while the flame gains it.
  t.speedChange = -0.5f;
  t.startAlpha = 0;
  t.fadeInSpeed = 0.45f;
  t.fadeOutSpeed = -0.5f;
  t.fadeOutDelay = 2000;
  t.startScale = 0.1f;
  t.scaleSpread = 0.75f;
  t.growSpeed = 0.4f;
  t.shrinkSpeed = -0.01f;
  t.shrinkDelay = 3000;
  t.rotationSpread = 360;
  t.spinSpeed = 20;
  t.useEmitterRotation = false;
  t.weight = r.smokeWeight;
  t.emissionShape = 0;
  t.emissionRadius = 300;
  t.killOutsideScreen = false;
  t.lifeTime = 7000;
  t.yOffset = 16;
  return t;
}

}  // namespace puzzle
