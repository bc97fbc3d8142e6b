// Finding font files through fontconfig and keeping SDL_ttf faces open per pixel size.

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
// GCC says __SANITIZE_ADDRESS__, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_LEAK_CHECKS 1
#endif
#endif
#if defined(VELMORA_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace platform::detail::fonts {

namespace {

struct FontFile {
  std::string path;
  int index = 0;
  FcCharSet* charset = nullptr;  // owned
};

struct Family {
  std::string name;
  int weight = FC_WEIGHT_REGULAR;
};

bool initialized_ = false;
// Fontconfig reads its whole configuration at start, a few ms that the first frame does not
// wait for: it runs on a thread of its own, joined by the first look-up, or at exit by a
// program that never shut the platform down.
std::jthread starting_;

void awaitStart() {
  if (starting_.joinable()) starting_.join();
}
std::map<std::string, FontFile> files_;                               // by lookup key
std::map<std::tuple<std::string, int, int, float>, TTF_Font*> open_;  // by path, index, pixels, width

Family familyOf(const std::string& font) {
  // The game names the free fonts that stand in for its own.
  const auto& aliases = platform::options().fontAliases;
  if (auto alias = aliases.find(font); alias != aliases.end()) {
    return {alias->second.family, alias->second.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR};
  }
  // A narrow face whose letters sit low in their line: the hints must fit short stretches of
  // the banner and stand close under the thumbnails and the panel's labels.
  if (font == "system" || font.empty()) return {"PT Sans Narrow", FC_WEIGHT_REGULAR};
  return {font, FC_WEIGHT_REGULAR};
}

std::vector<char32_t> decode(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      ++i;  // a stray byte; skip it
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    if (ok) out.push_back(cp);
  }
  return out;
}

bool inRange(char32_t c, char32_t a, char32_t b) {
  return c >= a && c <= b;
}

}  // namespace

namespace {
// What a text needs of a font: its language for fontconfig, its script for shaping.
struct Script {
  std::string lang;      // "" when Latin covers it
  std::string hbScript;  // ISO 15924 name for HarfBuzz
  bool rightToLeft = false;
};

Script scriptOf(const std::string& text) {
  bool arabic = false, hangul = false, kana = false, han = false, cyrillic = false, greek = false;
  for (char32_t c : decode(text)) {
    if (inRange(c, 0x0600, 0x06FF) || inRange(c, 0x0750, 0x077F) || inRange(c, 0xFB50, 0xFDFF) ||
        inRange(c, 0xFE70, 0xFEFF))
      arabic = true;
    else if (inRange(c, 0xAC00, 0xD7AF) || inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3130, 0x318F))
      hangul = true;
    else if (inRange(c, 0x3040, 0x30FF))
      kana = true;
    else if (inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0xF900, 0xFAFF))
      han = true;
    else if (inRange(c, 0x0400, 0x052F))
      cyrillic = true;
    else if (inRange(c, 0x0370, 0x03FF))
      greek = true;
  }
  if (arabic) return {"ar", "Arab", true};
  if (hangul) return {"ko", "Hang", false};
  if (kana) return {"ja", "Kana", false};
  if (han) {
    // Han alone does not tell the script; the language of the game's texts does, and the
    // device's locale until the game has chosen one.
    const std::string& language = platform::system::textLanguage();
    const std::string& id = language.empty() ? platform::system::info().localeIdentifier : language;
    // Japanese and Korean write some words in Han alone; they keep their own letter forms.
    if (id.starts_with("ja")) return {"ja", "Hani", false};
    if (id.starts_with("ko")) return {"ko", "Hani", false};
    const bool traditional = id.find("Hant") != std::string::npos || id.find("_TW") != std::string::npos ||
                             id.find("_HK") != std::string::npos || id.find("_MO") != std::string::npos;
    return {traditional ? "zh-tw" : "zh-cn", "Hani", false};
  }
  if (cyrillic) return {"ru", "Cyrl", false};
  if (greek) return {"el", "Grek", false};
  return {"", "Latn", false};
}

// The face for a script that the game's fonts lack. Labels of two and three lines stand a
// fixed step apart, about one font size, so each face is one whose letters leave a gap at
// that step: the compact Arabic of phone interfaces and a Cyrillic face with short descenders.
// CJK characters fill the whole em: the screens give the few texts that stand too close for
// that a smaller size. Their regular face's strokes are thinner than a pixel at the hints'
// size, where half of them fall between two columns, so CJK is drawn bold.
struct ScriptFace {
  const char* family;
  bool bold = false;
};

ScriptFace scriptFace(const std::string& lang) {
  if (lang == "ar") return {"Noto Naskh Arabic UI"};
  if (lang == "ko") return {"Noto Sans CJK KR", true};
  if (lang == "ja") return {"Noto Sans CJK JP", true};
  if (lang == "zh-cn") return {"Noto Sans CJK SC", true};
  if (lang == "zh-tw") return {"Noto Sans CJK TC", true};
  if (lang == "ru") return {"PT Sans"};
  return {"Noto Sans"};
}

bool covers(const FontFile& file, const std::vector<char32_t>& text) {
  if (!file.charset) return false;
  for (char32_t c : text) {
    if (c <= 0x20 || inRange(c, 0x200B, 0x200F)) continue;  // spaces and marks
    if (!FcCharSetHasChar(file.charset, static_cast<FcChar32>(c))) return false;
  }
  return true;
}

