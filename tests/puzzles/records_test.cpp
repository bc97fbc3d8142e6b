// Puzzles 2 to 12, each played to its last snap in its real scene and then read back after
// chosen celebration frames: every decor part's place, turn, scale, opacity, visibility and
// frame, the bottom-to-top stack, the exhaust, and which sheet modules were loaded.
//
// The figures are worked out by hand from each record. Celebration frame N is the N-th frame
// tick after the reveal: a drift of d per frame has moved a part N x d. Timed motions start
// at the reveal, so after N frames N x 33.33 ms have passed; in-out sine eases a swing by
// (1 - cos(pi t)) / 2 at the fraction t of it:
//   saucer bob 2200 ms a swing, 5 down then 5 up: N 1 +0.00283, 33 +2.5, 36 +2.85579, 66 +5,
//     72 +4.89873, 76 +4.72209, 132 0, 300 +2.85579, 590 +4.95482, 815 +1.35443, 930 +0.10127;
//   rocket rocking, puzzle 3 (-2 in 1200 ms): N 18 69, 30 68.13397, 36 68, 72 70, 300 69.5,
//     740 68.82635; puzzles 4 and 6 (+2 in 1500 ms): N 15 +0.5, 45 +2, 100 and 1000 +0.23396,
//     300 +1.5, 604 +1.24192;
//   sparks pulse 1200 ms a half, 0 to 1 then back: N 1 0.0019, 12 0.25, 13 0.28869, 15 0.37059,
//     36 1, 45 0.85355, 66 0.06699, 72 0, 100 and 604 0.88302, 132 and 300 0.25, 304 0.41318,
//     436 0.03015, 1000 0.11698;
//   lights cycle frames 1, 2, 3 at 666.7 ms each, looping: sheet frame 1 at N 13, 15, 66, 72,
//     132, 304, 436, 604; 2 at N 36; 3 at N 45 (frame 0 means "not checked": a boundary).
// The constant random source makes every whole-number draw its top value, so no idle roll
// plays (the eyes, arms and ears rest on their first frames) and no star falls.

#include <optional>
#include <ostream>

#include "platform/render.h"
#include "puzzle/decor.h"
#include "puzzle/effects.h"
#include "puzzles/puzzles.h"
#include "tests/support/puzzle.h"
#include "tests/support/sheets.h"

