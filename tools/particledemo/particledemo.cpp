#include "tools/particledemo/particledemo.h"

#include <memory>

#include "platform/display.h"
#include "platform/particles.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "puzzle/effects.h"

namespace pp = platform::particles;

namespace {

// A rocket's exhaust with the values most records use; the weights are left unset.
puzzles::PuzzleDecor exhaustRecord() {
  puzzles::PuzzleDecor record;
  record.flameSize = 150;
  record.flameStartSpeed = 10;
  record.smokeSize = 128;
  return record;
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
  // A pale patch under the confetti, to see it over light ground as well as over the sky.
  auto panel = platform::newRect(group.get(), 380, 235, 200, 150);
  panel->setFillColor({0.85f, 0.85f, 0.9f, 1});

  const puzzles::PuzzleDecor exhaust = exhaustRecord();
  pp::createParticleType(puzzle::particletypes::flame, puzzle::flameParticles(exhaust));
  pp::createParticleType(puzzle::particletypes::smoke, puzzle::smokeParticles(exhaust));
  pp::createParticleType(puzzle::particletypes::fairyDust, puzzle::fairyDust());
  pp::createParticleType(puzzle::particletypes::bigSplat, puzzle::bigSplat());

  // The exhaust pieces point down the screen, as behind a rocket standing upright.
  placeEmitter(*group, "demoFire", 60, 40, 180, true);
  pp::attachParticleType("demoFire", puzzle::particletypes::flame, 3, 99999, 0);
  pp::setEmitterScale("demoFire", 0.5f);

  placeEmitter(*group, "demoSmoke", 170, 40, 180, true);
  pp::attachParticleType("demoSmoke", puzzle::particletypes::smoke, 2, 99999, 0);
  pp::setEmitterScale("demoSmoke", 0.5f);

  // Both side by side on one emitter, as at the tail of a rocket drawn at scale 0.6.
  placeEmitter(*group, "demoExhaust", 290, 40, 180, true);
  if (auto e = pp::getEmitter("demoExhaust")) e->xScale = e->yScale = 0.6f;
  pp::attachParticleType("demoExhaust", puzzle::particletypes::flame, 3, 99999, 0);
  pp::attachParticleType("demoExhaust", puzzle::particletypes::smoke, 2, 99999, 0);
  pp::setEmitterScale("demoExhaust", 0.5f);

  placeEmitter(*group, "demoDust", 110, 235, 0, false);
  pp::attachParticleType("demoDust", puzzle::particletypes::fairyDust, 15, 500, 0);

  placeEmitter(*group, "demoSplat", 380, 235, 0, false);
  pp::attachParticleType("demoSplat", puzzle::particletypes::bigSplat, 6, 500, 0);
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
      if (auto e = pp::getEmitter("demoSplat"))
        e->rotation = static_cast<float>(platform::random::real() * 360);
      pp::startEmitter("demoSplat", true);
    }
    pp::update();
  });
  return group;
}

}  // namespace

void registerParticleDemo() {
  platform::scenes::registerScene("particledemo", buildDemo);
}