// family empty: any font for the language.
FontFile match(const std::string& family, int weight, const std::string& lang) {
  FontFile result;
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  if (!lang.empty()) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult outcome = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &outcome);
  FcPatternDestroy(pattern);
  if (!found) return result;
  FcChar8* path = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
    result.path = reinterpret_cast<const char*>(path);
    int index = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) == FcResultMatch && charset)
      result.charset = FcCharSetCopy(charset);
  }
  FcPatternDestroy(found);
  return result;
}

FontFile& lookup(const std::string& key, const std::string& family, int weight, const std::string& lang) {
  auto it = files_.find(key);
  if (it == files_.end()) it = files_.emplace(key, match(family, weight, lang)).first;
  return it->second;
}

}  // namespace

void init() {
  if (!initialized_ && !starting_.joinable()) {
    const auto start = [] {
#if defined(VELMORA_LEAK_CHECKS)
      // Fontconfig 2.14 loses a few bytes while it parses its configuration; not ours to fix.
      __lsan_disable();
#endif
      initialized_ = FcInit() == FcTrue;
#if defined(VELMORA_LEAK_CHECKS)
      __lsan_enable();
#endif
    };
    try {
      starting_ = std::jthread(start);
    } catch (const std::system_error&) {
      start();
    }
  }
  if (!TTF_WasInit()) TTF_Init();
}

void shutdown() {
  awaitStart();
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  open_.clear();
  for (auto& [key, file] : files_) {
    if (file.charset) FcCharSetDestroy(file.charset);
  }
  files_.clear();
  while (TTF_WasInit()) TTF_Quit();
}

// The face for this text in the named font at a pixel size, set up for the text's script.
// Null only when no font at all can be opened.
bool isRightToLeft(const std::string& text) {
  return scriptOf(text).rightToLeft;
}

namespace {
// An alias draws its face narrower where that face is wider than the font it stands in for.
float widthFactor(const std::string& font) {
  const auto& aliases = platform::options().fontAliases;
  auto alias = aliases.find(font);
  return alias != aliases.end() ? alias->second.widthFactor : 1.0f;
}

// The file of the named font itself, whatever the text.
const FontFile* namedFile(const Family& family) {
  return &lookup("f:" + family.name + ":" + std::to_string(family.weight), family.name, family.weight, "");
}

const FontFile* chooseFile(const std::string& font, const std::string& text) {
  const Script script = scriptOf(text);
  const Family family = familyOf(font);
  const auto codepoints = decode(text);
  const FontFile* chosen = namedFile(family);
  if (covers(*chosen, codepoints)) return chosen;
  // The named font lacks the text's script: a font made for that script, then any that covers it.
  const ScriptFace face = scriptFace(script.lang);
  const std::string fallback = face.family;
  const int weight = family.weight >= FC_WEIGHT_BOLD || face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  FontFile* second = &lookup("s:" + fallback + ":" + script.lang + ":" + std::to_string(weight), fallback,
                             weight, script.lang);
  if (!covers(*second, codepoints)) {
    FontFile* any = &lookup("l:" + script.lang, "", weight, script.lang);
    if (covers(*any, codepoints) || second->path.empty()) second = any;
  }
  return second->path.empty() ? chosen : second;
}
}  // namespace

// The font file a text in this font is drawn with ("" when there is none).
std::string fileFor(const std::string& font, const std::string& text) {
  awaitStart();
  if (!initialized_) return "";
  return chooseFile(font, text)->path;
}

std::string faceFor(const std::string& font, const std::string& text) {
  awaitStart();
  if (!initialized_) return "";
  const FontFile* file = chooseFile(font, text);
  return file->path + "#" + std::to_string(file->index);
}

TTF_Font* fontFor(const std::string& font, const std::string& text, int pixels) {
  awaitStart();
  if (!TTF_WasInit()) return nullptr;
  if (pixels < 1) pixels = 1;
  const Script script = scriptOf(text);
  const FontFile* chosen = chooseFile(font, text);
  if (chosen->path.empty()) return nullptr;
  // The width factor is about the stand-in's own letters: a face of another script keeps its width.
  const float width = chosen == namedFile(familyOf(font)) ? widthFactor(font) : 1.0f;

  const auto key = std::make_tuple(chosen->path, chosen->index, pixels, width);
  TTF_Font* face = nullptr;
  if (auto it = open_.find(key); it != open_.end()) {
    face = it->second;
  } else {
    face = TTF_OpenFontIndex(chosen->path.c_str(), pixels, chosen->index);
    if (!face) return nullptr;
    // A narrower face is drawn narrow by FreeType itself, at one point on a screen of 72 dots
    // per inch per pixel: squeezing a drawn line afterwards would drop columns of its stems.
    if (width != 1) {
      const auto dots = static_cast<unsigned>(72 * pixels);
      TTF_SetFontSizeDPI(face, 1, static_cast<unsigned>(std::lround(static_cast<float>(dots) * width)), dots);
    }
    open_.emplace(key, face);
  }
  TTF_SetFontDirection(face, script.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(face, script.hbScript.c_str());
  return face;
}

}  // namespace platform::detail::fonts
