/*
 * Tests the helpers that build output file names and the texts around them. Numbered names are
 * padded to the digits of the total, and base names and folder prefixes are taken apart. Each
 * format choice maps to an extension, and the overwrite question shortens long names. Delay texts
 * are read and written as plain decimals, cycle choices give loop counts, and names too long for
 * the folder are caught. Each test calls the helpers directly and shares no state with the others.
 */
#include "output/output_naming.h"

#include <gtest/gtest.h>

#include "output/choices.h"
#include "output/generation.h"

namespace output {
namespace {

// One numbered-name case: total is how many files the run writes, number is this file's index from
// 0, expected is the whole path.
struct NameCase {
  std::int64_t total;
  std::int64_t number;
  const char* expected;
};

class NumberedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NumberedNameTest, DigitsPaddedToTheTotal) {
  const NameCase& c = GetParam();
  EXPECT_EQ(OutputFileName("/out/", "clip", "jpg", true, c.number, c.total), c.expected);
}

// The padding width is the digit count of total itself, not of the last index: total 10 gives
// clip09 although index 9 needs one digit.
INSTANTIATE_TEST_SUITE_P(Totals, NumberedNameTest,
                         ::testing::Values(NameCase{9, 0, "/out/clip0.jpg"}, NameCase{9, 8, "/out/clip8.jpg"},
                                           NameCase{25, 0, "/out/clip00.jpg"}, NameCase{25, 24, "/out/clip24.jpg"},
                                           NameCase{100, 0, "/out/clip000.jpg"},
                                           NameCase{100, 99, "/out/clip099.jpg"},
                                           NameCase{10, 9, "/out/clip09.jpg"}));

TEST(OutputNaming, SingleFileHasNoNumber) {
  // With numbered false, number and total are ignored; an empty folder prefix leaves a bare
  // relative name.
  EXPECT_EQ(OutputFileName("/out/", "clip", "gif", false, 3, 25), "/out/clip.gif");
  EXPECT_EQ(OutputFileName("", "clip", "bmp", false, 0, 1), "clip.bmp");
}

TEST(OutputNaming, BaseNameDropsOnlyTheLastExtension) {
  // Only the part after the last full stop of the final path component is dropped, so a full stop
  // in a folder name (last case) leaves a name without one whole.
  EXPECT_EQ(OutputBaseName("/videos/holiday.2024.mp4"), "holiday.2024");
  EXPECT_EQ(OutputBaseName("/videos/noext"), "noext");
  EXPECT_EQ(OutputBaseName("clip.avi"), "clip");
  EXPECT_EQ(OutputBaseName("/a.dir/noext"), "noext");
}

TEST(OutputNaming, FolderPrefixAndFolderOf) {
  // A slash is added only when missing and an empty folder stays empty; FolderOf keeps the root
  // slash but gives an empty folder for a bare name.
  EXPECT_EQ(FolderPrefix(""), "");
  EXPECT_EQ(FolderPrefix("/out"), "/out/");
  EXPECT_EQ(FolderPrefix("/out/"), "/out/");
  EXPECT_EQ(FolderOf("/videos/clip.mp4"), "/videos");
  EXPECT_EQ(FolderOf("clip.mp4"), "");
  EXPECT_EQ(FolderOf("/clip.mp4"), "/");
}

TEST(OutputNaming, ExtensionsFollowTheFormatList) {
  // Paired by index with kFormatChoices, where two choices give gif and two give png; the size
  // check makes a new choice fail here until its extension is listed.
  const char* expected[] = {"gif", "gif", "jpg", "bmp", "tga", "tif", "pcx", "png", "ico", "webp", "png", "avif"};
  ASSERT_EQ(std::size(kFormatChoices), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(ExtensionFor(kFormatChoices[i].value), expected[i]);
}

TEST(OutputNaming, OverwriteQuestionCutsLongNamesAtFortyCharacters) {
  bool cut = true;
  // Only the file-name part is shown, then \r and the question; up to 40 characters it is kept
  // whole and cut is cleared.
  EXPECT_EQ(OverwriteQuestion("/out/clip03.jpg", &cut), "clip03.jpg\ralready exist,overwrite currently file?");
  EXPECT_FALSE(cut);
  const std::string forty(40, 'a');
  EXPECT_EQ(OverwriteQuestion("/out/" + forty, &cut), forty + "\ralready exist,overwrite currently file?");
  EXPECT_FALSE(cut);
  // At 41 characters the first 40 are kept, "..." is appended, and cut is set.
  EXPECT_EQ(OverwriteQuestion("/out/" + forty + "b.gif", &cut), forty + "...\ralready exist,overwrite currently file?");
  EXPECT_TRUE(cut);
}

TEST(OutputNaming, OverwriteQuestionCountsCharactersNotBytes) {
  // 39 ASCII letters, a two-byte letter, then more: the first 40 characters are kept whole.
  const std::string name = std::string(39, 'a') + "\xC3\xA9" + "tail.jpg";
  // The cut flag is optional here; the two-byte letter is the 40th character, so it is kept whole
  // before the "...".
  EXPECT_EQ(OverwriteQuestion(name), std::string(39, 'a') + "\xC3\xA9" + "...\ralready exist,overwrite currently file?");
  // Forty two-byte letters are exactly 40 characters: not cut.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "\xC3\xA9";
  bool cut = true;
  EXPECT_EQ(OverwriteQuestion("/out/" + forty, &cut), forty + "\ralready exist,overwrite currently file?");
  EXPECT_FALSE(cut);
}

TEST(OutputNaming, DelayTextsAreReadAsPlainDecimals) {
  // Only digits with at most one full stop are accepted; the leading digit may be missing but a
  // lone full stop is refused, as are sign, space, hex and exponent.
  EXPECT_EQ(ParseDecimal("0.25"), 0.25);
  EXPECT_EQ(ParseDecimal("2"), 2.0);
  EXPECT_EQ(ParseDecimal(".5"), 0.5);
  EXPECT_FALSE(ParseDecimal("1.2.3").has_value());
  EXPECT_FALSE(ParseDecimal("").has_value());
  EXPECT_FALSE(ParseDecimal("abc").has_value());
  EXPECT_FALSE(ParseDecimal("0x10").has_value());
  EXPECT_FALSE(ParseDecimal(" 1").has_value());
  EXPECT_FALSE(ParseDecimal("-1").has_value());
  EXPECT_FALSE(ParseDecimal("1e2").has_value());
  EXPECT_FALSE(ParseDecimal(".").has_value());
  EXPECT_EQ(FormatDecimal(0.1), "0.1");
  EXPECT_EQ(FormatDecimal(0.25), "0.25");
  EXPECT_EQ(FormatDecimal(2), "2");
  EXPECT_EQ(FormatDecimal(0), "0");
}

TEST(OutputNaming, DelayTextsAreRewrittenWithoutAnExponent) {
  // The rewritten text goes back into the delay field, which reads only digits and full
  // stops: an exponent would turn the next run's delay into the 0.1 s fallback.
  const std::pair<double, const char*> cases[] = {{0.00001, "0.00001"},
                                                  {0.0000015, "0.0000015"},
                                                  {10000000000000000.0, "10000000000000000"},
                                                  {123456.5, "123456.5"}};
  // Every written text must read back to the same double within a few units of the last place, so
  // a delay survives the round trip through the field.
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatDecimal(value), text);
    const std::optional<double> back = ParseDecimal(FormatDecimal(value));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_DOUBLE_EQ(*back, value) << text;
  }
}

