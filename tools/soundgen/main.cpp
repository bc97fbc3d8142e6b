// Synthesizes the game's sounds into the folder given as the only argument: a bell chime for
// a snapped piece, applause, a boing, a whoosh back to the tray, a button click, a bubble pop
// and the splash's twinkle. Soft and short for small ears; every sound fades in and out so
// that nothing clicks at its ends.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<double>;

Samples silence(double seconds) {
  return Samples(static_cast<std::size_t>(seconds * rate), 0.0);
}

// A small fixed-seed generator, so that the build makes the same files every time.
struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed) {}
  double next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state / 2147483648.0 - 1.0;
  }
};

// One-pole low-pass, enough to take the hiss out of noise.
struct LowPass {
  double a, y = 0;
  explicit LowPass(double cutoff) : a(1 - std::exp(-2 * pi * cutoff / rate)) {}
  double operator()(double x) { return y += a * (x - y); }
};

// A two-pole resonant band-pass whose centre can move from sample to sample.
struct BandPass {
  double q, y1 = 0, y2 = 0, x1 = 0, x2 = 0;
  explicit BandPass(double quality) : q(quality) {}
  double operator()(double x, double centre) {
    const double w = 2 * pi * centre / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Raised-cosine fades at both ends, then scaled to the given peak.
void finish(Samples& s, double fadeIn, double fadeOut, double peak) {
  const std::size_t in = static_cast<std::size_t>(fadeIn * rate),
                    out = static_cast<std::size_t>(fadeOut * rate);
  for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= 0.5 - 0.5 * std::cos(pi * i / in);
  for (std::size_t i = 0; i < out && i < s.size(); ++i)
    s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(pi * i / out);
  double top = 0;
  for (double v : s) top = std::max(top, std::abs(v));
  if (top > 0)
    for (double& v : s) v *= peak / top;
}

void write(const Samples& s, const std::string& file) {
  std::ofstream f(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = static_cast<std::uint32_t>(s.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  for (double v : s) {
    const auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    f.write(reinterpret_cast<const char*>(&q), 2);
  }
  if (!f) throw std::runtime_error("cannot write " + file);
}

// A struck bell: a few inharmonic partials, the higher ones dying sooner.
void bell(Samples& s, double start, double freq, double gain, double decay) {
  const struct {
    double ratio, level, speed;
  } partials[] = {{1.0, 1.0, 1.0}, {2.0, 0.45, 1.6}, {2.76, 0.25, 2.2}, {5.4, 0.08, 3.5}};
  const std::size_t from = static_cast<std::size_t>(start * rate);
  for (std::size_t i = from; i < s.size(); ++i) {
    const double t = double(i - from) / rate;
    const double attack = std::min(1.0, t / 0.004);
    double v = 0;
    for (const auto& p : partials)
      v += p.level * std::exp(-t * decay * p.speed) * std::sin(2 * pi * freq * p.ratio * t);
    s[i] += gain * attack * v;
  }
}

Samples chime() {
  Samples s = silence(1.4);
  bell(s, 0.00, 1046.50, 0.9, 2.6);  // C6
  bell(s, 0.05, 1318.51, 0.7, 2.8);  // E6
  bell(s, 0.10, 1567.98, 0.6, 3.0);  // G6
  bell(s, 0.15, 2093.00, 0.3, 3.6);  // C7, a little sparkle on top
  finish(s, 0.003, 0.25, 0.6);
  return s;
}

Samples applause() {
  Samples s = silence(3.2);
  Noise noise(12345);
  // Many hands clapping: short bursts of band-limited noise at random moments, with a soft
  // bed of hiss that swells and fades like a happy crowd.
  const double claps = 38 * 3.2;
  for (int k = 0; k < static_cast<int>(claps); ++k) {
    const double at = (noise.next() * 0.5 + 0.5) * 3.0;
    const double centre = 900 + 700 * (noise.next() * 0.5 + 0.5);
    const double gain = 0.5 + 0.5 * (noise.next() * 0.5 + 0.5);
    BandPass band(1.2);
    const std::size_t from = static_cast<std::size_t>(at * rate), len = static_cast<std::size_t>(0.05 * rate);
    for (std::size_t i = 0; i < len && from + i < s.size(); ++i) {
      const double t = double(i) / rate;
      s[from + i] += gain * std::exp(-t * 90) * std::min(1.0, t / 0.001) * band(noise.next(), centre);
    }
  }
  LowPass soften(3500), bed(1200);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const double swell = std::sin(pi * std::min(1.0, t / 3.2));
    s[i] = soften(s[i] + 0.05 * swell * bed(noise.next()));
  }
  finish(s, 0.25, 1.0, 0.5);
  return s;
}

Samples boing() {
  Samples s = silence(0.7);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    // A spring: the pitch wobbles fast and settles while rising a little.
    const double f = 180 * (1 + 0.35 * t) * (1 + 0.45 * std::exp(-5 * t) * std::sin(2 * pi * 11 * t));
    phase += 2 * pi * f / rate;
    const double env = std::exp(-4.0 * t);
    s[i] = env * (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
  }
  finish(s, 0.004, 0.12, 0.55);
  return s;
}

Samples whoosh() {
  Samples s = silence(0.55);
  Noise noise(777);
  BandPass band(2.0);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate, u = t / 0.55;
    const double centre = 2200 * std::pow(300.0 / 2200.0, u);  // falling
    const double env = std::sin(pi * u) * std::sin(pi * u);
    phase += 2 * pi * (700 * std::pow(0.4, u)) / rate;
    s[i] = env * (band(noise.next(), centre) + 0.08 * std::sin(phase));
  }
  finish(s, 0.01, 0.05, 0.45);
  return s;
}

Samples click() {
  Samples s = silence(0.07);
  Noise noise(99);
  LowPass soften(2500);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    s[i] = std::exp(-t * 90) * std::sin(2 * pi * 950 * t) + 0.25 * std::exp(-t * 400) * soften(noise.next());
  }
  finish(s, 0.002, 0.015, 0.45);
  return s;
}

Samples pop() {
  Samples s = silence(0.14);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const double f = 350 + 1300 * (1 - std::exp(-t * 45));  // the bubble's pitch jumps up
    phase += 2 * pi * f / rate;
    s[i] = std::exp(-t * 35) * std::sin(phase);
  }
  finish(s, 0.002, 0.03, 0.5);
  return s;
}

Samples twinkle() {
  Samples s = silence(0.45);
  const struct {
    double at, freq, gain;
  } pings[] = {{0.0, 2093.0, 0.6}, {0.07, 2637.0, 0.5}, {0.14, 3136.0, 0.35}};
  for (const auto& p : pings) {
    const std::size_t from = static_cast<std::size_t>(p.at * rate);
    for (std::size_t i = from; i < s.size(); ++i) {
      const double t = double(i - from) / rate;
      s[i] += p.gain * std::min(1.0, t / 0.003) * std::exp(-t * 14) * std::sin(2 * pi * p.freq * t);
    }
  }
  finish(s, 0.002, 0.08, 0.4);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, std::function<Samples()>> sounds[] = {
      {"chime.wav", chime},         {"applause.wav", applause}, {"boing2.wav", boing},
      {"return1.wav", whoosh},      {"button.wav", click},      {"pop.wav", pop},
      {"splashblink.wav", twinkle},
  };
  try {
    for (const auto& [name, make] : sounds) write(make(), dir + "/" + name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