namespace puzzle_test {
namespace {

struct PartFigure {
  const char* name;
  float x, y, rotation, scale;
  float alpha = 1;
  int sheetFrame = 0;  // for sprites; 0: not checked
};

// A local point of a part (unscaled, about its centre) and where it must be drawn.
struct Probe {
  const char* name;
  float localX, localY;
  float x, y;
  int drawn = -1;  // 1: the part's current frame covers the point, 0: it does not, -1: not checked
};

enum class Exhaust { none, some, unchecked };

struct Checkpoint {
  int frame;  // celebration frames since the reveal; 0 is the reveal itself
  std::vector<PartFigure> parts;
  std::vector<Probe> probes = {};
  Exhaust exhaust = Exhaust::unchecked;
  double oldestExhaustMs = -1;  // when set, no exhaust particle is older than this
};

struct RecordCase {
  int puzzle;
  std::vector<std::string> sheets;  // sheet modules loaded, in build order
  std::vector<std::string> stack;   // after the reveal, bottom to top
  bool rocket;
  std::vector<Checkpoint> checkpoints;
  std::vector<std::string> buildStack = {};  // as the build leaves it, where the Part gives it
};

// The martian saucer's three parts at one centre and scale; the eyes at rest on frame 3.
std::vector<PartFigure> martianSaucer(float x, float y, float scale) {
  return {{"martiansaucer.body", x, y, 0, scale, 1, 2},
          {"martiansaucer.eyes", x, y, 0, scale, 1, 3},
          {"martiansaucer.ship", x, y, 0, scale, 1, 1}};
}

// The flying saucer: lights 20 and sparks 110 above the ship, both offsets times the scale.
std::vector<PartFigure> flyingSaucer(float x, float shipY, float scale, float sparksAlpha, int lightsFrame) {
  return {{"flyingsaucer.ship", x, shipY, 0, scale, 1, 4},
          {"flyingsaucer.lights", x, shipY - 20 * scale, 0, scale, 1, lightsFrame},
          {"flyingsaucer.sparks", x, shipY - 110 * scale, 0, scale, sparksAlpha, 0}};
}

// The martian's four parts at rest: arms frame 1, ears 6, body 11, eyes 10.
std::vector<PartFigure> martian(float x, float y, float scale) {
  return {{"martian.arms", x, y, 0, scale, 1, 1},
          {"martian.ears", x, y, 0, scale, 1, 6},
          {"martian.body", x, y, 0, scale, 1, 11},
          {"martian.eyes", x, y, 0, scale, 1, 10}};
}

// The alien's six parts; the wheels' centres are written out by the cases, turned `wheels`.
std::vector<PartFigure> alien(float x, float y, float scale, float w1, float w2, float w3, float wheelY,
                              float wheels) {
  return {{"alien.arms", x, y, 0, scale, 1, 1},        {"alien.wheel1", w1, wheelY, wheels, scale},
          {"alien.wheel2", w2, wheelY, wheels, scale}, {"alien.wheel3", w3, wheelY, wheels, scale},
          {"alien.body", x, y, 0, scale, 1, 7},        {"alien.eyes", x, y, 0, scale, 1, 6}};
}

std::vector<PartFigure> join(std::initializer_list<std::vector<PartFigure>> lists) {
  std::vector<PartFigure> out;
  for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
  return out;
}

const std::vector<std::string> saucerStack = {"martiansaucer.body", "martiansaucer.eyes",
                                              "martiansaucer.ship"};
const std::vector<std::string> flyingStack = {"flyingsaucer.ship", "flyingsaucer.lights",
                                              "flyingsaucer.sparks"};
const std::vector<std::string> martianStack = {"martian.arms", "martian.ears", "martian.body",
                                               "martian.eyes"};
const std::vector<std::string> alienStack = {"alien.arms",   "alien.wheel1", "alien.wheel2",
                                             "alien.wheel3", "alien.body",   "alien.eyes"};

std::vector<std::string> stackOf(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> out;
  for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
  return out;
}

std::vector<RecordCase> cases() {
  return {
      // Puzzle 2: martian saucer (290.5, 153.5) scale 1, dx +0.1; comet (650, 60) scale
      // -0.95, dx -0.2. No rocket: the exhaust group stays lowest, under the backdrop.
      {2,
       {"spacesprites.martiansaucer"},
       stackOf({{"exhaust", "backdrop", "comet"}, saucerStack}),
       false,
       {
           // Turned half a turn at 0.95: the comet's head (its local right end, x +163)
           // is drawn on the left at 650 - 154.85 = 495.15, its tail end at 804.85; its
           // top edge 60 - 57 x 0.95 = 5.85.
           {0,
            join({martianSaucer(290.5f, 153.5f, 1), {{"comet", 650, 60, 0, -0.95f}}}),
            {{"comet", 163, 57, 495.15f, 5.85f},
             {"comet", -163, 0, 804.85f, 60},
             // The ship's frame, 269 x 227 at (54, 42) on the 385 x 320 canvas, spans
             // 152..421 and 35.5..262.5.
             {"martiansaucer.ship", -138.5f, -118, 152, 35.5f},
             {"martiansaucer.ship", 130.5f, 109, 421, 262.5f}}},
           // Bob's low point: 290.5 + 6.6, 153.5 + 5; comet 650 - 13.2.
           {66, join({martianSaucer(297.1f, 158.5f, 1), {{"comet", 636.8f, 60, 0, -0.95f}}})},
           // The comet's left edge passes x 480 on frame 76: 634.8 - 154.85 = 479.95.
           {76,
            join({martianSaucer(298.1f, 158.22209f, 1), {{"comet", 634.8f, 60, 0, -0.95f}}}),
            {{"comet", 163, 0, 479.95f, 60}}},
           // After 590 frames the ship's right edge (130.5 right of its centre) is at 480.
           {590,
            join({martianSaucer(349.5f, 158.45482f, 1), {{"comet", 532, 60, 0, -0.95f}}}),
            {{"martiansaucer.ship", 130.5f, 0, 480, 158.45482f}},
            Exhaust::none},
       }},

      // Puzzle 3: red rocket (173, 74) scale 0.37 turned 70, drift (+0.2, -0.1), rocking -2
      // in 1200 ms; exhaust at (173 - 30, 74 + 30 x 0.37) = (143, 85.1), angle 250, scale
      // 0.37; martian (200, 236) still; alien body (385, 185) at 0.87, wheels at the body
      // plus (-51, 86), (-2, 86), (45, 86) x 0.87: x 340.63, 383.26, 424.15, y 259.82; the
      // alien slides 0.25 left and its wheels turn -1 a frame.
      {3,
       {"spacesprites.martian", "spacesprites.alien"},
       stackOf({{"backdrop", "exhaust", "redrocket"}, alienStack, martianStack}),
       true,
       {
           {0, join({{{"redrocket", 173, 74, 70, 0.37f}, {"E6", 143, 85.1f, 250, 0.37f}},
                     alien(385, 185, 0.87f, 340.63f, 383.26f, 424.15f, 259.82f, 0),
                     martian(200, 236, 1)})},
           // Halfway through the first swing: 69.
           {18, join({{{"redrocket", 176.6f, 72.2f, 69, 0.37f}, {"E6", 146.6f, 83.3f, 250, 0.37f}},
                      alien(380.5f, 185, 0.87f, 336.13f, 378.76f, 419.65f, 259.82f, -18),
                      martian(200, 236, 1)})},
           // 1 s: (179, 71) and (149, 82.1); the swing at 5/6: 70 - 2 x 0.93301.
           {30,
            join({{{"redrocket", 179, 71, 68.13397f, 0.37f}, {"E6", 149, 82.1f, 250, 0.37f}},
                  alien(377.5f, 185, 0.87f, 333.13f, 375.76f, 416.65f, 259.82f, -30),
                  martian(200, 236, 1)}),
            {},
            Exhaust::some},
           {36, join({{{"redrocket", 180.2f, 70.4f, 68, 0.37f}, {"E6", 150.2f, 81.5f, 250, 0.37f}},
                      alien(376, 185, 0.87f, 331.63f, 374.26f, 415.15f, 259.82f, -36),
                      martian(200, 236, 1)})},
           {72, join({{{"redrocket", 187.4f, 66.8f, 70, 0.37f}, {"E6", 157.4f, 77.9f, 250, 0.37f}},
                      alien(367, 185, 0.87f, 322.63f, 365.26f, 406.15f, 259.82f, -72),
                      martian(200, 236, 1)})},
           // 10 s: (233, 44) and (203, 55.1); 10000 ms is 400 ms into a first swing: 69.5.
           {300, join({{{"redrocket", 233, 44, 69.5f, 0.37f}, {"E6", 203, 55.1f, 250, 0.37f}},
                       alien(310, 185, 0.87f, 265.63f, 308.26f, 349.15f, 259.82f, -300),
                       martian(200, 236, 1)})},
           // The rocket's centre reaches the top edge at (321, 0); the alien's body reaches
           // the martian's x, 200. 24667 ms is 667 ms into a first swing: 68.82635.
           {740,
            join({{{"redrocket", 321, 0, 68.82635f, 0.37f}, {"E6", 291, 11.1f, 250, 0.37f}},
                  alien(200, 185, 0.87f, 155.63f, 198.26f, 239.15f, 259.82f, -740),
                  martian(200, 236, 1)}),
            {},
            Exhaust::some},
       }},

      // Puzzle 4: flying saucer (176, 255) scale 0.5, dx +0.1 (lights at 245, sparks at
      // 200); orange rocket (390, 173) scale 0.56 turned 270, dx -0.25, rocking +2 in 1500
      // ms; exhaust (390 + 35, 173 + 0 x 0.56) = (425, 173), angle 90, scale 0.56.
      {4,
       {"spacesprites.flyingsaucer"},
       stackOf({{"backdrop"}, flyingStack, {"exhaust", "orangerocket"}}),
       true,
       {
           // Turned 270 the nose (local (0, -160)) points left: 390 - 160 x 0.56 = 300.4.
           {0,
            join({flyingSaucer(176, 255, 0.5f, 0, 1),
                  {{"orangerocket", 390, 173, 270, 0.56f}, {"E6", 425, 173, 90, 0.56f}}}),
            {{"orangerocket", 0, -160, 300.4f, 173}}},
           // 500 ms: a third of the first swing, eased 0.25: 270.5.
           {15, join({flyingSaucer(177.5f, 255, 0.5f, 0.37059f, 1),
                      {{"orangerocket", 386.25f, 173, 270.5f, 0.56f}, {"E6", 421.25f, 173, 90, 0.56f}}})},
           {45,
            join({flyingSaucer(180.5f, 255, 0.5f, 0.85355f, 3),
                  {{"orangerocket", 378.75f, 173, 272, 0.56f}, {"E6", 413.75f, 173, 90, 0.56f}}}),
            {},
            Exhaust::some},
           // 10 s: rocket (315, 173), exhaust (350, 173), ship (206, 255); 10000 ms is 1000
           // ms into a first swing: 271.5.
           {300, join({flyingSaucer(206, 255, 0.5f, 0.25f, 0),
                       {{"orangerocket", 315, 173, 271.5f, 0.56f}, {"E6", 350, 173, 90, 0.56f}}})},
           // (140, 173), (175, 173), (276, 255); 33333 ms is 333 ms into a first swing.
           {1000, join({flyingSaucer(276, 255, 0.5f, 0.11698f, 0),
                        {{"orangerocket", 140, 173, 270.23396f, 0.56f}, {"E6", 175, 173, 90, 0.56f}}})},
       }},

      // Puzzle 5: martian saucer (407, 64.5) scale 0.47, dx -0.1; red astronaut (135, 110)
      // scale 1, drift (+0.15, +0.15, -0.15); comet (650, 260) scale -0.95, dx -0.2.
      {5,
       {"spacesprites.martiansaucer", "spacesprites.redastronaut"},
       stackOf({{"exhaust", "backdrop", "comet"}, saucerStack, {"redastronaut"}}),
       false,
       {
           // The ship at 0.47 covers 341.905..468.335 and 9.04..115.73; the astronaut's
           // frame 1 (171 x 205 at (122, 32) on its 308 x 256 canvas) has its middle 53.5
           // right of and 6.5 below the canvas centre; the comet's box starts at 495.15 and
           // 205.85.
           {0,
            join({martianSaucer(407, 64.5f, 0.47f),
                  {{"redastronaut", 135, 110, 0, 1, 1, 1}, {"comet", 650, 260, 0, -0.95f}}}),
            {{"martiansaucer.ship", -138.5f, -118, 341.905f, 9.04f},
             {"martiansaucer.ship", 130.5f, 109, 468.335f, 115.73f},
             // The figure is drawn at its middle, not 100 left of the canvas centre.
             {"redastronaut", 53.5f, 6.5f, 188.5f, 116.5f, 1},
             {"redastronaut", -100, 0, 35, 110, 0},
             {"martiansaucer.ship", 0, 0, 407, 64.5f, 1},
             {"martiansaucer.ship", -150, 0, 336.5f, 64.5f, 0},
             {"comet", 163, 57, 495.15f, 205.85f}},
            Exhaust::none},
           // Bob's low point, 5 units whatever the scale: the ship's bottom at 120.73.
           {66,
            join({martianSaucer(400.4f, 69.5f, 0.47f),
                  {{"redastronaut", 144.9f, 119.9f, -9.9f, 1, 1, 1}, {"comet", 636.8f, 260, 0, -0.95f}}}),
            {{"martiansaucer.ship", 130.5f, 109, 461.735f, 120.73f}}},
           // 10 s: the astronaut at (180, 155) turned -45 about that point, so its figure's
           // middle is at (180 + 60 cos 45, 155 - 47 sin 45) = (222.4264, 121.766).
           {300,
            join({martianSaucer(377, 67.35579f, 0.47f),
                  {{"redastronaut", 180, 155, -45, 1, 1, 1}, {"comet", 590, 260, 0, -0.95f}}}),
            {{"redastronaut", 53.5f, 6.5f, 222.4264f, 121.766f}},
            Exhaust::none},
       }},

      // Puzzle 6: flying saucer (402.5, 53.5) scale 0.5, drift (-0.1, +0.3) (lights 43.5,
      // sparks -1.5); blue rocket (161, 143) scale 0.35 turned 90, dx +0.3, rocking +2 in
      // 1500 ms; exhaust (161 - 15, 143) = (146, 143), angle 270, scale 0.35; mars (293,
      // 241.5) still. The flying saucer lies above the rocket.
      {6,
       {"spacesprites.flyingsaucer"},
       stackOf({{"backdrop", "mars", "exhaust", "bluerocket"}, flyingStack}),
       true,
       {
           {0, join({{{"mars", 293, 241.5f, 0, 1},
                      {"bluerocket", 161, 143, 90, 0.35f},
                      {"E6", 146, 143, 270, 0.35f}},
                     flyingSaucer(402.5f, 53.5f, 0.5f, 0, 1)})},
           {45,
            join({{{"mars", 293, 241.5f, 0, 1},
                   {"bluerocket", 174.5f, 143, 92, 0.35f},
                   {"E6", 159.5f, 143, 270, 0.35f}},
                  flyingSaucer(398, 67, 0.5f, 0.85355f, 3)}),
            {},
            Exhaust::some},
           // Frame 100: rocket (191, 143), emitter (176, 143), ship (392.5, 83.5), lights
           // 73.5, sparks 28.5; 3333 ms is 333 ms into a first swing: 90.23396.
           {100, join({{{"mars", 293, 241.5f, 0, 1},
                        {"bluerocket", 191, 143, 90.23396f, 0.35f},
                        {"E6", 176, 143, 270, 0.35f}},
                       flyingSaucer(392.5f, 83.5f, 0.5f, 0.88302f, 0)})},
           // The ship passes under the rocket's centre: (342.1, 234.7) against (342.2, 143);
           // 20133 ms is 633 ms into a second swing: 92 - 2 x 0.37904.
           {604, join({{{"mars", 293, 241.5f, 0, 1},
                        {"bluerocket", 342.2f, 143, 91.24192f, 0.35f},
                        {"E6", 327.2f, 143, 270, 0.35f}},
                       flyingSaucer(342.1f, 234.7f, 0.5f, 0.88302f, 1)})},
       },
       // The exhaust group first, the frame overlay over the board background, the hidden
       // backdrop, mars, the back button, the rocket, then the flying saucer.
       stackOf({{"exhaust", "frameoverlay", "backdrop", "mars", "back", "bluerocket"}, flyingStack})},

      // Puzzle 7: red rocket (207, 142) scale 1, not turned, launching; exhaust (207, 202),
      // angle 180, scale 1; alien (387, 208) scale 1, wheels at x 336, 385, 432, y 294.
      {7,
       {"spacesprites.alien"},
       stackOf({{"backdrop", "exhaust", "redrocket"}, alienStack}),
       true,
       {
           {0,
            join({{{"redrocket", 207, 142, 0, 1}, {"E6", 207, 202, 180, 1}},
                  alien(387, 208, 1, 336, 385, 432, 294, 0)}),
            {},
            Exhaust::none},
           // Shown but not lit until frame 100; still until frame 300.
           {99,
            join({{{"redrocket", 207, 142, 0, 1}, {"E6", 207, 202, 180, 1}},
                  alien(362.25f, 208, 1, 311.25f, 360.25f, 407.25f, 294, -99)}),
            {},
            Exhaust::none},
           {100, join({{{"redrocket", 207, 142, 0, 1}, {"E6", 207, 202, 180, 1}},
                       alien(362, 208, 1, 311, 360, 407, 294, -100)})},
           // Lit on frame 100: 15 frames later flame and smoke are out, none of them older
           // than the 500 ms since then.
           {115, {}, {}, Exhaust::some, 500},
           {300, join({{{"redrocket", 207, 142, 0, 1}, {"E6", 207, 202, 180, 1}},
                       alien(312, 208, 1, 261, 310, 357, 294, -300)})},
           {301, join({{{"redrocket", 207, 141, 0, 1}, {"E6", 207, 201, 180, 1}},
                       alien(311.75f, 208, 1, 260.75f, 309.75f, 356.75f, 294, -301)})},
           // The lower edge of the rocket image (160 below its centre) reaches y 0.
           {602,
            join({{{"redrocket", 207, -160, 0, 1}, {"E6", 207, -100, 180, 1}},
                  alien(236.5f, 208, 1, 185.5f, 234.5f, 281.5f, 294, -602)}),
            {{"redrocket", 0, 160, 207, 0}},
            Exhaust::some},
       }},

      // Puzzle 8: uranus (173, 71) and saturn planet (375, 263) still; comet (206, 174)
      // scale 0.75, dx +0.1; martian saucer (380.5, 85.5) scale 0.62, dx -0.1.
      {8,
       {"spacesprites.martiansaucer"},
       stackOf({{"exhaust", "backdrop", "uranus", "saturnplanet", "comet"}, saucerStack}),
       false,
       {
           // Uranus covers 104..242 and 2.5..139.5, saturn 266..484 and 205..321, the
           // comet 83.75..328.25 and 131.25..216.75, the ship 294.63.. and 12.34...
           {0,
            join(
                {{{"uranus", 173, 71, 0, 1}, {"saturnplanet", 375, 263, 0, 1}, {"comet", 206, 174, 0, 0.75f}},
                 martianSaucer(380.5f, 85.5f, 0.62f)}),
            {{"uranus", -69, -68.5f, 104, 2.5f},
             {"saturnplanet", 109, 58, 484, 321},
             {"comet", -163, -57, 83.75f, 131.25f},
             {"martiansaucer.ship", -138.5f, -118, 294.63f, 12.34f}}},
           // After 815 frames the comet's centre is at the backdrop's centre, 287.5.
           {815, join({{{"uranus", 173, 71, 0, 1},
                        {"saturnplanet", 375, 263, 0, 1},
                        {"comet", 287.5f, 174, 0, 0.75f}},
                       martianSaucer(299, 86.85443f, 0.62f)})},
           // After 930 frames the saucer's centre is there.
           {930,
            join(
                {{{"uranus", 173, 71, 0, 1}, {"saturnplanet", 375, 263, 0, 1}, {"comet", 299, 174, 0, 0.75f}},
                 martianSaucer(287.5f, 85.60127f, 0.62f)}),
            {},
            Exhaust::none},
       }},

      // Puzzle 9: martian saucer (337.5, 199.5) scale 1, dx -0.1; flying saucer (182.5,
      // 60.5) scale 0.5, dx +0.1 (lights 50.5, sparks 5.5); the martian saucer on top.
      {9,
       {"spacesprites.martiansaucer", "spacesprites.flyingsaucer"},
       stackOf({{"exhaust", "backdrop"}, flyingStack, saucerStack}),
       false,
       {
           {0, join({flyingSaucer(182.5f, 60.5f, 0.5f, 0, 1), martianSaucer(337.5f, 199.5f, 1)})},
           // First celebration frame: 337.4 and 182.6; the bob has eased 0.00283 down.
           {1, join({flyingSaucer(182.6f, 60.5f, 0.5f, 0.0019f, 1), martianSaucer(337.4f, 199.50283f, 1)})},
           // 1200 ms: the sparks fully opaque.
           {36, join({flyingSaucer(186.1f, 60.5f, 0.5f, 1, 2), martianSaucer(333.9f, 202.35579f, 1)})},
           // 2200 ms: the saucer 5 lower, at 204.5.
           {66, join({flyingSaucer(189.1f, 60.5f, 0.5f, 0.06699f, 1), martianSaucer(330.9f, 204.5f, 1)})},
           // 2400 ms: the sparks transparent again.
           {72, join({flyingSaucer(189.7f, 60.5f, 0.5f, 0, 1), martianSaucer(330.3f, 204.39873f, 1)})},
           // 4400 ms: back at 199.5.
           {132,
            join({flyingSaucer(195.7f, 60.5f, 0.5f, 0.25f, 1), martianSaucer(324.3f, 199.5f, 1)}),
            {},
            Exhaust::none},
       }},

      // Puzzle 10: blue astronaut (443, 101) by its own motion (-0.25, +0.05, +0.25); red
      // astronaut (132, 207), drift (+0.15, 0, -0.15). Both show frame 1 throughout.
      {10,
       {"spacesprites.blueastronaut", "spacesprites.redastronaut"},
       {"exhaust", "backdrop", "blueastronaut", "redastronaut"},
       false,
       {
           {0, {{"blueastronaut", 443, 101, 0, 1, 1, 1}, {"redastronaut", 132, 207, 0, 1, 1, 1}}},
           {30,
            {{"blueastronaut", 435.5f, 102.5f, 7.5f, 1, 1, 1},
             {"redastronaut", 136.5f, 207, -4.5f, 1, 1, 1}}},
           // Each figure circles its point: the blue one's middle (54 left, 6.5 below)
           // turned 75, the red one's (53.5 right, 6.5 below) turned -45.
           {300,
            {{"blueastronaut", 368, 116, 75, 1, 1, 1}, {"redastronaut", 177, 207, -45, 1, 1, 1}},
            {{"blueastronaut", -54, 6.5f, 347.7453f, 65.5223f, 1},
             {"blueastronaut", 100, 0, 393.8819f, 212.5926f, 0},
             {"redastronaut", 53.5f, 6.5f, 219.4264f, 173.766f, 1}}},
           {900, {{"blueastronaut", 218, 146, 225, 1, 1, 1}, {"redastronaut", 267, 207, -135, 1, 1, 1}}},
           // Rotations grow past 360 with no wrap.
           {1800,
            {{"blueastronaut", -7, 191, 450, 1, 1, 1}, {"redastronaut", 402, 207, -270, 1, 1, 1}},
            {},
            Exhaust::none},
       }},

      // Puzzle 11: mars (176, 76.5) still; blue astronaut (448, 53) scale 0.42 by its own
      // motion, the same steps at any scale; martian (301, 250) still.
      {11,
       {"spacesprites.blueastronaut", "spacesprites.martian"},
       stackOf({{"exhaust", "backdrop", "mars", "blueastronaut"}, martianStack}),
       false,
       {
           {0, join({{{"mars", 176, 76.5f, 0, 1}, {"blueastronaut", 448, 53, 0, 0.42f, 1, 1}},
                     martian(301, 250, 1)})},
           {30, join({{{"mars", 176, 76.5f, 0, 1}, {"blueastronaut", 440.5f, 54.5f, 7.5f, 0.42f, 1, 1}},
                      martian(301, 250, 1)})},
           // The figure's middle, 22.68 left of and 2.73 below the point at 0.42, turned 75.
           {300,
            join({{{"mars", 176, 76.5f, 0, 1}, {"blueastronaut", 373, 68, 75, 0.42f, 1, 1}},
                  martian(301, 250, 1)}),
            {{"blueastronaut", -54, 6.5f, 364.493f, 46.7994f}}},
           {900,
            join({{{"mars", 176, 76.5f, 0, 1}, {"blueastronaut", 223, 98, 225, 0.42f, 1, 1}},
                  martian(301, 250, 1)}),
            {},
            Exhaust::none},
       }},

      // Puzzle 12: earth planet (292, 175) still; comet (42, 29) scale 1, dx +0.1; flying
      // saucer (345, 194) scale 1, dx -0.1 (lights 174, sparks 84); red rocket (433, 56)
      // scale 0.33, dy -0.25, no rocking; exhaust (433, 56 + 60 x 0.33) = (433, 75.8),
      // angle 180, scale 0.33.
      {12,
       {"spacesprites.flyingsaucer"},
       stackOf({{"backdrop", "earthplanet", "comet"}, flyingStack, {"exhaust", "redrocket"}}),
       true,
       {
           {0,
            join({{{"earthplanet", 292, 175, 0, 1}, {"comet", 42, 29, 0, 1}},
                  flyingSaucer(345, 194, 1, 0, 1),
                  {{"E6", 433, 75.8f, 180, 0.33f}, {"redrocket", 433, 56, 0, 0.33f}}}),
            // The rocket covers y 3.2 to 108.8 (160 x 0.33 about 56).
            {{"redrocket", 0, -160, 433, 3.2f}, {"redrocket", 0, 160, 433, 108.8f}}},
           // The top of the rocket image passes y 0 on frame 13.
           {13,
            join({{{"earthplanet", 292, 175, 0, 1}, {"comet", 43.3f, 29, 0, 1}},
                  flyingSaucer(343.7f, 194, 1, 0.28869f, 1),
                  {{"E6", 433, 72.55f, 180, 0.33f}, {"redrocket", 433, 52.75f, 0, 0.33f}}}),
            {{"redrocket", 0, -160, 433, -0.05f}},
            Exhaust::some},
           // The exhaust emitter passes y 0 after 304 frames.
           {304,
            join({{{"earthplanet", 292, 175, 0, 1}, {"comet", 72.4f, 29, 0, 1}},
                  flyingSaucer(314.6f, 194, 1, 0.41318f, 1),
                  {{"E6", 433, -0.2f, 180, 0.33f}, {"redrocket", 433, -20, 0, 0.33f}}}),
            {},
            Exhaust::some},
           // The rocket's lower edge passes y 0 after 436 frames.
           {436,
            join({{{"earthplanet", 292, 175, 0, 1}, {"comet", 85.6f, 29, 0, 1}},
                  flyingSaucer(301.4f, 194, 1, 0.03015f, 1),
                  {{"E6", 433, -33.2f, 180, 0.33f}, {"redrocket", 433, -53, 0, 0.33f}}}),
            {{"redrocket", 0, 160, 433, -0.2f}}},
       }},
  };
}

// The size each part is drawn at before its scale: a sprite has its sheet's canvas, an
// image the size the element gives it.
struct Size {
  float width, height;
};
Size sizeOf(const std::string& name) {
  if (name.rfind("martiansaucer.", 0) == 0 || name.rfind("martian.", 0) == 0) return {385, 320};
  if (name == "flyingsaucer.ship" || name == "flyingsaucer.lights") return {385, 320};
  if (name == "flyingsaucer.sparks") return {97, 49};
  if (name == "redrocket" || name == "bluerocket" || name == "orangerocket") return {385, 320};
  if (name == "blueastronaut" || name == "redastronaut") return {308, 256};
  if (name.rfind("alien.wheel", 0) == 0) return {54, 50};
  if (name.rfind("alien.", 0) == 0) return {290, 291};
  if (name == "comet") return {326, 114};
  if (name == "earthplanet") return {275, 268};
  if (name == "mars") return {172, 163};
  if (name == "saturnplanet") return {218, 116};
  if (name == "uranus") return {138, 137};
  if (name == "backdrop") return {385, 320};
  return {0, 0};
}

// The file each part is drawn from, before its resolution suffix: a sprite's sheet image or
// an image's own file.
std::string fileOf(const std::string& name) {
  const std::string element = name.substr(0, name.find('.'));
  if (name.rfind("alien.wheel", 0) == 0) return "spacesprites/alienwheel";
  if (name == "flyingsaucer.sparks") return "spacesprites/sparks";
  return "spacesprites/" + element;
}

// The backdrop of each record.
std::string backdropOf(int puzzle) {
  switch (puzzle) {
    case 2:
    case 10: return "spacesprites/vortex";
    case 3:
    case 7:
    case 11: return "spacesprites/moonsurface";
    case 4: return "spacesprites/saturn";
    case 5: return "spacesprites/moon";
    case 9: return "spacesprites/earth";
    default: return "spacesprites/starfield";  // 6, 8, 12
  }
}

// The file of an image or of a sprite's sheet, with its resolution suffix and extension.
std::string drawnFile(const platform::DisplayObject& part) {
  if (const auto* image = dynamic_cast<const platform::Image*>(&part)) return image->file();
  if (const auto* sprite = dynamic_cast<const platform::Sprite*>(&part))
    return sprite->sheet()->texture()->file();
  return {};
}

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << "puzzle " << c.puzzle;
}

// Positions after many frames hold up to the rounding of repeated float additions.
double tolerance(int frame) {
  return 0.01 + frame * 2e-5;
}

class Records : public PuzzleSceneTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  void expectStackTop(const std::string& when, bool afterTick) {
    const auto& kids = group().children();
    ASSERT_GE(kids.size(), 2u);
    const std::string top = afterTick ? "back" : "frameoverlay", below = afterTick ? "frameoverlay" : "back";
    EXPECT_EQ(kids.back()->name, top) << when;
    EXPECT_EQ(kids[kids.size() - 2]->name, below) << when;
  }

