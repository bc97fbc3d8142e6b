/*
 * Turns one line of UTF-8 text into a cairo image. A style's family, weight and language go to
 * fontconfig for a font file, SDL_ttf draws the letters with it, and the resulting pixels are
 * converted to cairo's premultiplied form. Opened fonts are shared between calls, so outline and
 * direction set for one text would carry over to the next unless set again before drawing.
 */
#include "tools/artgen/text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <stdexcept>

namespace artgen {

std::string findFont(const std::string& family, bool bold, const std::string& lang, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);
  // Matching expects a pattern already completed by the configuration's rules and the defaults, so
  // both substitutions come before FcFontMatch. The match is the nearest font, which may belong to
  // another family.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  index = 0;
  if (match) {
    FcChar8* path = nullptr;
    // The string belongs to the match, so it is copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
  }
  if (file.empty()) throw std::runtime_error("no font for " + family + " (" + lang + ")");
  return file;
}

// Frees only its own converted copy; the caller still owns `rendered`.
static Image fromSurface(SDL_Surface* rendered) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) throw std::runtime_error(SDL_GetError());
  Image image(argb->w, argb->h);
  cairo_surface_flush(image.surface());
  unsigned char* data = cairo_image_surface_get_data(image.surface());
  const int stride = cairo_image_surface_get_stride(image.surface());
  for (int y = 0; y < argb->h; ++y) {
    // Rows are addressed through each side's own pitch or stride, as either may pad its rows.
    const uint32_t* in =
        reinterpret_cast<const uint32_t*>(static_cast<unsigned char*>(argb->pixels) + y * argb->pitch);
    uint32_t* out = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t p = in[x], a = p >> 24;
      // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (pm((p >> 16) & 0xff) << 16) | (pm((p >> 8) & 0xff) << 8) | pm(p & 0xff);
    }
  }
  cairo_surface_mark_dirty(image.surface());
  SDL_FreeSurface(argb);
  return image;
}

// Fonts stay open for the run: the CJK collections are large and slow to open.
static TTF_Font* openFont(const TextStyle& style) {
  static std::map<std::string, TTF_Font*> open;
  // Size is part of the key because a font is opened at one size; colours and outline are not,
  // being chosen at each drawing.
  const std::string key =
      style.family + "|" + (style.bold ? "b" : "r") + "|" + style.lang + "|" + std::to_string(style.size);
  if (auto it = open.find(key); it != open.end()) return it->second;
  int index = 0;
  const std::string file = findFont(style.family, style.bold, style.lang, index);
  TTF_Font* font = TTF_OpenFontIndex(file.c_str(), style.size, index);
  if (!font) throw std::runtime_error(file + ": " + TTF_GetError());
  open[key] = font;
  return font;
}

Image renderText(const std::string& utf8, const TextStyle& style) {
  if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
  TTF_Font* font = openFont(style);
  TTF_SetFontOutline(font, 0);
  TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
  if (style.rightToLeft) {
    TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
    TTF_SetFontScriptName(font, "Arab");
  }
  auto colour = [](unsigned rgb) {
    return SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb),
                     255};
  };
  SDL_Surface* fill = TTF_RenderUTF8_Blended(font, utf8.c_str(), colour(style.rgb));
  if (!fill) {
    throw std::runtime_error(std::string("cannot draw text: ") + TTF_GetError());
  }
  Image text = fromSurface(fill);
  SDL_FreeSurface(fill);
  if (style.outline <= 0) return text;
  // The rim is drawn from the same font, with its outline widened just for this rendering.
  TTF_SetFontOutline(font, style.outline);
  SDL_Surface* rim = TTF_RenderUTF8_Blended(font, utf8.c_str(), colour(style.outlineRgb));
  // Reset before the check, so the shared font gets its plain outline back even when the rim
  // fails.
  TTF_SetFontOutline(font, 0);
  if (!rim) throw std::runtime_error(std::string("cannot draw text: ") + TTF_GetError());
  Image outlined = fromSurface(rim);
  SDL_FreeSurface(rim);
  cairo_t* cr = outlined.context();
  // The rim's image extends past the letters by the outline width, so with an outline of 3 the
  // fill goes at (3, 3), on top of the rim.
  cairo_set_source_surface(cr, text.surface(), style.outline, style.outline);
  cairo_paint(cr);
  cairo_destroy(cr);
  return outlined;
}

}  // namespace artgen
