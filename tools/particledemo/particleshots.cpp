// Writes screenshots of the particle demo at a few moments, headless:
//   velmora_particleshots <output folder> [asset folder] [--placeholders]
// With --placeholders, simple stand-ins for the four particle images are written into the
// asset folder first (for trying the effects before the art exists).
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "tools/drive/headless.h"
#include "tools/particledemo/particledemo.h"

namespace {

struct Rgba {
  float r, g, b, a;
};

// Calls colour(u, v) at the centre of each pixel, with u running right and v down, both strictly
// between -1 and 1: at size 128 the first pixel has u = 0.5 / 128 * 2 - 1, about -0.996. Returns
// false when the surface cannot be made or the file cannot be written.
template <typename F>
bool writePng(const std::filesystem::path& file, int size, F colour) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < size; ++y) {
    // Rows are stepped by the pitch, as SDL may pad them beyond size * 4 bytes.
    auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
      const Rgba c = colour(u, v);
      auto byte = [](float f) {
        // The clamp is needed: the flame's blue, 0.7 - 0.8 * d, falls below 0 once d passes 0.875,
        // and the corners reach d of about 1.41.
        return static_cast<unsigned char>(std::lround(std::fmin(1.f, std::fmax(0.f, f)) * 255));
      };
      row[x * 4 + 0] = byte(c.r);
      row[x * 4 + 1] = byte(c.g);
      row[x * 4 + 2] = byte(c.b);
      row[x * 4 + 3] = byte(c.a);
    }
  }
  const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Replaces files of the same names in dir. The first failed write skips the rest, and a folder
// that cannot be created throws.
bool writePlaceholders(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  bool ok = writePng(dir / "flame2.png", 128, [](float u, float v) {
    const float d = std::sqrt(u * u + v * v);
    const float a = std::fmax(0.f, 1 - d);
    // Squaring fades the rim faster: halfway out a is 0.5 and the alpha 0.25.
    return Rgba{1, 0.95f - 0.5f * d, 0.7f - 0.8f * d, a * a};
  });
  ok = ok && writePng(dir / "smoke.png", 128, [](float u, float v) {
         const float d = std::sqrt(u * u + v * v);
         const float a = std::fmax(0.f, 1 - d) * 0.8f;
         return Rgba{0.75f, 0.75f, 0.78f, a};
       });
  ok = ok && writePng(dir / "colored_stars.png", 90, [](float u, float v) {
         // Four-point stars in three colours.
         const float cx[3] = {-0.4f, 0.45f, 0.0f}, cy[3] = {-0.35f, -0.1f, 0.5f}, r[3] = {0.5f, 0.4f, 0.35f};
         const Rgba col[3] = {{1, 0.9f, 0.3f, 1}, {0.4f, 0.8f, 1, 1}, {1, 0.45f, 0.8f, 1}};
         for (int i = 0; i < 3; ++i) {
           const float du = std::fabs(u - cx[i]), dv = std::fabs(v - cy[i]);
           // The square roots pull the sides inward: a star with r = 0.5 reaches 0.5 along the
           // axes but only 0.125 in u and v on the diagonal. Where stars overlap, the first in the
           // list wins.
           if (std::sqrt(du) + std::sqrt(dv) < std::sqrt(r[i])) return col[i];
         }
         return Rgba{0, 0, 0, 0};
       });
  ok = ok && writePng(dir / "confetti.png", 32, [](float u, float v) {
         return std::fabs(u) < 0.8f && std::fabs(v) < 0.45f ? Rgba{1, 0.3f, 0.5f, 1} : Rgba{0, 0, 0, 0};
       });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> [asset folder] [--placeholders]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::path assets = VELMORA_ASSET_DIR;
  bool placeholders = false;
  // The flag may stand anywhere after the output folder; of several other arguments, the last is
  // the asset folder.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--placeholders") {
      placeholders = true;
    } else {
      assets = a;
    }
  }
  std::filesystem::create_directories(out);
  if (placeholders && !writePlaceholders(assets)) {
    std::fprintf(stderr, "cannot write the stand-in images into %s\n", assets.string().c_str());
    return 1;
  }

  platform::init(velmora::drive::headless({}, {}, assets));
  platform::stage().insert(platform::scenes::view());
  registerParticleDemo();
  platform::scenes::gotoScene("particledemo", platform::scenes::Effect::none);

  int done = 0;
  // Moments are counted in frames from the start and must ascend, since only the difference is
  // stepped: 5, then 10, then 15. The last, 230, comes before the demo pauses its exhaust at frame
  // 240.
  for (int at : {5, 15, 30, 45, 60, 90, 150, 230}) {
    platform::driver::stepFrames(at - done);
    done = at;
    const auto file = out / ("particledemo-" + std::to_string(at) + ".png");
    if (!platform::driver::screenshot(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
      platform::shutdown();
      return 1;
    }
    std::printf("%s\n", file.string().c_str());
  }
  platform::shutdown();
  return 0;
}
