#pragma once

// Registers the scene "particledemo": the flame, the smoke, the sparkle and the confetti of
// the puzzle scene, each on its own emitter with the scene's settings, restarted now and then
// over a dark background (and a pale panel under the confetti, which is drawn subtractively).
void registerParticleDemo();
