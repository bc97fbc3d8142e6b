#pragma once

// The real game, headless from start-up, on one puzzle at one tier, with every random draw
// from one fixed sequence; and the frame as drawn, every pixel of the target.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/system.h"
#include "services/settings.h"
#include "tests/support/frame.h"
#include "tests/support/headless.h"
#include "tools/drive/drive.h"

namespace testing_drawing {

namespace drive = velmora::drive;

struct Visit {
  int puzzle = 1;
  int pieces = 9;
  bool dense = false;  // 1440 x 960, the 4x tier; else 960 x 640, the 2x tier
};

inline std::string visitName(const ::testing::TestParamInfo<Visit>& info) {
  const Visit& v = info.param;
  return "puzzle" + std::to_string(v.puzzle) + "_" + std::to_string(v.pieces) + "pieces" +
         (v.dense ? "4x" : "2x");
}

class GameFrames : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::random::setSource(nullptr);
    if (platform::initialized()) platform::shutdown();
  }

  // Start-up, the title, and the puzzle opened by its thumbnail.
  void open(const Visit& v, const std::filesystem::path& assets = VELMORA_ASSET_DIR) {
    startAtTitle(v, prefs_.path(), assets);
    ASSERT_TRUE(drive::openPuzzle(v.puzzle));
  }

  // Start-up of a first launch with the visit's settings, up to the title shown alone.
  void startAtTitle(const Visit& v, const std::filesystem::path& prefs,
                    const std::filesystem::path& assets = VELMORA_ASSET_DIR) {
    if (platform::initialized()) platform::shutdown();
    drive::startGame({.windowWidth = v.dense ? 1440 : 960,
                      .windowHeight = v.dense ? 960 : 640,
                      .assetDir = assets,
                      .prefsDir = prefs,
                      .audio = false});
    // After the start: starting the platform gives the random generator back its own source.
    auto engine = std::make_shared<std::mt19937>(static_cast<unsigned>(v.puzzle * 31 + v.pieces));
    platform::random::setSource([engine] { return std::generate_canonical<double, 32>(*engine); });
    // Before the title reads the settings: it writes them back when a thumbnail is tapped.
    auto box = velmora::settings::open();
    velmora::settings::storeNumberofpieces(box, v.pieces);
    box.save();
    applyAids();
    ASSERT_TRUE(drive::waitForTitle());
  }

  // Settings a test changes before the title reads them.
  virtual void applyAids() {}

  static void storeAids(bool backhelp, bool outline) {
    auto box = velmora::settings::open();
    velmora::settings::storeBackhelp(box, backhelp);
    velmora::settings::storeOutline(box, outline);
    box.save();
  }

  // The frame as drawn, with or without leaving out what nothing of shows.
  static std::vector<unsigned char> frame(bool skipping = true) {
    platform::detail::setHiddenQuadsSkipped(skipping);
    auto drawn = velmora::testing::drawnFrame();
    platform::detail::setHiddenQuadsSkipped(true);
    return std::move(drawn.rgba);
  }

  velmora::testing::ScratchDir prefs_{"drawing"};
};

}  // namespace testing_drawing
