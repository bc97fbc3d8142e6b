/*
 * Checks the piece tables and the sheet layouts built from them. A table holds one row per piece
 * in unscaled picture units, with frame, pivot, target and mask offset. A layout is looked up by a
 * name made of count, "piece" and tier suffix, and its frames must be the table's frames times the
 * tier's factor. Rows are indexed from 0, while piece numbers start at 1.
 */
#include "pieces/pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An unknown count yields an empty table instead of an error, so callers can test for emptiness.
TEST(PieceTables, EachCountHasItsPiecesAndNoOtherCountHasAny) {
  for (int count : pieces::counts) EXPECT_EQ(pieces::table(count).size(), static_cast<std::size_t>(count));
  for (int count : {0, 8, 10, 25, -9}) EXPECT_TRUE(pieces::table(count).empty()) << count;
}

// The snap test compares a piece's pivot with its target, so target and frame must agree.
TEST(PieceTables, TargetIsBoardOffsetPlusFramePlusPivot) {
  for (int count : pieces::counts) {
    const auto& rows = pieces::table(count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const pieces::Piece& p = rows[i];
      const int number = static_cast<int>(i) + 1;
      SCOPED_TRACE(pieces::maskStem(count, number));
      EXPECT_EQ(p.targetX, pieces::boardOffset(count, number) + p.frameX + p.pivotX);
      // Only the horizontal target carries a board offset; vertically, board and picture start at
      // the same height.
      EXPECT_EQ(p.targetY, p.frameY + p.pivotY);
      EXPECT_GT(p.pivotX, 0);
      EXPECT_LT(p.pivotX, p.frameWidth);
      EXPECT_GT(p.pivotY, 0);
      EXPECT_LT(p.pivotY, p.frameHeight);
    }
  }
}

// This pins the offsets themselves, since the target test above takes them from the same function.
// For 24 pieces they range from 95 to 97, so a single constant would put some targets one unit
// off.
TEST(PieceTables, BoardOffsetsOfTwentyFourDifferByPiece) {
  const struct {
    int piece, offset;
  } cases[] = {{1, 96},  {2, 95},  {6, 96},  {7, 96},  {8, 96},  {9, 95},  {12, 96},
               {13, 96}, {14, 95}, {18, 96}, {19, 96}, {20, 95}, {23, 95}, {24, 97}};
  for (const auto& c : cases) EXPECT_EQ(pieces::boardOffset(24, c.piece), c.offset) << c.piece;
  for (int piece = 1; piece <= 20; ++piece) EXPECT_EQ(pieces::boardOffset(20, piece), 96);
  for (int count : {9, 12, 16}) EXPECT_EQ(pieces::boardOffset(count, 1), 95);
}

// Frames lie on the picture, except that the bottom row of 20 and 24 reaches 40 units below it.
TEST(PieceTables, FramesLieOnThePictureSaveTheDeepBottomRows) {
  for (int count : pieces::counts) {
    int deepest = 0;
    for (const pieces::Piece& p : pieces::table(count)) {
      EXPECT_GE(p.frameX, 0);
      EXPECT_GE(p.frameY, 0);
      EXPECT_LE(p.frameX + p.frameWidth, pieces::pictureWidth);
      deepest = std::max(deepest, p.frameY + p.frameHeight);
    }
    // Equality also proves that the bottom row reaches the edge: 320, or 320 + 40 = 360 for 20 and
    // 24 pieces.
    EXPECT_EQ(deepest, count >= 20 ? 360 : 320) << count;
  }
}

TEST(PieceLayouts, EveryTierIsTheBaseTableTimesItsFactor) {
  for (int count : pieces::counts) {
    // The unscaled tier has no suffix, so 12 pieces give "12piece", "12piece2x" and "12piece4x".
    // At 2x the sheet is 770 by 640.
    for (const auto& [suffix, factor] : {std::pair{"", 1}, {"2x", 2}, {"4x", 4}}) {
      const std::string name = std::to_string(count) + "piece" + suffix;
      SCOPED_TRACE(name);
      const pieces::Layout* layout = pieces::layout(name);
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->name, name);
      EXPECT_EQ(layout->factor, factor);
      const platform::SheetOptions& sheet = layout->getSheet();
      // getSheet must return the layout's own sheet and not a copy, hence the comparison of
      // addresses.
      EXPECT_EQ(&sheet, &layout->sheet);
      EXPECT_EQ(sheet.sheetContentWidth, 385 * factor);
      EXPECT_EQ(sheet.sheetContentHeight, 320 * factor);
      const auto& rows = pieces::table(count);
      ASSERT_EQ(sheet.frames.size(), rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const platform::SheetFrame& f = sheet.frames[i];
        EXPECT_EQ(f.x, rows[i].frameX * factor);
        EXPECT_EQ(f.y, rows[i].frameY * factor);
        EXPECT_EQ(f.width, rows[i].frameWidth * factor);
        EXPECT_EQ(f.height, rows[i].frameHeight * factor);
        EXPECT_FALSE(f.sourceX.has_value());  // untrimmed: the platform must not shift them
      }
    }
  }
}

// The whole name must match exactly: an unknown tier, an unknown count, a capital letter, a
// missing count and a trailing space are each refused with null.
TEST(PieceLayouts, UnknownNamesGiveNothing) {
  for (const char* name : {"", "9piece3x", "10piece2x", "9Piece2x", "piece2x", "24piece4x "})
    EXPECT_EQ(pieces::layout(name), nullptr) << '"' << name << '"';
}

TEST(PieceLayouts, TwelvePieceOneAtTwoX) {
  const pieces::Layout* layout = pieces::layout("12piece2x");
  ASSERT_NE(layout, nullptr);
  const pieces::Piece& p = pieces::table(12)[0];
  EXPECT_EQ(pieces::maskStem(12, 1), "12p1");
  // The pivot as a share of the frame is the same in every tier, because the factor cancels out,
  // while the mask offsets must be multiplied: -27 * 2 = -54 and -20 * 2 = -40.
  EXPECT_DOUBLE_EQ(static_cast<double>(p.pivotX) / p.frameWidth, 0.34375);
  EXPECT_DOUBLE_EQ(static_cast<double>(p.pivotY) / p.frameHeight, 0.4375);
  EXPECT_EQ(p.maskOffsetX * layout->factor, -54);
  EXPECT_EQ(p.maskOffsetY * layout->factor, -40);
}

}  // namespace