  void expectPart(const PartFigure& f, int frame) {
    const auto part = find(f.name);
    ASSERT_NE(part, nullptr) << f.name << " at celebration frame " << frame;
    const double tol = tolerance(frame);
    const std::string at = std::string(f.name) + " at celebration frame " + std::to_string(frame);
    EXPECT_NEAR(part->x, f.x, tol) << at;
    EXPECT_NEAR(part->y, f.y, tol) << at;
    EXPECT_NEAR(part->rotation, f.rotation, tol) << at;
    EXPECT_NEAR(part->xScale, f.scale, 1e-4) << at;
    EXPECT_NEAR(part->yScale, f.scale, 1e-4) << at;
    EXPECT_NEAR(part->alpha, f.alpha, 1e-3) << at;
    EXPECT_TRUE(part->isVisible) << at;
    if (f.sheetFrame) {
      const auto sprite = std::dynamic_pointer_cast<platform::Sprite>(part);
      ASSERT_NE(sprite, nullptr) << at;
      EXPECT_EQ(sprite->sheetFrame(), f.sheetFrame) << at;
    }
  }

  void expectProbe(const Probe& p, int frame) {
    const auto part = find(p.name);
    ASSERT_NE(part, nullptr) << p.name;
    const Point drawn = part->contentTransform().apply({p.localX, p.localY});
    const std::string at = std::string(p.name) + " local (" + std::to_string(p.localX) + ", " +
                           std::to_string(p.localY) + ") at celebration frame " + std::to_string(frame);
    EXPECT_NEAR(drawn.x, p.x, tolerance(frame)) << at;
    EXPECT_NEAR(drawn.y, p.y, tolerance(frame)) << at;
    if (p.drawn >= 0) {
      EXPECT_EQ(part->containsLocal({p.localX, p.localY}), p.drawn == 1) << at;
    }
  }

