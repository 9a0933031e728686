/*
 * Checks the fade table. For each level 0–255 and each signed difference hover − normal, the table
 * stores the low byte of floor(level*difference/256), and blend adds that byte to normal modulo
 * 256, which lands on the floored weighted value. Fixed cases pin both the stored byte and the
 * result. A sampled sweep compares blend against a floating-point reference, and BlendInPlace is
 * checked per colour byte and for doing nothing when the image sizes differ.
 */
#include "controls/blend_table.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>

namespace {

using controls::BlendInPlace;
using controls::TBlendTable;

// The fade's promise, computed independently in floating point.
int ExpectedBlend(int normal, int hover, int level) {
  // floor rounds negative steps toward minus infinity rather than toward zero, so level 1 with a
  // difference of −1 gives −1.
  return normal + static_cast<int>(std::floor(level * (hover - normal) / 256.0));
}

struct BlendCase {
  int normal;
  int hover;
  int level;
  // Stored as 0–255, the low byte of the signed step.
  int tableByte;  // what the table stores for (level, hover - normal)
  int result;
};

class BlendTableCases : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTableCases, StoresTheLowByteAndAddsWithWrapAround) {
  const BlendCase c = GetParam();
  const TBlendTable& table = TBlendTable::instance();
  // at is indexed by level and the signed difference, which may be negative; blend takes the two
  // colours as bytes.
  EXPECT_EQ(table.at(c.level, c.hover - c.normal), c.tableByte);
  EXPECT_EQ(table.blend(static_cast<std::uint8_t>(c.normal), static_cast<std::uint8_t>(c.hover), c.level), c.result);
  // Checks each case's own numbers against the reference too, so a wrong expectation in the list
  // fails rather than passing silently.
  EXPECT_EQ(c.result, ExpectedBlend(c.normal, c.hover, c.level));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BlendTableCases,
    ::testing::Values(
        BlendCase{200, 0, 0, 0, 200},        // level 0 keeps the normal look
        BlendCase{50, 150, 100, 39, 89},     // 10000 / 256 = 39.06, rounded down
        BlendCase{0, 255, 255, 254, 254},    // a full level still stops one short of the hover colour
        BlendCase{200, 0, 128, 156, 100},    // -100 is stored as byte 156: 200 + 156 wraps to 100
        BlendCase{255, 0, 255, 1, 0},        // floor(-254.004) = -255 is byte 1: 255 + 1 wraps to 0
        BlendCase{10, 9, 1, 255, 9},         // floor(-1/256) = -1, not 0: the step rounds down
        BlendCase{128, 0, 10, 251, 123},     // floor(-1280/256) = -5 exactly
        BlendCase{0, 255, 1, 0, 0}),         // a small positive step truncates to nothing
    [](const ::testing::TestParamInfo<BlendCase>& info) {
      // Each case must differ in normal, hover or level, since gtest needs unique parameter names
      // such as normal200_hover0_level128.
      const BlendCase& c = info.param;
      return "normal" + std::to_string(c.normal) + "_hover" + std::to_string(c.hover) + "_level" + std::to_string(c.level);
    });

TEST(BlendTable, EveryCellMatchesTheFloorOfTheWeightedDifference) {
  const TBlendTable& table = TBlendTable::instance();
  // Steps of 17 and 15 both reach 255 exactly, so the ends are covered: 16 levels by 18 normals by
  // 18 hovers. ASSERT stops at the first wrong cell.
  for (int level = 0; level < 256; level += 17) {
    for (int normal = 0; normal < 256; normal += 15) {
      for (int hover = 0; hover < 256; hover += 15) {
        ASSERT_EQ(table.blend(normal, hover, level), ExpectedBlend(normal, hover, level))
            << "level " << level << " normal " << normal << " hover " << hover;
      }
    }
  }
}

TEST(BlendInPlace, BlendsEveryColourByteOfEveryPixel) {
  QImage normal(3, 2, QImage::Format_RGB888);
  QImage hover(3, 2, QImage::Format_RGB888);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Red falls and blue drops to 0 while green changes differently per row, so both positive
      // and negative differences get blended.
      normal.setPixelColor(x, y, QColor(200 - x * 50, 10 + y * 100, 255));
      hover.setPixelColor(x, y, QColor(x * 60, 250 - y * 200, 0));
    }
  }
  // BlendInPlace overwrites normal, so its original colours are kept for the expected values.
  const QImage before = normal.copy();
  BlendInPlace(normal, hover, 77);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const QColor n = before.pixelColor(x, y);
      const QColor h = hover.pixelColor(x, y);
      const QColor got = normal.pixelColor(x, y);
      EXPECT_EQ(got.red(), ExpectedBlend(n.red(), h.red(), 77));
      EXPECT_EQ(got.green(), ExpectedBlend(n.green(), h.green(), 77));
      EXPECT_EQ(got.blue(), ExpectedBlend(n.blue(), h.blue(), 77));
    }
  }
}

TEST(BlendInPlace, LeavesThePictureAloneWhenTheSizesDiffer) {
  QImage normal(2, 2, QImage::Format_RGB888);
  normal.fill(QColor(10, 20, 30));
  QImage hover(3, 2, QImage::Format_RGB888);
  hover.fill(QColor(250, 250, 250));
  const QImage before = normal.copy();
  BlendInPlace(normal, hover, 200);
  // Sizes 2 x 2 and 3 x 2 differ, so normal must keep every byte.
  EXPECT_EQ(normal, before);
}

}  // namespace