TEST(OutputNaming, CycleItemsGiveTheirLoopCounts) {
  // FiveTimes gives 4 and TwoTimes gives 1, one less than the count; OneTime and AlwaysCycling
  // both give 0.
  EXPECT_EQ(LoopCountForCycle(CycleItem::AlwaysCycling), 0);
  EXPECT_EQ(LoopCountForCycle(CycleItem::FiveTimes), 4);
  EXPECT_EQ(LoopCountForCycle(CycleItem::TwoTimes), 1);
  EXPECT_EQ(LoopCountForCycle(CycleItem::OneTime), 0);
}

}  // namespace
}  // namespace output

namespace {

// A name longer than the folder takes (255 bytes on most file systems) is found before any
// picture is made; numbered names count the digits of the total.
TEST(OutputNaming, NamesLongerThanTheFolderTakesAreFound) {
  const std::string folder = output::FolderPrefix(::testing::TempDir());
  const struct {
    std::size_t baseLength;
    bool numbered;
    std::int64_t total;
    bool tooLong;
  } cases[] = {
      {249, true, 90, false},   // 249 + 2 digits + ".png" = 255
      {250, true, 90, true},    // 256
      {250, true, 9, false},    // one digit: 255
      {251, false, 90, false},  // 251 + ".png" = 255
      {252, false, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.baseLength) + (c.numbered ? " numbered" : " single"));
    const std::string base(c.baseLength, 'n');
    // An empty text means the name fits; a non-empty one is the message shown for it.
    const std::string problem = output::NameLengthProblem(folder, base, "png", c.numbered, c.total);
    EXPECT_EQ(!problem.empty(), c.tooLong) << problem;
    if (c.tooLong) {
      const std::string name = output::OutputFileName(folder, base, "png", c.numbered, 0, c.total);
      // The message names the file with index 0 and counts base bytes plus two digits for total 90
      // plus four for ".png", e.g. 250 + 2 + 4 = 256.
      EXPECT_EQ(problem, name + ": File name too long (" + std::to_string(c.baseLength + (c.numbered ? 2 : 0) + 4) +
                             " bytes; the folder takes names of at most 255)");
    }
  }
}

}  // namespace
