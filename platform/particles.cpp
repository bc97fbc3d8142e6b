// Particle effects (first cut: every operation accepted, nothing emitted yet).
#include "platform/particles.h"

#include "platform/internal.h"

namespace platform::particles {

void createEmitter(const std::string&, float, float, float, bool, bool) {}
void createParticleType(const std::string&, const ParticleType&) {}
void attachParticleType(const std::string&, const std::string&, float, double, double) {}
void setEmitterScale(const std::string&, float) {}
void setEmitterSound(const std::string&, const audio::Sound&) {}
DisplayObjectPtr getEmitter(const std::string&) { return nullptr; }
void startEmitter(const std::string&, bool) {}
void stopEmitter(const std::string&) {}
void update() {}
void cleanUp() {}
std::size_t liveParticles() { return 0; }
std::size_t liveParticles(const std::string&) { return 0; }
std::size_t emitterCount() { return 0; }
std::size_t typeCount() { return 0; }
bool emitterExists(const std::string&) { return false; }

}  // namespace platform::particles

namespace platform::detail {
void particlesShutdown() { platform::particles::cleanUp(); }
}  // namespace platform::detail
