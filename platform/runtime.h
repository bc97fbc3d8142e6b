#pragma once

// The frame clock: a fixed step of exactly 1/30 s. In the desktop loop the step follows
// real time; under the headless driver the virtual clock advances only when stepped.
//
// Within one display frame, in this order: the clock advances; due timers fire (earliest
// first, in the order started when due together); transitions advance; playing sprites
// advance; per-frame listeners run in registration order; the particle facility is not
// stepped here (its owner calls its update); then the frame is drawn.
//
// Ownership: the runtime owns each listener and timer callback until it is removed, cancelled
// or has fired, so callbacks capture their state weakly. Used on the thread that runs the game.

#include <cstdint>
#include <functional>

namespace platform::runtime {

using ListenerId = std::uint64_t;
using TimerId = std::uint64_t;

// A listener added during a frame runs from the next frame on; a removal takes effect at
// once, even for a listener later in the same frame.
ListenerId addFrameListener(std::function<void()> listener);
void removeFrameListener(ListenerId id);
std::size_t frameListenerCount();

// Milliseconds since the platform started, on the frame clock.
double now();
// Display frames run since the platform started.
std::uint64_t frameCount();

}  // namespace platform::runtime

namespace platform::timer {

using TimerId = runtime::TimerId;

// A one-shot timer; it fires on the first frame at which its delay has passed.
TimerId performWithDelay(double delayMs, std::function<void()> callback);
void cancel(TimerId id);
void cancelAll();
std::size_t pendingCount();

}  // namespace platform::timer
