// Captions: checks, escaping, where and when they are drawn, and how (anti-aliased, in their
// colours, right to left where the text is, the same pixels every time).
#include "overlay/caption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures.h"

namespace overlay {
namespace {

// Formats a box as "x,y widthxheight" for failure messages.
std::string Describe(const Box& b) {
  return std::to_string(b.X) + "," + std::to_string(b.Y) + " " + std::to_string(b.Width) + "x" + std::to_string(b.Height);
}

// Builds an otherwise default caption that is visible from 0 up to 10 seconds, so tests drawing at
// time 0 see it.
Caption Shown(const std::string& text, CaptionPlacement placement = CaptionPlacement::Bottom) {
  Caption caption;
  caption.Text = text;
  caption.Placement = placement;
  caption.From = 0;
  caption.To = 10 * platform::kMicrosecondsPerSecond;
  return caption;
}

// A picture whose every pixel differs from its neighbours, so an unchanged pixel is telling.
platform::Picture Busy(int width, int height, int depth = 24) {
  platform::Picture picture(width, height, depth);
  // The seed is fixed, so every call yields the same picture and before/after copies agree.
  std::uint32_t seed = 31;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // One linear congruential step per pixel; its upper three bytes become the channels, so
      // neighbouring pixels almost never match.
      seed = seed * 1664525u + 1013904223u;
      picture.setPixel(x, y, {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                              static_cast<std::uint8_t>(seed >> 8)});
    }
  return picture;
}

// The smallest box holding every pixel that differs between a and b; nullopt when none does.
std::optional<Box> ChangedBox(const platform::Picture& a, const platform::Picture& b) {
  // The bounds start inverted (left and top past the far edges, right and bottom at -1), so the
  // first differing pixel sets all four; right still at -1 means nothing changed.
  int left = a.width(), top = a.height(), right = -1, bottom = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!(a.pixel(x, y) == b.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  // Bounds are inclusive, hence the +1: differences only in columns 5 to 7 give width 3.
  return Box{left, top, right - left + 1, bottom - top + 1};
}

// Edges may touch, so a box equal to outer counts as inside.
bool Inside(const Box& inner, const Box& outer) {
  return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

// Each case alters a fresh valid caption; every rejected caption must also make the CaptionOverlay
// constructor throw, so the check happens at construction, not at the first draw.
TEST(Caption, CheckCaptionRefusesWhatCannotBeDrawn) {
  struct Case {
    const char* name;
    void (*change)(Caption&);
    CaptionError expected;
  };
  // Whitespace-only text counts as empty. Overlong, surrogate and truncated byte sequences are all
  // refused as not UTF-8. kMaxCaptionSize itself is accepted, so the size range is inclusive. A
  // NaN outline is refused, and To must be strictly after From.
  const Case cases[] = {
      {"as made", [](Caption&) {}, CaptionError::None},
      {"empty", [](Caption& c) { c.Text.clear(); }, CaptionError::EmptyText},
      {"spaces", [](Caption& c) { c.Text = " \n\t "; }, CaptionError::EmptyText},
      {"latin-1", [](Caption& c) { c.Text = "caf\xE9"; }, CaptionError::TextNotUtf8},
      {"overlong", [](Caption& c) { c.Text = "\xC0\xAF"; }, CaptionError::TextNotUtf8},
      {"surrogate", [](Caption& c) { c.Text = "\xED\xA0\x80"; }, CaptionError::TextNotUtf8},
      {"cut short", [](Caption& c) { c.Text = "ab\xE4\xB8"; }, CaptionError::TextNotUtf8},
      {"cjk", [](Caption& c) { c.Text = "\xE4\xB8\xAD\xE6\x96\x87"; }, CaptionError::None},
      {"no font", [](Caption& c) { c.Font.clear(); }, CaptionError::NoFont},
      {"size small", [](Caption& c) { c.Size = kMinCaptionSize - 1; }, CaptionError::SizeOutOfRange},
      {"size large", [](Caption& c) { c.Size = kMaxCaptionSize + 1; }, CaptionError::SizeOutOfRange},
      {"size limits", [](Caption& c) { c.Size = kMaxCaptionSize; }, CaptionError::None},
      {"outline negative", [](Caption& c) { c.Outline = -0.5; }, CaptionError::OutlineOutOfRange},
      {"outline large", [](Caption& c) { c.Outline = kMaxCaptionOutline + 1; }, CaptionError::OutlineOutOfRange},
      {"outline nan", [](Caption& c) { c.Outline = std::nan(""); }, CaptionError::OutlineOutOfRange},
      {"margin", [](Caption& c) { c.Margin = -1; }, CaptionError::MarginOutOfRange},
      {"times equal", [](Caption& c) { c.To = c.From; }, CaptionError::TimesOutOfOrder},
      {"times reversed", [](Caption& c) { c.From = c.To + 1; }, CaptionError::TimesOutOfOrder},
  };
  for (const Case& c : cases) {
    Caption caption = Shown("Hello");
    c.change(caption);
    EXPECT_EQ(CheckCaption(caption), c.expected) << c.name;
    if (c.expected != CaptionError::None) {
      EXPECT_THROW(CaptionOverlay({caption}), std::invalid_argument) << c.name;
    }
  }
}

// AssText turns both newline forms into \N and escapes braces with a backslash. It puts the joiner
// after a backslash that precedes N, n, h or a brace, so user text cannot act as markup.
TEST(Caption, AssTextShowsTheTextLiterally) {
  const std::string joiner = "\xE2\x81\xA0";
  struct Case {
    std::string text;
    std::string expected;
  };
  // A backslash before other letters or at the end stays as is; before a brace, the original
  // backslash gets the joiner and the brace its own escaping backslash.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"two\nlines", "two\\Nlines"},
      {"windows\r\nline", "windows\\Nline"},
      {"{\\b1}bold?", "\\{\\b1\\}bold?"},
      {"a\\Nb \\n \\h", "a\\" + joiner + "Nb \\" + joiner + "n \\" + joiner + "h"},
      {"back\\slash\\", "back\\slash\\"},
      {"\\{", "\\" + joiner + "\\{"},
  };
  for (const Case& c : cases) EXPECT_EQ(AssText(c.text), c.expected) << c.text;
}

// For each placement the caption is drawn on a busy picture. The changed pixels must lie inside
// the box Draw returns and sit where the placement puts them.
TEST(Caption, ChangesOnlyThePixelsOfItsBoxPlacedAsAsked) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 180;
  struct Case {
    const char* name;
    Caption caption;
  };
  // The point is off-centre on both axes, so a point caption cannot pass just by being centred.
  Caption point = Shown("Point", CaptionPlacement::Point);
  point.X = 90;
  point.Y = 60;
  Caption top = Shown("Top line", CaptionPlacement::Top);
  top.Margin = 6;
  const Case cases[] = {{"bottom", Shown("Hello, world")}, {"top", top}, {"point", point}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::Picture before = Busy(kWidth, kHeight);
    platform::Picture picture = before;
    CaptionOverlay overlay({c.caption});
    const std::optional<Box> box = overlay.Draw(picture, 0);
    ASSERT_TRUE(box.has_value());
    const std::optional<Box> changed = ChangedBox(before, picture);
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(Inside(*changed, *box)) << "changed " << Describe(*changed) << " outside " << Describe(*box);
    // Text of this size is some tens of pixels wide and about a line high.
    EXPECT_GT(changed->Width, 40);
    // The changed area must be at most one line high: the size, the outline on both sides, and two
    // pixels of slack.
    EXPECT_LE(changed->Height, c.caption.Size + 2 * static_cast<int>(c.caption.Outline) + 2);
    const double centreX = changed->X + changed->Width / 2.0;
    const double centreY = changed->Y + changed->Height / 2.0;
    const int outline = static_cast<int>(c.caption.Outline);
    switch (c.caption.Placement) {
      case CaptionPlacement::Bottom:
        EXPECT_NEAR(centreX, kWidth / 2.0, 2);
        // The lowest changed row may go past the margin only by the outline plus one pixel, and
        // must come within half a size of it.
        EXPECT_LE(changed->Y + changed->Height, kHeight - c.caption.Margin + outline + 1);
        EXPECT_GE(changed->Y + changed->Height, kHeight - c.caption.Margin - c.caption.Size / 2);
        break;
      case CaptionPlacement::Top:
        EXPECT_NEAR(centreX, kWidth / 2.0, 2);
        // Mirror of the bottom case: the top row may start above the margin by at most the outline
        // plus one pixel, and no lower than half a size below it.
        EXPECT_GE(changed->Y, c.caption.Margin - outline - 1);
        EXPECT_LE(changed->Y, c.caption.Margin + c.caption.Size / 2);
        break;
      case CaptionPlacement::Point:
        EXPECT_NEAR(centreX, c.caption.X, 2);
        // The vertical tolerance is a quarter of the size, against two pixels horizontally.
        EXPECT_NEAR(centreY, c.caption.Y, c.caption.Size / 4.0);
        break;
    }
  }
}

// From is inclusive and To exclusive: early shows at 1'000'000 and not at 2'000'000, and a
// negative time shows neither caption.
TEST(Caption, IsDrawnOnlyBetweenItsTimes) {
  Caption early = Shown("Early", CaptionPlacement::Top);
  early.From = 1'000'000;
  early.To = 2'000'000;
  Caption late = Shown("Late");
  late.From = 1'500'000;
  late.To = 3'000'000;
  CaptionOverlay overlay({early, late});
  struct Case {
    platform::Microseconds time;
    bool earlyShown;
    bool lateShown;
  };
  // The times fall just either side of each edge; from 1.5 s to 2 s both captions show at once.
  const Case cases[] = {
      {0, false, false},         {999'999, false, false},  {1'000'000, true, false}, {1'499'999, true, false},
      {1'500'000, true, true},   {1'999'999, true, true},  {2'000'000, false, true}, {2'999'999, false, true},
      {3'000'000, false, false}, {-1'000'000, false, false},
  };
  // The picture is 160 high, so row 80 splits the top caption from the bottom one.
  const platform::Picture before = testsupport::FlatPicture(240, 160, 24, {40, 60, 80});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    platform::Picture picture = before;
    const std::optional<Box> box = overlay.Draw(picture, c.time);
    EXPECT_EQ(box.has_value(), c.earlyShown || c.lateShown);
    const std::optional<Box> changed = ChangedBox(before, picture);
    ASSERT_EQ(changed.has_value(), c.earlyShown || c.lateShown);
    if (!changed) continue;
    // The early caption sits at the top half, the late one at the bottom half.
    EXPECT_EQ(changed->Y < 80, c.earlyShown);
    // The late caption, at the bottom, extends the changed box below row 80 whenever it is shown.
    EXPECT_EQ(changed->Y + changed->Height > 80, c.lateShown);
  }
}

// Pure red text with a blue outline on green: pixels exactly in one of the caption colours are
// counted as such, and any other changed pixel counts as blended.
TEST(Caption, IsAntiAliasedInItsOwnColours) {
  Caption caption = Shown("Colour");
  caption.Size = 48;
  caption.Colour = {255, 0, 0};
  caption.OutlineColour = {0, 0, 255};
  caption.Outline = 3;
  const platform::Rgb background{0, 255, 0};
  // Depth 32 here, so drawing is also checked on a picture that is not 24-bit.
  platform::Picture picture = testsupport::FlatPicture(320, 120, 32, background);
  CaptionOverlay overlay({caption});
  ASSERT_TRUE(overlay.Draw(picture, 0).has_value());
  int text = 0, outline = 0, blended = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const platform::Rgb c = picture.pixel(x, y);
      if (c == caption.Colour) {
        ++text;
      } else if (c == caption.OutlineColour) {
        ++outline;
      } else if (!(c == background)) {
        ++blended;
      }
    }
  // Over 100 pixels each shows that both the fill and the outline are drawn in the caption's own
  // colours.
  EXPECT_GT(text, 100);
  EXPECT_GT(outline, 100);
  // Anti-aliasing: edges mix the colours instead of stepping between them.
  EXPECT_GT(blended, 50);
}

