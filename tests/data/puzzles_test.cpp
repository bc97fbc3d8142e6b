/*
 * Checks the decoration records of the puzzles, numbered from 1. The set of switches says which
 * elements a puzzle shows, and placement and drift are maps keyed by the same elements. The rocket
 * is not stored but derived from the switches by rocketOf, and the exhaust, flame and smoke fields
 * depend on it. The tests therefore check the derivation first, then the agreement of the fields
 * within each record, then the values of single puzzles.
 */
#include "puzzles/puzzles.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using puzzles::DecorElement;
using E = DecorElement;

// Red wins over blue and blue over orange, whatever else is switched on. With orange and red both
// present the answer is red, and without a rocket it is empty.
TEST(DecorRecords, RocketOfTakesTheFirstOfRedBlueOrange) {
  const struct {
    std::set<E> switches;
    std::optional<E> rocket;
  } cases[] = {
      {{}, std::nullopt},
      {{E::comet, E::martian}, std::nullopt},
      {{E::orangerocket}, E::orangerocket},
      {{E::redrocket, E::orangerocket}, E::redrocket},
      {{E::bluerocket, E::orangerocket, E::flyingsaucer}, E::bluerocket},
      {{E::orangerocket, E::bluerocket, E::redrocket}, E::redrocket},
  };
  for (const auto& c : cases) {
    puzzles::PuzzleDecor d;
    d.decorSwitches = c.switches;
    EXPECT_EQ(puzzles::rocketOf(d), c.rocket);
  }
}

TEST(DecorRecords, EachRecordIsComplete) {
  const std::set<std::string> backdrops = {"spacesprites/earth.jpg",       "spacesprites/vortex.jpg",
                                           "spacesprites/moonsurface.jpg", "spacesprites/saturn.jpg",
                                           "spacesprites/moon.jpg",        "spacesprites/starfield.jpg"};
  for (int n = 1; n <= puzzles::puzzleCount; ++n) {
    const puzzles::PuzzleDecor& d = puzzles::record(n);
    SCOPED_TRACE(n);
    EXPECT_EQ(d.pictureName, "puzzle" + std::to_string(n));
    EXPECT_TRUE(backdrops.count(d.backdropImage)) << d.backdropImage;
    // A record shows between two and four elements, each with a placement. Drift is optional, so
    // it is checked in one direction only.
    EXPECT_GE(d.decorSwitches.size(), 2u);
    EXPECT_LE(d.decorSwitches.size(), 4u);
    for (E e : d.decorSwitches) EXPECT_TRUE(d.placement.count(e)) << puzzles::nameOf(e);
    // Nothing is placed or drifts that is not shown.
    for (const auto& [e, p] : d.placement) EXPECT_TRUE(d.decorSwitches.count(e)) << puzzles::nameOf(e);
    for (const auto& [e, p] : d.drift) EXPECT_TRUE(d.decorSwitches.count(e)) << puzzles::nameOf(e);
    const auto rocket = puzzles::rocketOf(d);
    // A rocket needs an exhaust offset, sizes for flame and smoke and a start speed. The weights,
    // the rocking and the launch may be left out with a rocket, but without one all of these must
    // be unset.
    if (rocket) {
      EXPECT_TRUE(d.exhaustOffset.has_value());
      EXPECT_TRUE(d.flameSize.has_value());
      EXPECT_TRUE(d.flameStartSpeed.has_value());
      EXPECT_TRUE(d.smokeSize.has_value());
    } else {
      EXPECT_FALSE(d.exhaustOffset || d.flameSize || d.flameStartSpeed || d.flameWeight || d.smokeSize ||
                   d.smokeWeight || d.rocketRock);
      EXPECT_FALSE(d.rocketLaunch);
    }
    // The flag orders a saucer against a rocket, so it makes sense only when the puzzle shows
    // both.
    if (d.flyingSaucerAboveRocket) {
      EXPECT_TRUE(rocket && d.decorSwitches.count(E::flyingsaucer));
    }
    for (const auto& [e, p] : d.placement) {
      // Only rockets may be placed at an angle; a rotation given to another element fails here.
      if (e != E::redrocket && e != E::bluerocket && e != E::orangerocket) {
        EXPECT_EQ(p.rotation, 0);
      }
    }
  }
}

// All twelve puzzles are listed, so switching a rocket on or off in a record means changing this
// table too.
TEST(DecorRecords, OnlyThePuzzlesWithARocketHaveOne) {
  const struct {
    int puzzle;
    std::optional<E> rocket;
  } cases[] = {{1, std::nullopt}, {2, std::nullopt},  {3, E::redrocket},  {4, E::orangerocket},
               {5, std::nullopt}, {6, E::bluerocket}, {7, E::redrocket},  {8, std::nullopt},
               {9, std::nullopt}, {10, std::nullopt}, {11, std::nullopt}, {12, E::redrocket}};
  for (const auto& c : cases) EXPECT_EQ(puzzles::rocketOf(puzzles::record(c.puzzle)), c.rocket) << c.puzzle;
}

// A weight of 0 stops gravity; an unset weight leaves the particle facility's default.
TEST(DecorRecords, ParticleWeightsKeepUnsetApartFromZero) {
  const struct {
    int puzzle;
    std::optional<float> flame, smoke;
  } cases[] = {{3, 0.0f, 0.0f},
               {4, std::nullopt, std::nullopt},
               {6, std::nullopt, std::nullopt},
               {7, 0.05f, 0.03f},
               {12, 0.05f, 0.03f}};
  for (const auto& c : cases) {
    const auto& d = puzzles::record(c.puzzle);
    // Comparing the optionals themselves keeps the two cases apart: an empty one is not equal to
    // one holding 0, as it would be if value_or(0) were used.
    EXPECT_EQ(d.flameWeight, c.flame) << c.puzzle;
    EXPECT_EQ(d.smokeWeight, c.smoke) << c.puzzle;
  }
}

TEST(DecorRecords, PuzzleOneIsTheBlueAstronautAndTheComet) {
  const auto& d = puzzles::record(1);
  EXPECT_EQ(d.decorSwitches, (std::set<E>{E::blueastronaut, E::comet}));
  EXPECT_EQ(d.placement.at(E::comet).scale, 0.54f);
  // One drift entry for two shown elements means that the astronaut stays in place while the comet
  // moves.
  EXPECT_EQ(d.drift.size(), 1u);
  EXPECT_EQ(d.drift.at(E::comet).dx, 0.1f);
  EXPECT_FALSE(d.rocketLaunch || d.flyingSaucerAboveRocket);
}

// 0 and 13 lie just outside the valid range of 1 to 12. A bad number throws rather than yielding
// some default record.
TEST(DecorRecords, UnknownPuzzleNumbersAreRefused) {
  for (int n : {0, 13, -1}) EXPECT_THROW(puzzles::record(n), std::out_of_range) << n;
}

TEST(DecorRecords, ElementNamesAreTheirIdentifiers) {
  EXPECT_STREQ(puzzles::nameOf(E::martiansaucer), "martiansaucer");
  EXPECT_STREQ(puzzles::nameOf(E::uranus), "uranus");
  std::set<std::string> names;
  // The element values run from 1 to 14 without a gap. Two elements sharing a name would shrink
  // the set below 14, so a new element needs its own name and a higher bound here.
  for (int v = 1; v <= 14; ++v) names.insert(puzzles::nameOf(static_cast<E>(v)));
  EXPECT_EQ(names.size(), 14u);
}

}  // namespace
