// The synthesized sounds: playable 16-bit WAV, short, never at full scale, and silent at both
// ends so that starting or stopping one makes no click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<std::int16_t> samples;
};

// Returns false for a file that is missing, cut short, not PCM, or without format or samples. A
// missing file reads as zero bytes and fails the size check.
bool readWav(const std::string& path, Wav& out) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // memcpy avoids unaligned reads. The bytes are taken in the host's order, which fits WAV on
  // little-endian machines.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  // 44 bytes are the smallest usual header: 12 for RIFF, 24 for the format chunk and 8 for the
  // data chunk's head. The size is tested first so that the comparisons stay within the buffer.
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
    return false;
  bool haveFormat = false;
  // Walks the chunks by their sizes, so unknown chunks are skipped.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    if (at + 8 + size > bytes.size()) return false;
    if (!std::memcmp(bytes.data() + at, "fmt ", 4)) {
      if (u16(at + 8) != 1) return false;  // PCM only
      out.channels = u16(at + 10);
      out.rate = static_cast<int>(u32(at + 12));
      out.bits = u16(at + 22);
      haveFormat = true;
    } else if (!std::memcmp(bytes.data() + at, "data", 4)) {
      out.samples.resize(size / 2);
      std::memcpy(out.samples.data(), bytes.data() + at + 8, out.samples.size() * 2);
    }
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return haveFormat && !out.samples.empty();
}

TEST(Sounds, EachIsShortSoftAndFadesAtBothEnds) {
  const struct {
    const char* name;
    double longest;  // seconds
  } sounds[] = {{"chime.wav", 2},    {"applause.wav", 4}, {"boing2.wav", 1},     {"return1.wav", 1},
                {"button.wav", 0.2}, {"pop.wav", 0.3},    {"splashblink.wav", 1}};
  for (const auto& s : sounds) {
    SCOPED_TRACE(s.name);
    Wav w;
    // Fatal, because the checks below divide by the rate and the sample count.
    ASSERT_TRUE(readWav(std::string(VELMORA_ASSET_DIR) + "/" + s.name, w));
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.channels, 1);
    EXPECT_GE(w.rate, 22050);
    const double seconds = double(w.samples.size()) / w.rate;
    EXPECT_GT(seconds, 0.03);
    EXPECT_LE(seconds, s.longest);

    int peak = 0;
    double sum = 0;
    // Widening to int first matters for -32768, whose absolute value does not fit in 16 bits.
    for (std::int16_t v : w.samples) peak = std::max(peak, std::abs(int(v))), sum += v;
    EXPECT_GT(peak, 0.1 * 32767) << "too quiet to hear";
    EXPECT_LT(peak, 0.8 * 32767) << "too loud: it would clip or startle";
    EXPECT_LT(std::abs(sum / w.samples.size()), 0.01 * 32767) << "a DC offset thumps when the sound starts";

    // A sound that starts or stops at full swing clicks: the first and last half millisecond
    // stay well below the peak.
    const std::size_t edge = static_cast<std::size_t>(w.rate / 2000);
    int head = 0, tail = 0;
    for (std::size_t i = 0; i < edge; ++i) {
      head = std::max(head, std::abs(int(w.samples[i])));
      tail = std::max(tail, std::abs(int(w.samples[w.samples.size() - 1 - i])));
    }
    // The start may rise faster than the end dies away, so the head is allowed 20% of the peak and
    // the tail 5%.
    EXPECT_LT(head, 0.2 * peak);
    EXPECT_LT(tail, 0.05 * peak);
    EXPECT_EQ(w.samples.front(), 0);
    EXPECT_EQ(w.samples.back(), 0);
  }
}

}  // namespace