// Two separately built overlays, and a second draw by the first at another time in the window,
// must give identical pixels, so no draw leaves state that changes the next.
TEST(Caption, GivesTheSamePixelsEveryTime) {
  const Caption caption = Shown("Same text, same pixels \xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  const platform::Picture before = Busy(320, 100);
  platform::Picture first = before;
  platform::Picture second = before;
  platform::Picture third = before;
  CaptionOverlay one({caption});
  CaptionOverlay other({caption});
  one.Draw(first, 0);
  other.Draw(second, 0);
  one.Draw(third, 5);
  // Guards against the equalities passing because nothing was drawn.
  EXPECT_FALSE(first == before);
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(first == third);
}

// The caption alone on black, and its box.
struct Rendered {
  platform::Picture picture;
  Box box;
};
// Draws one caption at the picture's centre with no outline on black, so renders of two texts can
// be compared pixel for pixel and by box size. If Draw returns nothing, the box stays default.
Rendered Render(const std::string& text, int width = 320, int height = 80) {
  Caption caption = Shown(text, CaptionPlacement::Point);
  caption.X = width / 2;
  caption.Y = height / 2;
  caption.Outline = 0;
  Rendered out{testsupport::FlatPicture(width, height, 24, {0, 0, 0}), {}};
  CaptionOverlay overlay({caption});
  const std::optional<Box> box = overlay.Draw(out.picture, 0);
  EXPECT_TRUE(box.has_value()) << text;
  if (box) out.box = *box;
  return out;
}

TEST(Caption, RightToLeftTextIsLaidOutRightToLeft) {
  // "shalom": shin, lamed, vav, final mem. Read right to left, shin is rightmost.
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const std::string reversed = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";
  const std::string leftToRight = "\xE2\x80\xAD";  // U+202D, the letters left to right as stored
  const std::string pop = "\xE2\x80\xAC";          // U+202C
  const Rendered natural = Render(shalom);
  const Rendered forcedReversed = Render(leftToRight + reversed + pop);
  const Rendered forcedAsStored = Render(leftToRight + shalom + pop);
  // Had the letters been drawn in stored order, natural would instead equal forcedAsStored.
  EXPECT_TRUE(natural.picture == forcedReversed.picture) << "the Hebrew word is not drawn right to left";
  EXPECT_FALSE(natural.picture == forcedAsStored.picture);
}

TEST(Caption, ArabicLettersAreJoined) {
  // Three beh: shaped, they take their joining forms, narrower than three standing alone
  // (which a zero-width non-joiner between them keeps them).
  const std::string beh = "\xD8\xA8";
  const std::string nonJoiner = "\xE2\x80\x8C";
  const Rendered joined = Render(beh + beh + beh);
  const Rendered apart = Render(beh + nonJoiner + beh + nonJoiner + beh);
  // The joined forms must cut the width by more than a quarter.
  EXPECT_LT(joined.box.Width, apart.box.Width * 3 / 4);
}

TEST(Caption, AFontThatIsNotInstalledFallsBackToTheDefaultFamily) {
  Caption missing = Shown("Fallback");
  missing.Font = "No Such Font Family";
  Caption dejaVu = Shown("Fallback");
  dejaVu.Font = kDefaultFontFamily;
  platform::Picture withMissing = testsupport::FlatPicture(320, 80, 24, {0, 0, 0});
  platform::Picture withDejaVu = withMissing;
  // Both captions have the same text and placement; only the family differs.
  CaptionOverlay({missing}).Draw(withMissing, 0);
  CaptionOverlay({dejaVu}).Draw(withDejaVu, 0);
  EXPECT_TRUE(withMissing == withDejaVu);
  // Rules out both pictures matching because neither drew anything.
  EXPECT_FALSE(withMissing == testsupport::FlatPicture(320, 80, 24, {0, 0, 0}));
}

TEST(Caption, DrawsChineseWithAFontThatHasIt) {
  // DejaVu Sans has no Han characters: fontconfig finds one that does (fonts-droid-fallback).
  const Rendered zhong = Render("\xE4\xB8\xAD");  // U+4E2D
  const Rendered wen = Render("\xE6\x96\x87");    // U+6587
  // Different pictures mean real glyphs, not a shared placeholder.
  EXPECT_FALSE(zhong.picture == wen.picture) << "the two characters are drawn alike, as missing glyphs are";
  // A Han character fills most of its square: taller than half the caption size.
  EXPECT_GT(zhong.box.Height, Shown("").Size / 2);
  // Shown("") is used only to read the default Size.
  EXPECT_GT(wen.box.Height, Shown("").Size / 2);
}

TEST(Caption, MarkupInTheTextIsDrawnAsText) {
  const Rendered x = Render("X");
  // Read as markup, this would make the X invisible.
  const Rendered hidden = Render("{\\alpha&HFF&}X");
  // Drawn literally, the braces and markup characters make the box more than three times as wide
  // as a lone X.
  EXPECT_GT(hidden.box.Width, x.box.Width * 3);
  // Read as markup, "\N" would break the line.
  const Rendered oneLine = Render("A\\NB");
  const Rendered twoLines = Render("A\nB");
  // The escaped \N stays on one line: less than three quarters the height of the real two-line
  // caption and more than twice its width.
  EXPECT_LT(oneLine.box.Height, twoLines.box.Height * 3 / 4);
  EXPECT_GT(oneLine.box.Width, twoLines.box.Width * 2);
}

// One overlay serves pictures of different sizes and depths. It centres on each picture's own
// width, keeps to the bottom, and keeps the same pixel height.
TEST(Caption, FollowsThePictureSizeAndDepth) {
  CaptionOverlay overlay({Shown("Resized")});
  platform::Picture small = testsupport::FlatPicture(200, 100, 24, {0, 0, 0});
  platform::Picture large = testsupport::FlatPicture(600, 300, 32, {0, 0, 0});
  const std::optional<Box> inSmall = overlay.Draw(small, 0);
  const std::optional<Box> inLarge = overlay.Draw(large, 0);
  ASSERT_TRUE(inSmall && inLarge);
  EXPECT_NEAR(inSmall->X + inSmall->Width / 2.0, 100, 2);
  EXPECT_NEAR(inLarge->X + inLarge->Width / 2.0, 300, 2);
  // In a picture 300 high, below row 200 means the bottom third.
  EXPECT_GT(inLarge->Y, 200);
  // The size is in pixels of the picture, whatever its size.
  EXPECT_NEAR(inLarge->Height, inSmall->Height, 1);
  platform::Picture indexed(200, 100, 8);
  // An 8-bit picture is refused at Draw with invalid_argument, not at construction.
  EXPECT_THROW(overlay.Draw(indexed, 0), std::invalid_argument);
}

}  // namespace
}  // namespace overlay
