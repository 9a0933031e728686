// Destination presets: the built-in table, files that read well and files that do not (each
// error with its line and reason, the other sections kept), a user's file laid over the
// built-in one, Custom size, and sizes as the program words them.
#include "output/destination_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clips.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using F = AnimatedFormat;

DestinationPreset Preset(std::string name, std::string key, std::uint64_t bytes, int width, int height, int frames,
                         std::vector<AnimatedFormat> formats, double rate, int line) {
  return DestinationPreset{std::move(name), std::move(key), bytes, width, height, frames, std::move(formats), rate, line};
}

std::vector<std::string> Names(const std::vector<DestinationPreset>& presets) {
  std::vector<std::string> names;
  for (const DestinationPreset& p : presets) names.push_back(p.name);
  return names;
}

std::string ErrorTexts(const std::vector<PresetError>& errors) {
  std::string text;
  for (const PresetError& e : errors) text += e.Text() + "\n";
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// The built-in text is checked two ways: parsed directly under the name "built-in" it must give no
// errors, and BuiltInPresets must match the table below apart from each preset's line.
TEST(DestinationPresets, TheBuiltInFileHoldsTheFourPlaces) {
  const PresetFile file = ParsePresets(BuiltInPresetText(), "built-in");
  EXPECT_TRUE(file.errors.empty()) << ErrorTexts(file.errors);
  // A width, height or frame count of 0 means no bound, so Discord, GitHub and X set no frame
  // bound; only Slack emoji bounds all three: 128 x 128, 50 frames, 128000 bytes, rate 10.
  const std::vector<DestinationPreset> expected = {
      Preset("Discord (10 MB)", "discord", 10000000, 0, 0, 0, {F::Gif, F::WebP}, 15, 0),
      Preset("GitHub (10 MB)", "github", 10000000, 0, 0, 0, {F::Gif}, 15, 0),
      Preset("X / Twitter (15 MB)", "x", 15000000, 1280, 1080, 0, {F::Gif}, 15, 0),
      Preset("Slack emoji (128 KB)", "slack-emoji", 128000, 128, 128, 50, {F::Gif}, 10, 0),
  };
  // A copy, because each line is zeroed before the comparison.
  std::vector<DestinationPreset> builtIn = BuiltInPresets();
  ASSERT_EQ(builtIn.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each built-in preset must carry the positive line of its section; zeroing it then lets the
    // comparison ignore where the section lies in the text.
    EXPECT_GT(builtIn[i].line, 0);
    builtIn[i].line = 0;
    EXPECT_EQ(builtIn[i], expected[i]) << expected[i].name;
  }
}

// Each case is parsed and must give no errors and exactly the expected presets, in file order.
TEST(DestinationPresets, GoodFilesReadAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<DestinationPreset> expected;
  };
  const Case cases[] = {
      {"every field, spaced and commented",
       "# a comment\n; another\n\n[Forum (2 MB)]\n  key = forum  \nlimit = 2 MB\nlargest = 800 x 600\nframes = 300\n"
       "formats = webp gif\nrate = 12.5\n",
       {Preset("Forum (2 MB)", "forum", 2000000, 800, 600, 300, {F::WebP, F::Gif}, 12.5, 4)}},
      {"defaults, plain bytes, none",
       "[Plain]\nkey=plain\nlimit=123456\nformats=avif\nlargest=none\nframes=NONE\n",
       {Preset("Plain", "plain", 123456, 0, 0, 0, {F::Avif}, 15, 1)}},
      {"powers of 1024, a times sign, commas, field names in capitals",
       "[Board]\nKEY = board-2\nLimit = 7.5 MiB\nLargest = 640\xC3\x97" "480\nFormats = gif,apng, webp\n",
       {Preset("Board", "board-2", 7864320, 640, 480, 0, {F::Gif, F::Apng, F::WebP}, 15, 1)}},
      {"units without a space, KiB and GB",
       "[a]\nkey=a\nlimit=64KiB\nformats=gif\n[b]\nkey=b\nlimit=1GB\nformats=gif\nlargest=1x1\n",
       {Preset("a", "a", 65536, 0, 0, 0, {F::Gif}, 15, 1), Preset("b", "b", 1000000000, 1, 1, 0, {F::Gif}, 15, 5)}},
      {"Windows line ends and a byte-order mark",
       "\xEF\xBB\xBF[Chat]\r\nkey = chat\r\nlimit = 8 MB\r\nformats = webp\r\nrate = 0.1\r\n",
       {Preset("Chat", "chat", 8000000, 0, 0, 0, {F::WebP}, 0.1, 1)}},
      {"nothing but comments", "# nothing here\n\n", {}},
      {"no final line end", "[Last]\nkey=last\nlimit=1 B\nformats=gif\nrate=50", {Preset("Last", "last", 1, 0, 0, 0, {F::Gif}, 50, 1)}},
  };
  // SCOPED_TRACE puts the case's name on any failure inside this loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PresetFile file = ParsePresets(c.text, "mine.ini");
    EXPECT_TRUE(file.errors.empty()) << ErrorTexts(file.errors);
    EXPECT_EQ(file.presets, c.expected);
  }
}

