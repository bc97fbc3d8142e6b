// The art generator: draws every picture, sheet and control of the game from the SVG sources
// into the build's asset folder, at 1x, 2x and 4x.
//
//   velmora_artgen <art folder> <asset folder> images <group>
//   velmora_artgen <art folder> <asset folder> sheet <character>
//   velmora_artgen <art folder> <asset folder> picture <1..12>
//   velmora_artgen <art folder> <asset folder> tiles
//   velmora_artgen <art folder> <asset folder> text
//   velmora_artgen <art folder> <asset folder> contact <output png>
//   velmora_artgen <art folder> <asset folder> preview <output png> <asset>...   (for review)
//   velmora_artgen <art folder> <asset folder> figures     (dark pixels and plain-sky pieces)

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "tools/artgen/decor.h"
#include "tools/artgen/figures.h"
#include "tools/artgen/manifest.h"
#include "tools/artgen/render.h"
#include "tools/artgen/text.h"

using namespace artgen;

namespace {

constexpr int tiers[] = {1, 2, 4};

struct Context {
  std::string art, out;
  std::vector<ManifestEntry> manifest;
  SvgCache svgs;
};

void saveTiers(const std::string& out, const std::string& name, const std::function<Image(int)>& draw) {
  for (int f : tiers) save(draw(f), out + "/" + tierName(name, f));
}

void makeImages(Context& c, const std::string& group) {
  int made = 0;
  for (const auto& e : c.manifest) {
    if (e.group != group) continue;
    const Svg& svg = c.svgs.get(e.source);
    saveTiers(c.out, e.output, [&](int f) {
      Image image = renderSvg(svg, e.width * f, e.height * f);
      for (const auto& over : e.over) drawOver(image, c.svgs.get(over));
      return image;
    });
    ++made;
  }
  if (made == 0) throw std::runtime_error("no images in group " + group);
}

void makeSheet(Context& c, const std::string& character) {
  const auto& module = sheetModule("spacesprites." + character);
  saveTiers(c.out, module.image, [&](int f) { return renderSheet(c.svgs, module, f); });
}

// A picture on a white card: the card fills the image to its square corners (a JPEG has no
// transparency, and any other colour there shows as a dark corner on the title screen), and the
// picture shows through a rounded window. `cover` fills the window keeping the picture's shape,
// cropping it; otherwise the picture is stretched onto the window exactly.
struct Window {
  double x, y, width, height, radius;
};

Image framed(const Image& picture, int width, int height, int factor, const Window& w, bool cover) {
  Image image(width * factor, height * factor);
  cairo_t* cr = image.context();
  cairo_scale(cr, factor, factor);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  roundedRect(cr, w.x, w.y, w.width, w.height, w.radius);
  cairo_clip(cr);
  double sx = w.width / picture.width(), sy = w.height / picture.height();
  if (cover) sx = sy = std::max(sx, sy);
  cairo_translate(cr, w.x + (w.width - picture.width() * sx) / 2,
                  w.y + (w.height - picture.height() * sy) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, picture.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  // A thin lilac rim around the window sets the picture off from the white.
  cr = image.context();
  cairo_scale(cr, factor, factor);
  roundedRect(cr, w.x, w.y, w.width, w.height, w.radius);
  cairo_set_source_rgba(cr, 0.48, 0.36, 0.84, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return image;
}

void makePicture(Context& c, int n) {
  const auto& decor = puzzles::record(n);
  for (int f : tiers) {
    Image picture = composePicture(c.svgs, c.manifest, decor, f);
    save(picture, c.out + "/" + tierName(decor.pictureName + ".jpg", f));
    if (f == 4) {
      for (int t : tiers)
        save(framed(picture, 182, 138, t, {6, 6, 170, 126, 12}, true),
             c.out + "/" + tierName("puz" + std::to_string(n) + ".jpg", t));
    }
  }
}

// The settings panel's tiles: picture 2 and the bare board, under the count and outline
// overlays. An overlay (388 x 320 at 0.355 x 0.345) lies on its tile (162 x 132 at 0.9) so that the
// picture under its cut lines, half a unit in from its left edge, spans x 4.3 to 156.2 and y 4.7
// to 127.3 of the tile: the window, so that the lines meet the picture's edges and not the card.
void makeTiles(Context& c) {
  const Window window{4.3, 4.7, 151.9, 122.6, 8};
  const Image picture = composePicture(c.svgs, c.manifest, puzzles::record(2), 4);
  const Image board = renderSvg(c.svgs.get("board/back.svg"), 387 * 4, 322 * 4);
  for (int f : tiers) {
    save(framed(picture, 162, 132, f, window, false), c.out + "/" + tierName("puz2set.jpg", f));
    save(framed(board, 162, 132, f, window, false), c.out + "/" + tierName("blankpuz.jpg", f));
  }
}

std::vector<Image> single(Image line) {
  std::vector<Image> lines;
  lines.push_back(std::move(line));
  return lines;
}

// Draws lines of text centred in a box of the image, shrunk to fit.
void drawLinesInBox(cairo_t* cr, const std::vector<Image>& lines, double x, double y, double w, double h,
                    double gap) {
  double tw = 0, th = 0;
  for (const auto& l : lines) {
    tw = std::max(tw, double(l.width()));
    th += l.height();
  }
  th += gap * (lines.size() - 1);
  const double s = std::min({1.0, w / tw, h / th});
  double cy = y + (h - th * s) / 2;
  for (const auto& l : lines) {
    cairo_save(cr);
    cairo_translate(cr, x + (w - l.width() * s) / 2, cy);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, l.surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cy += (l.height() + gap) * s;
  }
}

struct BannerText {
  const char* code;
  const char* line1;
  const char* line2;
};

// The promotion banner's words, one pair of lines per language the game can choose.
const BannerText bannerTexts[] = {
    {"en", "Try our new", "coloring book!"},
    {"es", "¡Prueba nuestro", "libro para colorear!"},
    {"fr", "Essaie notre", "livre de coloriage !"},
    {"it", "Prova il nostro", "libro da colorare!"},
    {"ru", "Попробуй нашу", "новую раскраску!"},
    {"ja", "あたらしい", "ぬりえ、あそんでね！"},
    {"ko", "새로운 색칠놀이를", "해 보세요!"},
    {"zh-Hant", "試試我們的", "新著色本！"},
    {"zh-Hans", "试试我们的", "新涂色本！"},
    {"de", "Probier unser", "neues Malbuch!"},
    {"sv", "Prova vår nya", "målarbok!"},
    {"nb", "Prøv vår nye", "malebok!"},
    {"fi", "Kokeile uutta", "värityskirjaa!"},
    {"da", "Prøv vores nye", "malebog!"},
    {"pt", "Experimente nosso", "livro de colorir!"},
    {"ar", "جرّب كتاب", "التلوين الجديد!"},
    {"nl", "Probeer ons", "nieuwe kleurboek!"},
};

// The print font covers Latin only; other scripts take the face the game draws them in.
TextStyle printStyle(const std::string& code, int size) {
  TextStyle s;
  s.size = size;
  s.family = "Comic Neue";
  s.lang = code;
  if (code == "ru") s.family = "PT Sans";
  if (code == "ja") s.family = "Noto Sans CJK JP";
  if (code == "ko") s.family = "Noto Sans CJK KR";
  if (code == "zh-Hant") {
    s.family = "Noto Sans CJK TC";
    s.lang = "zh-tw";
  }
  if (code == "zh-Hans") {
    s.family = "Noto Sans CJK SC";
    s.lang = "zh-cn";
  }
  if (code == "ar") {
    s.family = "Noto Naskh Arabic UI";
    s.rightToLeft = true;
  }
  return s;
}

void makeText(Context& c) {
  for (const auto& b : bannerTexts) {
    for (int f : tiers) {
      // Light letters: the banner tints them black.
      TextStyle style = printStyle(b.code, 34 * f);
      style.rgb = 0xfff6d5;
      std::vector<Image> lines;
      lines.push_back(renderText(b.line1, style));
      lines.push_back(renderText(b.line2, style));
      Image image(365 * f, 163 * f);
      cairo_t* cr = image.context();
      // The part of the banner left of its picture and right of its close button.
      drawLinesInBox(cr, lines, 38.0 * f, 50.0 * f, 160.0 * f, 78.0 * f, 2.0 * f);
      cairo_destroy(cr);
      save(image, c.out + "/" + tierName(std::string("ad1-") + b.code + ".png", f));
    }
  }
  for (int f : tiers) {
    TextStyle style;
    style.family = "Quicksand";
    style.size = 26 * f;
    Image image(112 * f, 28 * f);
    cairo_t* cr = image.context();
    drawLinesInBox(cr, single(renderText("Parents", style)), 2.0 * f, 0, 108.0 * f, 28.0 * f, 0);
    cairo_destroy(cr);
    save(image, c.out + "/" + tierName("parents-button-en.png", f));
  }
  for (int f : tiers) {
    TextStyle style;
    style.family = "Quicksand";
    style.size = 34 * f;
    Image image(355 * f, 58 * f);
    cairo_t* cr = image.context();
    drawLinesInBox(cr, single(renderText("Please Rate this App", style)), 40.0 * f, 4.0 * f, 275.0 * f,
                   50.0 * f, 0);
    // A gold star at each end.
    cairo_scale(cr, f, f);
    for (double cx : {20.0, 335.0}) {
      cairo_new_path(cr);
      for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? 6.5 : 15.0, a = -M_PI / 2 + k * M_PI / 5;
        cairo_line_to(cr, cx + r * std::cos(a), 30 + r * std::sin(a));
      }
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 1, 0.8, 0.2);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 2.5);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_source_rgb(cr, 0.42, 0.25, 0.05);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    save(image, c.out + "/" + tierName("ratebutton.png", f));
  }
  // The title lettering: each letter bobs and tilts a little, like a child's sticker word.
  for (int f : tiers) {
    TextStyle style;
    style.family = "Comic Neue";
    style.size = 84 * f;
    style.rgb = 0xffd23f;
    style.outline = 5 * f;
    style.outlineRgb = 0x2a1650;
    const std::string word = "Velmora";
    std::vector<Image> letters;
    double total = 0;
    for (char ch : word) {
      letters.push_back(renderText(std::string(1, ch), style));
      total += letters.back().width() - 7.0 * f;
    }
    Image image(439 * f, 92 * f);
    cairo_t* cr = image.context();
    const double s = std::min(1.0, (430.0 * f) / total);
    double x = (439.0 * f - total * s) / 2;
    for (size_t i = 0; i < letters.size(); ++i) {
      const Image& l = letters[i];
      const double tilt = (i % 2 ? 5 : -5) * M_PI / 180, bob = (i % 2 ? 3 : -3) * f;
      cairo_save(cr);
      cairo_translate(cr, x + l.width() * s / 2, 46.0 * f + bob);
      cairo_rotate(cr, tilt);
      cairo_scale(cr, s * 0.98, s * 0.98);
      // A soft drop shadow under each letter lifts the word off the sky.
      cairo_set_source_surface(cr, l.surface(), -l.width() / 2.0 + 1.5 * f, -l.height() / 2.0 + 3.0 * f);
      cairo_paint_with_alpha(cr, 0.45);
      cairo_set_source_surface(cr, l.surface(), -l.width() / 2.0, -l.height() / 2.0);
      cairo_paint(cr);
      cairo_restore(cr);
      x += (l.width() - 7.0 * f) * s;
    }
    cairo_destroy(cr);
    save(image, c.out + "/" + tierName("spacesprites/titletext.png", f));
  }
}

// A screen put together as the game places its parts (content units; the screen image's
// corner is at (-106.5, -20)), with the 480 x 320 content area outlined.
Image mockScreen(Context& c, const std::string& which) {
  struct Placement {
    std::string name;
    std::array<double, 4> where;  // centre x, centre y, drawn width, drawn height
  };
  std::vector<Placement> parts;
  if (which == "splash")
    parts = {{"splashscreen.jpg", {240, 160, 693, 360}},
             {"splasheyes.png", {65, 69, 41, 14}},
             {"splashmouth.png", {64, 91, 43, 20}}};
  else if (which == "board")
    parts = {
        {"back.jpg", {94 + 387 / 2.0, 161, 387, 322}},    {"puzzle1.jpg", {288, 160, 385, 320}},
        {"12outline.png", {290, 160, 388, 320}},          {"puzzleback2.png", {240, 160, 693, 360}},
        {"randomize.png", {43, 306, 36 * 0.8, 33 * 0.8}}, {"backbutton.png", {443, 295, 63 * 0.7, 63 * 0.7}}};
  else if (which == "title")
    parts = {{"titlepage.jpg", {240, 160, 693, 360}},
             {"spacesprites/titletext.png", {243, 46, 439, 92}},
             {"puz1.jpg", {100, 161, 182, 138}},
             {"puz2.jpg", {300, 161, 182, 138}},
             {"puz3.jpg", {500, 161, 182, 138}},
             {"plain-banner.png", {198, 275, 270, 75 * 1.1}},
             {"ad1pic.jpg", {253, 275, 85, 72}},
             {"ad1-en.png", {195, 269, 365 * 0.75, 163 * 0.75}},
             {"cancelbutton.png", {74, 242, 37 * 0.6, 37 * 0.6}},
             {"parentscircle.png", {407, 278, 155 * 1.1, 77 * 1.1}},
             {"parents-button-en.png", {407, 278, 112 * 0.9, 28 * 0.9}},
             {"settingsbutton.png", {35, 270, 57 * 0.7, 58 * 0.7}}};
  else
    throw std::runtime_error("no screen " + which);
  Image screen(693, 360);
  cairo_t* cr = screen.context();
  cairo_translate(cr, 106.5, 20);
  for (const auto& [name, where] : parts) {
    const std::string path = c.out + "/" + name;
    if (!std::filesystem::exists(path)) continue;
    Image part = load(path);
    cairo_save(cr);
    cairo_translate(cr, where[0] - where[2] / 2, where[1] - where[3] / 2);
    cairo_scale(cr, where[2] / part.width(), where[3] / part.height());
    cairo_set_source_surface(cr, part.surface(), 0, 0);
    if (name.rfind("ad1-", 0) == 0) {
      // The banner tints its text black.
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_mask_surface(cr, part.surface(), 0, 0);
    } else {
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
  cairo_set_source_rgb(cr, 1, 0.3, 0.3);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0, 0, 480, 320);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return screen;
}

// A review page of the plain files: every image on a checkerboard, so transparency shows.
void makeContact(Context& c, const std::string& target) {
  std::vector<std::string> names;
  for (int n = 1; n <= puzzles::puzzleCount; ++n) names.push_back("puzzle" + std::to_string(n) + ".jpg");
  for (const auto* m : spacesprites::all()) names.push_back(m->image);
  for (const auto& e : c.manifest) names.push_back(e.output);
  for (int n = 1; n <= puzzles::puzzleCount; ++n) names.push_back("puz" + std::to_string(n) + ".jpg");
  names.push_back("puz2set.jpg");
  names.push_back("blankpuz.jpg");
  names.push_back("spacesprites/titletext.png");
  names.push_back("parents-button-en.png");
  names.push_back("ratebutton.png");
  for (const auto& b : bannerTexts) names.push_back(std::string("ad1-") + b.code + ".png");

  const int width = 2400, pad = 10, label = 16;
  struct Placed {
    Image image;
    std::string name;
    int x, y;
  };
  std::vector<Placed> placed;
  int x = pad, y = pad, rowHeight = 0;
  auto add = [&](Image image, const std::string& name) {
    if (x + image.width() + pad > width && x > pad) {
      x = pad;
      y += rowHeight + label + pad;
      rowHeight = 0;
    }
    placed.push_back({std::move(image), name, x, y});
    x += placed.back().image.width() + pad;
    rowHeight = std::max(rowHeight, placed.back().image.height());
  };
  for (const char* screen : {"splash", "board", "title"})
    add(mockScreen(c, screen), std::string("(") + screen + ")");
  for (const auto& name : names) {
    const std::string path = c.out + "/" + name;
    if (!std::filesystem::exists(path)) continue;
    add(load(path), name);
  }
  const int height = y + rowHeight + label + pad;
  Image sheet(width, height);
  cairo_t* cr = sheet.context();
  cairo_set_source_rgb(cr, 0.32, 0.32, 0.36);
  cairo_paint(cr);
  TextStyle small;
  small.family = "DejaVu Sans";
  small.bold = false;
  small.size = 11;
  small.rgb = 0xffffff;
  for (const auto& p : placed) {
    cairo_save(cr);
    cairo_rectangle(cr, p.x, p.y, p.image.width(), p.image.height());
    cairo_clip(cr);
    for (int cy = 0; cy < p.image.height(); cy += 8)
      for (int cx = 0; cx < p.image.width(); cx += 8) {
        const double v = ((cx + cy) / 8) % 2 ? 0.55 : 0.45;
        cairo_set_source_rgb(cr, v, v, v);
        cairo_rectangle(cr, p.x + cx, p.y + cy, 8, 8);
        cairo_fill(cr);
      }
    cairo_set_source_surface(cr, p.image.surface(), p.x, p.y);
    cairo_paint(cr);
    cairo_restore(cr);
    Image tag = renderText(p.name, small);
    cairo_set_source_surface(cr, tag.surface(), p.x, p.y + p.image.height() + 1);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  save(sheet, target);
}

// Chosen assets side by side at full size, for a closer look than the contact sheet gives.
void makePreview(Context& c, const std::string& target, const std::vector<std::string>& names) {
  std::vector<Image> images;
  int width = 0, height = 0;
  for (const auto& name : names) {
    images.push_back(name.front() == '(' ? mockScreen(c, name.substr(1, name.size() - 2))
                                         : load(c.out + "/" + name));
    width += images.back().width() + 4;
    height = std::max(height, images.back().height());
  }
  Image sheet(std::max(1, width), std::max(1, height));
  cairo_t* cr = sheet.context();
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
  cairo_paint(cr);
  int x = 0;
  for (const auto& image : images) {
    cairo_set_source_surface(cr, image.surface(), x, 0);
    cairo_paint(cr);
    x += image.width() + 4;
  }
  cairo_destroy(cr);
  save(sheet, target);
}

// For every picture, the share of dark pixels and, for every cut, its piece with the most plain
// sky and how many pieces have more than `skyLimit` of it (see figures.h); measured at 2x, the
// tier most pieces are cut from.
void printFigures(Context& c) {
  constexpr int factor = 2;
  constexpr double skyLimit = 0.85;
  std::printf("picture    dark   plain sky: worst piece of each cut, and how many pieces over %.0f %%\n",
              skyLimit * 100);
  std::printf("                 ");
  for (int count : pieces::counts) std::printf("%-20d", count);
  std::printf("\n");
  std::map<int, long> overAll;
  for (int n = 1; n <= puzzles::puzzleCount; ++n) {
    const auto& decor = puzzles::record(n);
    const Image picture = composePicture(c.svgs, c.manifest, decor, factor);
    const auto plain = plainSky(picture, composeSky(c.svgs, c.manifest, decor, factor), factor);
    std::printf("%-9s %5.1f %%   ", decor.pictureName.c_str(), 100 * darkShare(picture));
    for (int count : pieces::counts) {
      const auto shares = plainSkyOfPieces(plain, factor, count);
      const auto worst = std::max_element(shares.begin(), shares.end());
      const auto over = std::count_if(shares.begin(), shares.end(), [](double s) { return s > skyLimit; });
      overAll[count] += over;
      char cell[64];
      std::snprintf(cell, sizeof cell, "%3.0f %% #%-2d (%ld)", 100 * *worst,
                    static_cast<int>(worst - shares.begin()) + 1, static_cast<long>(over));
      std::printf("%-20s", cell);
    }
    std::printf("\n");
  }
  std::printf("pieces over %.0f %% in all pictures:", skyLimit * 100);
  for (int count : pieces::counts)
    std::printf("  %ld of %d at %d", overAll[count], count * puzzles::puzzleCount, count);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <art folder> <asset folder> <command> [argument]\n", argv[0]);
    return 2;
  }
  Context c{argv[1], argv[2], {}, SvgCache(argv[1])};
  const std::string command = argv[3];
  const std::string argument = argc > 4 ? argv[4] : "";
  try {
    c.manifest = readManifest(c.art + "/images.txt");
    if (command == "images")
      makeImages(c, argument);
    else if (command == "sheet")
      makeSheet(c, argument);
    else if (command == "picture")
      makePicture(c, std::stoi(argument));
    else if (command == "tiles")
      makeTiles(c);
    else if (command == "text")
      makeText(c);
    else if (command == "contact")
      makeContact(c, argument);
    else if (command == "figures")
      printFigures(c);
    else if (command == "preview")
      makePreview(c, argument, std::vector<std::string>(argv + 5, argv + argc));
    else
      throw std::runtime_error("unknown command " + command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora_artgen %s %s: %s\n", command.c_str(), argument.c_str(), e.what());
    if (TTF_WasInit()) TTF_Quit();
    return 1;
  }
  if (TTF_WasInit()) TTF_Quit();
  return 0;
}