  // Plays the puzzle to its end and checks the first `checkpoints` rows of its table.
  void run(const RecordCase& c, std::size_t checkpoints) {
    EXPECT_EQ(velmora::testing::sheetsLoaded(), c.sheets)
        << "only the sheet modules of switched-on elements are loaded";

    // Before the last snap nothing of the decor shows, the sparks are transparent and the
    // exhaust emits nothing.
    auto expectHidden = [&](const std::string& when) {
      for (const std::string& name : c.stack) {
        if (name == "exhaust") continue;
        const auto part = find(name);
        ASSERT_NE(part, nullptr) << name;
        if (name == "flyingsaucer.sparks") {
          EXPECT_TRUE(part->isVisible) << when;
          EXPECT_EQ(part->alpha, 0) << when;
        } else {
          EXPECT_FALSE(part->isVisible) << name << " " << when;
        }
        EXPECT_FALSE(part->hasTouchHandler()) << name;
      }
      EXPECT_EQ(platform::particles::liveParticles("E6"), 0u) << when;
      EXPECT_FALSE(platform::particles::getEmitter("E6")->isVisible) << when;
    };
    expectHidden("at build");
    EXPECT_EQ(group().child(0)->name, "exhaust") << "the exhaust group is the scene group's first element";
    if (!c.buildStack.empty()) {
      EXPECT_EQ(stack(), c.buildStack) << "at build";
    }
    completeAll(1, [&] {
      driver::stepFrames(30);
      expectHidden("before the last snap");
    });

    EXPECT_EQ(stack(), stackOf({c.stack, {"back", "frameoverlay"}})) << "at the reveal";
    if (!c.rocket) {
      EXPECT_EQ(group().child(0)->name, "exhaust")
          << "without a rocket the reveal leaves the exhaust group lowest";
    }
    // Every part drawn about its centre, at its own size.
    for (const std::string& name : c.stack) {
      if (name == "exhaust") continue;
      const auto part = find(name);
      EXPECT_EQ(part->width(), sizeOf(name).width) << name;
      EXPECT_EQ(part->height(), sizeOf(name).height) << name;
      EXPECT_EQ(part->anchorX, 0.5f) << name;
      EXPECT_EQ(part->anchorY, 0.5f) << name;
      const std::string stem = name == "backdrop" ? backdropOf(c.puzzle) : fileOf(name);
      const std::string file = drawnFile(*part);
      EXPECT_TRUE(file.rfind(stem + ".", 0) == 0 || file.rfind(stem + "@", 0) == 0)
          << name << " is drawn from " << file << ", not " << stem;
    }
    const auto backdrop = find("backdrop");
    EXPECT_EQ(backdrop->x, 287.5f);
    EXPECT_EQ(backdrop->y, 160.0f);
    EXPECT_EQ(backdrop->xScale, 1.0f);
    EXPECT_TRUE(backdrop->isVisible);
    expectStackTop("at the reveal", false);
    int at = 0;
    for (std::size_t k = 0; k < checkpoints && k < c.checkpoints.size(); ++k) {
      const Checkpoint& cp = c.checkpoints[k];
      driver::stepFrames(cp.frame - at);
      at = cp.frame;
      SCOPED_TRACE("puzzle " + std::to_string(c.puzzle) + ", celebration frame " + std::to_string(cp.frame));
      for (const PartFigure& f : cp.parts) expectPart(f, cp.frame);
      for (const Probe& p : cp.probes) expectProbe(p, cp.frame);
      if (cp.frame > 0) {
        EXPECT_EQ(stack(), stackOf({c.stack, {"frameoverlay", "back"}}));
        expectStackTop("celebration frame " + std::to_string(cp.frame), true);
      }
      for (const std::string& name : c.stack)
        EXPECT_FALSE(find(name)->hasTouchHandler()) << name << " takes no touch";
      const std::size_t live = platform::particles::liveParticles("E6");
      const Exhaust expected = c.rocket ? cp.exhaust : Exhaust::none;
      if (expected == Exhaust::none) {
        EXPECT_EQ(live, 0u) << "no exhaust particle";
      }
      if (expected == Exhaust::some) {
        EXPECT_GT(live, 0u) << "the exhaust burns";
      }
      if (cp.oldestExhaustMs >= 0) {
        for (const auto& p : platform::particles::particleStates("E6"))
          EXPECT_LE(p.ageMs, cp.oldestExhaustMs + 1e-6);
      }
      EXPECT_EQ(platform::particles::getEmitter("E6")->isVisible, c.rocket)
          << "the exhaust shows with a rocket only";
      if (c.puzzle == 7) {
        EXPECT_EQ(st().decor->celebrationFrames(), cp.frame);
      }
    }
    EXPECT_EQ(starCount(), 0) << "the constant draws make no star";
  }
};

