/*
 * Checks that ComputeTvWall sizes a grid of equal cells with spacing around the outside as well as
 * between cells. It also checks that a TvWallCursor built from the same arguments visits each cell
 * row by row, left to right, until Full.
 */
#include "output/tv_wall.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace output {
namespace {

TEST(TvWall, TwoRowsThreeColumnsSpacingEight) {
  // Width is 3 × 160 plus four gaps of 8 = 512; height is 2 × 120 plus three gaps of 8 = 264.
  const TvWallGeometry wall = ComputeTvWall(160, 120, 2, 3, 8);
  EXPECT_EQ(wall.Width, 512);
  EXPECT_EQ(wall.Height, 264);
  EXPECT_EQ(wall.Cells, 6);

  TvWallCursor cursor(160, 120, 2, 3, 8);
  std::vector<std::pair<std::int64_t, std::int64_t>> cells;
  while (!cursor.Full()) {
    cells.emplace_back(cursor.X(), cursor.Y());
    cursor.Advance();
  }
  // Each step moves by cell plus spacing, so x = 8 + 168 × column and y = 8 + 128 × row.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{8, 8},   {176, 8},   {344, 8},
                                                                       {8, 136}, {176, 136}, {344, 136}};
  EXPECT_EQ(cells, expected);
}

TEST(TvWall, FractionalSizesRoundHalvesToEven) {
  // 10.5 * 1 + 2 * 0.5 = 11.5 -> 12; heights 2.5 * 1 + 2 * 0.5 = 3.5 -> 4.
  const TvWallGeometry wall = ComputeTvWall(10.5, 2.5, 1, 1, 0.5);
  EXPECT_EQ(wall.Width, 12);
  EXPECT_EQ(wall.Height, 4);
}

TEST(TvWall, NoSpacingPacksCellsEdgeToEdge) {
  TvWallCursor cursor(10, 5, 1, 2, 0);
  EXPECT_EQ(cursor.X(), 0);
  cursor.Advance();
  EXPECT_EQ(cursor.X(), 10);
  EXPECT_FALSE(cursor.Full());
  cursor.Advance();
  EXPECT_TRUE(cursor.Full());
}

}  // namespace
}  // namespace output
