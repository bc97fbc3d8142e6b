// The floor of start-up: a bare SDL program that opens the window and renderer the game
// opens, decodes the splash picture and presents it once, placed as the game places it.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ASSET_DIR\n", argv[0]);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* window = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_Surface* splash = IMG_Load((std::string(argv[1]) + "/splashscreen@2x.jpg").c_str());
  if (!splash) return 1;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, splash);
  SDL_FreeSurface(splash);
  int w = 960, h = 640;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  // 693 x 360 content units from (-106.5, -20), on the 480 x 320 content area letterboxed.
  const float s = std::min(static_cast<float>(w) / 480.0f, static_cast<float>(h) / 320.0f);
  const float ox = (static_cast<float>(w) - 480 * s) / 2, oy = (static_cast<float>(h) - 320 * s) / 2;
  const SDL_FRect at{ox - 106.5f * s, oy - 20 * s, 693 * s, 360 * s};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopyF(renderer, texture, nullptr, &at);
  SDL_RenderPresent(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