TEST_P(Records, TheCelebrationMatchesTheRecordFrameByFrame) {
  openPuzzle(GetParam().puzzle);
  run(GetParam(), GetParam().checkpoints.size());
}

// The piece count and the resolution tier change nothing in the decor.
TEST_P(Records, TwentyFourPiecesAtTheFourTimesTierShowTheSameDecor) {
  openPuzzle(GetParam().puzzle, 0.99, 24, 1440, 960);
  ASSERT_EQ(st().tier.suffix, "@4x");
  run(GetParam(), 3);
}

// With every draw 0.65 a star falls on each frame (1..10 gives 7) and no roll comes up
// (1..40 gives 27): the stars lie over every decor part, the newest on top, and under the
// frame overlay and the back button; no decor part is raised again among them.
TEST_P(Records, TheFallingStarsLieOverTheDecorAndUnderTheFrameOverlay) {
  const RecordCase& c = GetParam();
  openPuzzle(c.puzzle, 0.65);
  completeAll();
  driver::stepFrames(30);
  ASSERT_EQ(starCount(), puzzle::maxStars);
  EXPECT_EQ(stack(), stackOf({c.stack, {"frameoverlay", "back"}}));
  std::size_t highestDecor = 0;
  for (const std::string& name : c.stack) {
    highestDecor = std::max(highestDecor, group().indexOf(find(name).get()).value());
  }
  std::size_t below = highestDecor;
  for (const auto& star : st().stars) {
    const std::size_t at = group().indexOf(star.image.get()).value();
    EXPECT_GT(at, below) << "each new star lies above the decor and the older stars";
    below = at;
  }
  EXPECT_LT(below, group().indexOf(&element("frameoverlay")).value());
}

