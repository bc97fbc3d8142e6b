#include "tools/particledemo/particledemo.h"

#include <memory>

#include "platform/display.h"
#include "platform/particles.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"

namespace pp = platform::particles;

namespace {

// The flame and smoke of a rocket's exhaust with the values most records use.
constexpr float flameSize = 150, flameStartSpeed = 10, smokeSize = 128;

pp::ParticleType fireParticles() {
  pp::ParticleType t;
  t.image = "flame2.png";
  t.imageWidth = t.imageHeight = flameSize;
  t.startSpeed = flameStartSpeed;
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
  t.emissionShape = 0;
  t.emissionRadius = 300;
  t.killOutsideScreen = false;
  t.lifeTime = 2000;
  t.blendMode = "add";
  t.colorChange = std::array<float, 3>{-0.078f, -0.294f, -0.294f};
  return t;  // weight left out: the facility's default
}

pp::ParticleType smokeParticles() {
  pp::ParticleType t;
  t.image = "smoke.png";
  t.imageWidth = t.imageHeight = smokeSize;
  t.startSpeed = 50;
  t.speedSpread = 25;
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
  t.emissionShape = 0;
  t.emissionRadius = 300;
  t.killOutsideScreen = false;
  t.lifeTime = 7000;
  t.yOffset = 16;
  return t;
}

pp::ParticleType fairyDust() {
  pp::ParticleType t;
  t.image = "colored_stars.png";
  t.imageWidth = t.imageHeight = 90;
  t.startSpeed = 50;
  t.speedSpread = 25;
  t.directionSpread = 360;
  t.startAlpha = 0;
  t.alphaSpread = 0.25f;
  t.fadeInSpeed = 2;
  t.fadeOutSpeed = -1;
  t.fadeOutDelay = 500;
  t.startScale = 0.01f;
  t.scaleSpread = 0.25f;
  t.growSpeed = 0.25f;
  t.rotationSpread = 360;
  t.spinSpeed = 90;
  t.useEmitterRotation = false;
  t.weight = 0;
  t.emissionShape = 0;
  t.killOutsideScreen = false;
  t.lifeTime = 4000;
  return t;
}

pp::ParticleType bigSplat() {
  pp::ParticleType t;
  t.image = "confetti.png";
  t.imageWidth = t.imageHeight = 32;
  t.startSpeed = 70;
  t.speedSpread = 3;
  t.speedChange = -1;
  t.directionSpread = 360;
  t.startAlpha = 0.85f;
  t.fadeInSpeed = 0;
  t.fadeOutSpeed = -0.2f;
  t.fadeOutDelay = 1000;
  t.startScale = 0.1f;
  t.scaleSpread = 0;
  t.growSpeed = 10;
  t.maxScale = 2.5f;
  t.rotationSpread = 360;
  t.spinSpeed = 10;
  t.useEmitterRotation = false;
  t.weight = 0.03f;
  t.emissionShape = 0;
  t.emissionRadius = 140;
  t.killOutsideScreen = false;
  t.lifeTime = 8000;
  t.blendMode = "substract";
  t.bounceX = false;
  t.bounceY = false;
  t.bounceFactor = 0.75f;
  t.autoOrientation = false;
  return t;
}

struct Demo {
  std::weak_ptr<platform::Group> group;
  int frame = 0;
};

// Places an emitter of the demo in the group.
void placeEmitter(platform::Group& group, const char* name, float x, float y, float rotation, bool looping) {
  pp::createEmitter(name, x, y, rotation, false, looping);
  auto e = pp::getEmitter(name);
  group.insert(e);
}

platform::GroupPtr buildDemo() {
  pp::cleanUp();
  auto group = std::make_shared<platform::Group>();
  auto sky = platform::newRect(group.get(), 240, 160, 700, 400);
  sky->setFillColor({0.106f, 0.122f, 0.294f, 1});  // #1b1f4b
  // A pale patch under the confetti: drawn subtractively, it shows only over light ground.
  auto panel = platform::newRect(group.get(), 380, 235, 200, 150);
  panel->setFillColor({0.85f, 0.85f, 0.9f, 1});

  pp::createParticleType("FireParticles", fireParticles());
  pp::createParticleType("SmokeParticles2", smokeParticles());
  pp::createParticleType("FairyDust", fairyDust());
  pp::createParticleType("BigSplat", bigSplat());

  // The exhaust pieces point down the screen, as behind a rocket standing upright.
  placeEmitter(*group, "demoFire", 60, 40, 180, true);
  pp::attachParticleType("demoFire", "FireParticles", 3, 99999, 0);
  pp::setEmitterScale("demoFire", 0.5f);

  placeEmitter(*group, "demoSmoke", 170, 40, 180, true);
  pp::attachParticleType("demoSmoke", "SmokeParticles2", 2, 99999, 0);
  pp::setEmitterScale("demoSmoke", 0.5f);

  // Both side by side on one emitter, as at the tail of a rocket drawn at scale 0.6.
  placeEmitter(*group, "demoExhaust", 290, 40, 180, true);
  if (auto e = pp::getEmitter("demoExhaust")) e->xScale = e->yScale = 0.6f;
  pp::attachParticleType("demoExhaust", "FireParticles", 3, 99999, 0);
  pp::attachParticleType("demoExhaust", "SmokeParticles2", 2, 99999, 0);
  pp::setEmitterScale("demoExhaust", 0.5f);

  placeEmitter(*group, "demoDust", 110, 235, 0, false);
  pp::attachParticleType("demoDust", "FairyDust", 15, 500, 0);

  placeEmitter(*group, "demoSplat", 380, 235, 0, false);
  pp::attachParticleType("demoSplat", "BigSplat", 6, 500, 0);
  pp::setEmitterScale("demoSplat", 0.45f);

  auto demo = std::make_shared<Demo>();
  demo->group = group;
  group->keep(demo);
  auto id = std::make_shared<platform::runtime::ListenerId>(0);
  *id = platform::runtime::addFrameListener([weak = std::weak_ptr<Demo>(demo), id] {
    auto d = weak.lock();
    if (!d) {
      // The scene is gone: so is everything it made.
      pp::cleanUp();
      platform::runtime::removeFrameListener(*id);
      return;
    }
    const int f = d->frame++;
    if (f % 300 == 0) {
      for (const char* n : {"demoFire", "demoSmoke", "demoExhaust"}) pp::startEmitter(n);
    } else if (f % 300 == 240) {
      // A pause now and then shows how the exhaust starts.
      for (const char* n : {"demoFire", "demoSmoke", "demoExhaust"}) pp::stopEmitter(n);
    }
    if (f % 60 == 0) pp::startEmitter("demoDust");
    if (f % 90 == 0) {
      if (auto e = pp::getEmitter("demoSplat")) e->rotation = static_cast<float>(platform::random::real() * 360);
      pp::startEmitter("demoSplat", true);
    }
    pp::update();
  });
  return group;
}

}  // namespace

void registerParticleDemo() { platform::scenes::registerScene("particledemo", buildDemo); }