TEST(DestinationPresets, BadFilesSayWhichLineAndWhyAndKeepTheGoodSections) {
  // Each case: a file whose first section is good; the errors expected, as "line: part of the
  // reason"; the sections kept.
  const std::string good = "[Good]\nkey = good\nlimit = 1 MB\nformats = gif\n";  // lines 1 to 4
  struct Case {
    std::string bad;  // from line 5 on
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"key = second\n", {{5, "\"key\" is given a second time"}}, {}},
      {"[Bad]\nkey = bad\nlimit = ten MB\nformats = gif\n", {{7, "limit \"ten MB\" is not a size"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 0 KB\nformats = gif\n", {{7, "is not a size"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1.5\nformats = gif\n", {{7, "is not a size"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 2 TB\nformats = gif\n", {{7, "is not a size"}}, {"Good"}},
      {"[Bad]\nkey = Bad Key\nlimit = 1 MB\nformats = gif\n", {{6, "key \"Bad Key\" is not 1 to 32 small letters"}}, {"Good"}},
      {"[Bad]\nkey = good\nlimit = 1 MB\nformats = gif\n", {{6, "key \"good\" is used a second time"}}, {"Good"}},
      {"[Good]\nkey = other\nlimit = 1 MB\nformats = gif\n", {{5, "\"Good\" is named a second time"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif png\n", {{8, "\"png\" is not a format"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif, GIF\n", {{8, "\"GIF\" is listed twice"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = , \n", {{8, "formats names none"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nlargest = 640 by 480\n", {{9, "largest \"640 by 480\" is not"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nlargest = 0 x 480\n", {{9, "is not \"WIDTH x HEIGHT\""}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nlargest = 20000x480\n", {{9, "1 to 10000 each"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nframes = -3\n", {{9, "frames \"-3\" is not a whole number"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nrate = 60\n", {{9, "rate \"60\" is not a number of images per second"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nrate = 1,5\n", {{9, "rate \"1,5\" is not"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nlimit = 2 MB\nformats = gif\n", {{8, "\"limit\" is given a second time"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\ncolour = red\n", {{9, "\"colour\" is not a field"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\njust words\n", {{9, "not a section \"[name]\" nor a field"}}, {"Good"}},
      {"[Bad]\nkey = bad\nformats = gif\n", {{5, "\"Bad\" has no limit"}}, {"Good"}},
      {"[Bad]\nlimit = 1 MB\nformats = gif\n", {{5, "\"Bad\" has no key"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\n", {{5, "\"Bad\" has no formats"}}, {"Good"}},
      {"[]\nkey = bad\nlimit = 1 MB\nformats = gif\n", {{5, "a preset's name is 1 to 100 characters"}}, {"Good"}},
      {"[Bad\x01]\nkey = bad\nlimit = 1 MB\nformats = gif\n", {{5, "none of them a control character"}}, {"Good"}},
      {"[Custom size…]\nkey = bad\nlimit = 1 MB\nformats = gif\n", {{5, "the name of the size the user types in"}}, {"Good"}},
      // A name that never closes: its fields are read, not kept; the next section is good.
      {"[Bad\nkey = bad\nlimit = 1 MB\nformats = gif\n[Next]\nkey = next\nlimit = 1 MB\nformats = webp\n",
       {{5, "a section's name ends with ']'"}}, {"Good", "Next"}},
      // What the file holds is quoted short and without control characters.
      {"[Bad]\nkey = bad\nlimit = " + std::string(60, '9') + " MB\nformats = gif\n",
       {{7, "limit \"" + std::string(40, '9') + "…\" is not a size"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\ncol\tour = red\n", {{9, "\"col?our\" is not a field"}}, {"Good"}},
      {"[Bad]\nkey = bad\nlimit = 1 MB\nformats = gif\nrate = " + std::string(39, '1') + "é\n", {{9, "rate \"" + std::string(39, '1') + "…\""}},
       {"Good"}},
      // Every error of a section is reported, and the sections after it are read on.
      {"[Bad]\nkey = bad\nlimit = lots\nformats = jpeg\n[Next]\nkey = next\nlimit = 1 MB\nformats = webp\n",
       {{7, "is not a size"}, {8, "\"jpeg\" is not a format"}}, {"Good", "Next"}},
  };
  // SCOPED_TRACE shows the bad text of the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    const PresetFile file = ParsePresets(good + c.bad, "mine.ini");
    // The counts are asserted first, because the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(file.errors.size(), c.errors.size()) << ErrorTexts(file.errors);
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(file.errors[i].line, c.errors[i].first) << file.errors[i].Text();
      // Only a fragment of each reason is matched, so a reason's wording can grow without breaking
      // these cases.
      EXPECT_NE(file.errors[i].reason.find(c.errors[i].second), std::string::npos) << file.errors[i].Text();
      // rfind with position 0 can only find the prefix at the start, so this checks that Text
      // begins with the file name, ", line N: ".
      EXPECT_EQ(file.errors[i].Text().rfind("mine.ini, line " + std::to_string(c.errors[i].first) + ": ", 0), 0u);
    }
    // The long value is quoted as 40 nines and an ellipsis. The tab shows as '?'. The value of 39
    // ones followed by é is cut before the é.
    EXPECT_EQ(Names(file.presets), c.kept);
  }
  const PresetFile loose = ParsePresets("key = loose\n" + good, "mine.ini");
  ASSERT_EQ(loose.errors.size(), 1u);
  EXPECT_EQ(loose.errors[0].Text(), "mine.ini, line 1: a field before the first section");
  EXPECT_EQ(Names(loose.presets), std::vector<std::string>{"Good"});
}

// Base A is "a" and B is "b". A user preset named A with key b would replace two different
// presets, so it is refused with an error. B under a new key replaces B where it stands, "A,
// larger" replaces A by its key, and C is appended. That gives {sameKey, sameName, added}.
TEST(DestinationPresets, AUsersPresetTakesThePlaceOfTheOneWithItsNameOrKey) {
  std::vector<DestinationPreset> base = {Preset("A", "a", 1000, 0, 0, 0, {F::Gif}, 15, 1),
                                         Preset("B", "b", 2000, 0, 0, 0, {F::Gif}, 15, 5)};
  const DestinationPreset both = Preset("A", "b", 6000, 0, 0, 0, {F::Gif}, 15, 1);
  const DestinationPreset sameName = Preset("B", "b2", 3000, 0, 0, 0, {F::WebP}, 10, 5);
  const DestinationPreset sameKey = Preset("A, larger", "a", 4000, 0, 0, 0, {F::Gif}, 15, 9);
  const DestinationPreset added = Preset("C", "c", 5000, 0, 0, 0, {F::Avif}, 15, 13);
  std::vector<PresetError> errors;
  const std::vector<DestinationPreset> merged = MergePresets(base, {both, sameName, sameKey, added}, "user.ini", errors);
  EXPECT_EQ(merged, (std::vector<DestinationPreset>{sameKey, sameName, added}));
  ASSERT_EQ(errors.size(), 1u);
  // The error cites the refused preset's own line and the file name passed to MergePresets.
  EXPECT_EQ(errors[0].Text(), "user.ini, line 1: \"A\" has the name of one preset and the key of \"B\"; a preset takes the place of one only");
}

TEST(DestinationPresets, TheUsersFileExtendsTheBuiltInOnesAndItsErrorsLeaveThemWorking) {
  // A fresh folder per run, removed at the end, so a file left from an earlier run cannot change
  // what loads.
  const std::string dir = testsupport::MakeTempDir("presets");
  const std::string user = dir + "/destinations.ini";
  const std::vector<std::string> builtIn = Names(BuiltInPresets());

  // No file of one's own: the built-in presets, nothing to report.
  PresetFile loaded = LoadDestinationPresets(user);
  // A path where nothing exists is not an error; the built-in list comes back unchanged, and so
  // does an empty path.
  EXPECT_TRUE(loaded.errors.empty()) << ErrorTexts(loaded.errors);
  EXPECT_EQ(Names(loaded.presets), builtIn);
  EXPECT_EQ(Names(LoadDestinationPresets("").presets), builtIn);

  // A new limit for Discord under its key, a place of the user's own, and a broken section.
  WriteFile(user,
            "[Discord Nitro (50 MB)]\nkey = discord\nlimit = 50 MB\nformats = webp, gif\n\n"
            "[Team wiki]\nkey = wiki\nlimit = 5 MB\nformats = gif\n\n"
            "[Broken]\nkey = broken\nlimit = a lot\nformats = gif\n");
  // The user file is read again after each rewrite; nothing from the earlier load is carried over.
  loaded = LoadDestinationPresets(user);
  ASSERT_EQ(loaded.errors.size(), 1u);
  EXPECT_EQ(loaded.errors[0].Text(), user + ", line 13: limit \"a lot\" is not a size (bytes, or a number with KB, MB, GB, KiB, MiB or GiB)");
  // Discord Nitro keeps Discord's first place because it takes the key "discord". Team wiki is
  // appended after the built-in presets, and Broken is dropped.
  EXPECT_EQ(Names(loaded.presets), (std::vector<std::string>{"Discord Nitro (50 MB)", "GitHub (10 MB)", "X / Twitter (15 MB)",
                                                             "Slack emoji (128 KB)", "Team wiki"}));
  ASSERT_NE(FindPreset(loaded.presets, "discord"), nullptr);
  EXPECT_EQ(FindPreset(loaded.presets, "discord")->maxBytes, 50000000u);

  // A file that is not text at all leaves every built-in preset as it was, and its errors
  // stop being listed after twenty.
  std::string binary;
  // Each byte lies between 1 and 251, so the text holds no NUL but is not a presets file either.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) % 251 + 1);
  WriteFile(user, "\x89PNG\r\n" + binary);
  loaded = LoadDestinationPresets(user);
  // Twenty errors are listed, then a twenty-first that only says more follow.
  ASSERT_EQ(loaded.errors.size(), 21u);
  EXPECT_EQ(loaded.errors.back().reason, "and more errors from here on");
  EXPECT_EQ(Names(loaded.presets), builtIn);

  // A folder where the file should be, and a file too large to be a presets file.
  fs::remove(user);
  // A folder at the path gives one error whose Text has no line part.
  fs::create_directory(user);
  loaded = LoadDestinationPresets(user);
  ASSERT_EQ(loaded.errors.size(), 1u);
  EXPECT_EQ(loaded.errors[0].Text(), user + ": is not a file");
  EXPECT_EQ(Names(loaded.presets), builtIn);
  fs::remove(user);
  WriteFile(user, std::string(1000001, '#'));
  loaded = LoadDestinationPresets(user);
  ASSERT_EQ(loaded.errors.size(), 1u);
  EXPECT_EQ(loaded.errors[0].line, 0);
  EXPECT_EQ(Names(loaded.presets), builtIn);
  fs::remove_all(dir);
}

// A key must match exactly, while a name matches without regard to case.
TEST(DestinationPresets, FoundByKeyOrByNameWithoutRegardToCase) {
  const std::vector<DestinationPreset> presets = BuiltInPresets();
  struct Case {
    const char* wanted;
    const char* found;  // null for none
  };
  // "Discord" is neither the key "discord" nor the full name, so it finds nothing. "slack" is only
  // part of a key, and the empty string matches nothing.
  const Case cases[] = {{"discord", "Discord (10 MB)"},          {"slack-emoji", "Slack emoji (128 KB)"},
                        {"x / twitter (15 mb)", "X / Twitter (15 MB)"}, {"x", "X / Twitter (15 MB)"},
                        {"Discord", nullptr},                    {"slack", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    const DestinationPreset* preset = FindPreset(presets, c.wanted);
    if (c.found == nullptr) {
      EXPECT_EQ(preset, nullptr) << c.wanted;
    } else {
      ASSERT_NE(preset, nullptr) << c.wanted;
      EXPECT_EQ(preset->name, c.found);
    }
  }
}

TEST(DestinationPresets, CustomSizeIsTheUsersLimitAlone) {
  const DestinationPreset custom = CustomSizePreset(2500000, {F::WebP, F::Gif}, 12);
  EXPECT_EQ(custom, Preset("Custom size…", "", 2500000, 0, 0, 0, {F::WebP, F::Gif}, 12, 0));
  // The two-argument call uses the default rate, so this throws for the zero limit alone. Rates of
  // 0 and 51 are refused as well.
  EXPECT_THROW(CustomSizePreset(0, {F::Gif}), std::invalid_argument);
  EXPECT_THROW(CustomSizePreset(1000, {}), std::invalid_argument);
  EXPECT_THROW(CustomSizePreset(1000, {F::Gif}, 0), std::invalid_argument);
  EXPECT_THROW(CustomSizePreset(1000, {F::Gif}, 51), std::invalid_argument);
}

// 999999 reads "999.9 KB" and not "1000.0 KB", and 9699999 reads "9.6 MB", because the digit is
// cut rather than rounded. A single byte is "1 byte", without the s.
TEST(DestinationPresets, SizesAreWordedInPowersOf1000RoundedDown) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},           {999, "999 bytes"},     {1000, "1.0 KB"},
      {128000, "128.0 KB"},    {999999, "999.9 KB"},    {1000000, "1.0 MB"},    {9699999, "9.6 MB"},
      {9999999, "9.9 MB"},     {10000000, "10.0 MB"},   {15000000, "15.0 MB"},  {1234567890, "1.2 GB"},
  };
  // Each printed case is paired with its byte count, so a failure shows which size was worded
  // wrongly.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace output