// Leaving by the back key during the celebration stops every drift, turn and pulse at once
// and clears the exhaust; the decor stays where it was until the scene group goes.
TEST_P(Records, LeavingByTheBackKeyFreezesTheDecor) {
  const RecordCase& c = GetParam();
  openPuzzle(c.puzzle);
  completeAll();
  driver::stepFrames(40);
  velmora::switchscene = true;
  driver::stepFrames(1);
  velmora::switchscene = false;
  ASSERT_TRUE(st().left) << "the back-key poll left the scene";
  struct Pose {
    platform::DisplayObjectPtr part;
    float x, y, rotation, alpha;
  };
  std::vector<Pose> poses;
  for (const std::string& name : c.stack) {
    if (name == "exhaust" || name == "backdrop") continue;
    const auto part = find(name);
    ASSERT_NE(part, nullptr) << name;
    poses.push_back({part, part->x, part->y, part->rotation, part->alpha});
  }
  EXPECT_FALSE(platform::particles::emitterExists("E6"));
  driver::stepFrames(20);  // the cross-fade to the title is still running
  for (const Pose& p : poses) {
    EXPECT_EQ(p.part->x, p.x) << p.part->name;
    EXPECT_EQ(p.part->y, p.y) << p.part->name;
    EXPECT_EQ(p.part->rotation, p.rotation) << p.part->name;
    EXPECT_EQ(p.part->alpha, p.alpha) << p.part->name;
  }
  EXPECT_EQ(platform::particles::liveParticles("E6"), 0u);
}

