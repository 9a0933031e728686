/*
 * Checks the option tables that serve both the command line and the windows. Within each table,
 * values, case-folded command-line names and window texts must all be unique. Format rows must sit
 * at the index equal to their value, and window texts must appear in a fixed order. Name lookup
 * must ignore case but match whole names. ConversionPlan's setters must accept every row of the
 * format, quality, filter, cycle, effect and icon-size tables while refusing values past them. The
 * lookup helpers IndexOf, RowAt, FormatRow and RowNamed are all run against the same tables, so
 * table order and lookup must agree.
 */
#include "output/choices.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "output/conversion_plan.h"

namespace output {
namespace {

// Values, command-line names and window texts of one table are each given once; command-line
// names differ also without regard to case, as the parser compares them.
template <typename Rows>
void ExpectDistinctRows(const Rows& rows, const char* table) {
  SCOPED_TRACE(table);
  // Each set collects what has been seen so far; insert's second member is false on a repeat,
  // which fails the expectation for that row.
  std::set<std::string> names;
  std::set<std::string> texts;
  std::set<int> values;
  for (const auto& row : rows) {
    EXPECT_FALSE(row.cliName.empty());
    EXPECT_FALSE(row.windowText.empty());
    // Names are lowered before insertion, so "JPG" and "jpg" count as the same name and are
    // reported as a duplicate.
    std::string lower(row.cliName);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(names.insert(lower).second) << row.cliName;
    EXPECT_TRUE(texts.insert(std::string(row.windowText)).second) << row.windowText;
    // Only enum or integral values are compared. Other value types, such as the effect table's
    // strings, drop out at compile time through if constexpr, since they cannot be cast to int.
    if constexpr (std::is_enum_v<std::decay_t<decltype(row.value)>> || std::is_integral_v<std::decay_t<decltype(row.value)>>)
      EXPECT_TRUE(values.insert(static_cast<int>(row.value)).second) << row.cliName;
  }
}

TEST(Choices, EveryTableGivesEachValueNameAndTextOnce) {
  ExpectDistinctRows(kFormatChoices, "formats");
  ExpectDistinctRows(kGifQualityChoices, "GIF qualities");
  ExpectDistinctRows(kResizeFilterChoices, "filters");
  ExpectDistinctRows(kCycleChoices, "cycles");
  ExpectDistinctRows(kBmpColorChoices, "BMP colours");
  ExpectDistinctRows(kLayeredColorChoices, "Targa and TIFF colours");
  ExpectDistinctRows(kTifCompressionChoices, "TIFF compressions");
  ExpectDistinctRows(kIcoColorChoices, "icon colours");
  ExpectDistinctRows(kIcoSizeChoices, "icon sizes");
  ExpectDistinctRows(kEffectChoices, "effects");
}

// A format's place in the window's list is the number Setup.ini keeps and the number of its
// value: formats added later are appended, so a saved number keeps meaning the same format.
TEST(Choices, AFormatsPlaceIsItsNumber) {
  // place counts rows in table order. The row's value, IndexOf, RowAt and FormatRow must all agree
  // with it.
  int place = 0;
  for (const FormatChoice& row : kFormatChoices) {
    EXPECT_EQ(static_cast<int>(row.value), place) << row.cliName;
    EXPECT_EQ(IndexOf(kFormatChoices, row.value), place);
    // RowAt and FormatRow must return the very row in the table, so addresses are compared rather
    // than contents.
    EXPECT_EQ(RowAt(kFormatChoices, place), &row);
    EXPECT_EQ(&FormatRow(row.value), &row);
    ++place;
  }
  // Both neighbours of the table, -1 and one past the last row, give nullptr. Likewise, a value
  // one past the last format has index -1.
  EXPECT_EQ(RowAt(kFormatChoices, -1), nullptr);
  EXPECT_EQ(RowAt(kFormatChoices, place), nullptr);
  EXPECT_EQ(IndexOf(kFormatChoices, static_cast<OutputFormat>(place)), -1);
}

TEST(Choices, TheListsReadAsTheWindowsShowThem) {
  struct Row {
    std::vector<std::string_view> texts;
    std::vector<std::string_view> expected;
  };
  // Collects each row's windowText in table order, so the comparison below checks order as well as
  // content.
  auto texts = [](const auto& rows) {
    std::vector<std::string_view> all;
    for (const auto& row : rows) all.push_back(row.windowText);
    return all;
  };
  // Texts are compared exactly, including the trailing space in entries such as "GrayScale ".
  const Row rows[] = {
      {texts(kFormatChoices),
       {"Animated GIF (*.gif)", "Still GIF (*.gif)", "JPEG Bitmap (*.jpg)", "Windows Bitmap (*.bmp)",
        "Targa Bitmap (*.tga)", "TIFF Bitmap (*.tif)", "PaintBrush (*.pcx)", "Portable Network Graphics (*.png)",
        "Windows Icon (*.ico)", "Animated WebP (*.webp)", "Animated PNG (*.png)", "Animated AVIF (*.avif)"}},
      {texts(kApngColorChoices),
       {"24-Bit True Color", "Windows 256 Colors", "Netscape 216 Colors", "GrayScale ", "Windows 20 Colors",
        "Windows 4 GrayScale ", "Monochrome B/W"}},
      {texts(kGifQualityChoices),
       {"Best Quality (slowest)", "Windows 256 Colors", "Netscape 216 Colors", "GrayScale ", "Windows 20 Colors",
        "Windows 4 GrayScale ", "Monochrome B/W", "High Fidelity"}},
      {texts(kResizeFilterChoices), {"Smooth", "Sharpen", "Sawtooth"}},
      {texts(kCycleChoices), {"Always cycling", "5 Times", "2 Times", "1 Times"}},
      {texts(kTifCompressionChoices), {"UNCOMPRESSED", "LZW", "JPEG", "ZIP"}},
      {texts(kEffectChoices),
       {"None", "Black/White", "GrayScale", "Emboss", "Invert", "Blur", "Sharpen", "Noise", "Brighten", "Red", "Green",
        "Blue"}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.texts, row.expected);
}

TEST(Choices, NamesAreFoundWhateverTheirCase) {
  struct Row {
    std::string_view name;
    const FormatChoice* found;
  };
  // Lookup ignores case but needs the whole name: "jp" and "jpgx" find nothing, and neither does
  // the empty name.
  const Row rows[] = {{"jpg", &kFormatChoices[2]}, {"JPG", &kFormatChoices[2]}, {"Animated-GIF", &kFormatChoices[0]},
                      {"jp", nullptr},             {"jpgx", nullptr},           {"", nullptr}};
  for (const Row& row : rows) EXPECT_EQ(RowNamed(kFormatChoices, row.name), row.found) << row.name;
  // RowNamed is dereferenced here because both names are known to exist. The effect's value keeps
  // the window's spelling, not the lowered name that was asked for.
  EXPECT_EQ(RowNamed(kEffectChoices, "black/white")->value, "Black/White");
  EXPECT_EQ(RowNamed(kIcoSizeChoices, "64")->value, 64);
}

// The plan takes exactly the values of the tables.
TEST(Choices, ThePlanTakesTheTablesValuesAndNoOthers) {
  // A 2 s clip of 64 x 48 at 25 fps. The optional from DeriveClipFacts is dereferenced directly
  // since these values are accepted.
  ConversionPlan plan(*DeriveClipFacts(2'000'000, 64, 48, 25, 1), "/clips/clip.mp4");
  for (const auto& row : kFormatChoices) EXPECT_EQ(plan.SetFormat(row.value), PlanError::None);
  for (const auto& row : kGifQualityChoices) EXPECT_EQ(plan.SetGifQuality(row.value, true), PlanError::None);
  for (const auto& row : kResizeFilterChoices) EXPECT_EQ(plan.SetFilter(row.value), PlanError::None);
  for (const auto& row : kCycleChoices) EXPECT_EQ(plan.SetCycle(row.value), PlanError::None);
  for (const auto& row : kEffectChoices) EXPECT_EQ(plan.SetEffect(std::string(row.value)), PlanError::None);
  for (const auto& row : kIcoSizeChoices) {
    // Each size is set on fresh default options, so only IcoSize differs from the defaults.
    StillImageOptions still;
    still.IcoSize = row.value;
    EXPECT_EQ(plan.SetStillOptions(still), PlanError::None);
  }
  StillImageOptions odd;
  // 48 is not among the icon sizes and must be refused even though it lies between sizes that are
  // accepted.
  odd.IcoSize = 48;
  EXPECT_EQ(plan.SetStillOptions(odd), PlanError::ChoiceOutOfRange);
  // Options are reset to defaults so only the compression differs; one past the last table entry
  // must be refused.
  odd = {};
  odd.TifCompressionKind = static_cast<TifCompression>(std::size(kTifCompressionChoices));
  EXPECT_EQ(plan.SetStillOptions(odd), PlanError::ChoiceOutOfRange);
}

}  // namespace
}  // namespace output