// Left before the last snap, the scene has shown and started nothing of its decor.
TEST_P(Records, LeavingBeforeTheLastSnapShowsNoDecor) {
  const RecordCase& c = GetParam();
  openPuzzle(c.puzzle);
  for (int k = 0; k < 3; ++k) dragToTarget(trayPieces().front(), 1);
  ASSERT_EQ(st().placedCount, 3);
  velmora::switchscene = true;
  driver::stepFrames(1);
  velmora::switchscene = false;
  ASSERT_TRUE(st().left);
  driver::stepFrames(20);
  EXPECT_FALSE(st().celebrating);
  for (const std::string& name : c.stack) {
    if (name == "exhaust") continue;
    const auto part = find(name);
    ASSERT_NE(part, nullptr) << name;
    EXPECT_FALSE(part->isDrawn()) << name;
  }
  EXPECT_EQ(platform::particles::liveParticles("E6"), 0u);
}

// The exhaust's particle types as each rocket record sets them; a weight the record leaves
// unset is absent from the list, not 0.
struct ExhaustCase {
  int puzzle;
  float flameSize, flameStartSpeed;
  std::optional<float> flameWeight;
  float smokeSize;
  std::optional<float> smokeWeight;
};

class ExhaustTypes : public ::testing::TestWithParam<ExhaustCase> {};

TEST_P(ExhaustTypes, TheRecordSetsSizeSpeedAndWeight) {
  const ExhaustCase& c = GetParam();
  const auto flame = puzzle::flameParticles(puzzles::record(c.puzzle));
  const auto smoke = puzzle::smokeParticles(puzzles::record(c.puzzle));
  EXPECT_EQ(flame.imageWidth, c.flameSize);
  EXPECT_EQ(flame.imageHeight, c.flameSize);
  EXPECT_EQ(flame.startSpeed, c.flameStartSpeed);
  EXPECT_EQ(flame.weight, c.flameWeight);
  EXPECT_EQ(smoke.imageWidth, c.smokeSize);
  EXPECT_EQ(smoke.imageHeight, c.smokeSize);
  EXPECT_EQ(smoke.startSpeed, 50.0f);
  EXPECT_EQ(smoke.weight, c.smokeWeight);
}

INSTANTIATE_TEST_SUITE_P(Rockets, ExhaustTypes,
                         ::testing::Values(ExhaustCase{3, 150, 0, 0.0f, 100, 0.0f},
                                           ExhaustCase{4, 150, 10, std::nullopt, 100, std::nullopt},
                                           ExhaustCase{6, 150, 10, std::nullopt, 100, std::nullopt},
                                           ExhaustCase{7, 200, 0, 0.05f, 128, 0.03f},
                                           ExhaustCase{12, 200, 0, 0.05f, 128, 0.03f}),
                         [](const ::testing::TestParamInfo<ExhaustCase>& p) {
                           return "Puzzle" + std::to_string(p.param.puzzle);
                         });

INSTANTIATE_TEST_SUITE_P(Puzzles, Records, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<RecordCase>& p) {
                           return "Puzzle" + std::to_string(p.param.puzzle);
                         });

}  // namespace
}  // namespace puzzle_test
