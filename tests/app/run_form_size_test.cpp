// The output window's estimated GIF size: when it shows, what makes it change, and how near it
// comes to the file a run writes.
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include "conversion_fixture.h"
#include "modal_helpers.h"
#include "output/gif_size_estimate.h"

namespace {

using testqt::ConversionFixture;

class RunFormSizeTest : public ConversionFixture {
 protected:
  // Lets a pending estimate run; false when it never did.
  bool Settle() {
    return QTest::qWaitFor([this] { return !Run().SizeTimer->isActive(); }, 10'000);
  }
  std::uint64_t Estimate() { return Run().SizeEstimate.value_or(0); }
};

// The estimate is reckoned in powers of 1024, as the command line's --max-size is, and says so
// with the binary units' own names.
TEST_F(RunFormSizeTest, SizesReadAsAbout) {
  struct Row {
    std::uint64_t bytes;
    const char* text;
  };
  const Row rows[] = {
      {0, "about 0 bytes"},        {900, "about 900 bytes"},         {1023, "about 1023 bytes"},
      {1024, "about 1 KiB"},        {1536, "about 2 KiB"},            {348'160, "about 340 KiB"},
      {1'048'063, "about 1023 KiB"}, {1'048'064, "about 1.0 MiB"},    {1'258'291, "about 1.2 MiB"},
      {8'388'608, "about 8.0 MiB"},  {1'073'636'966, "about 1023.9 MiB"},
      {1'073'700'000, "about 1.0 GiB"}, {1'073'741'824, "about 1.0 GiB"},
      {5'000'000'000, "about 4.7 GiB"},
  };
  for (const Row& row : rows) EXPECT_EQ(app::AboutSizeText(row.bytes), QString::fromUtf8(row.text)) << row.bytes;
}

TEST_F(RunFormSizeTest, TheEstimateShowsOnceTheStripIsBuiltAndFollowsTheSettings) {
  Run().show();
  Run().UpdateSizeEstimate();  // no strip yet
  EXPECT_FALSE(Run().SizeEstimate.has_value());
  EXPECT_FALSE(Run().gif_size->isVisible());
  Run().hide();

  OpenClip(testqt::SmallClip());
  Extract(10, 0, 2'000'000);  // every frame of the 2 s clip
  ASSERT_GT(Run().Strip.IncludedCount, 12);
  Run().show();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Run().SizeEstimate.has_value());
  EXPECT_TRUE(Run().gif_size->isVisible());
  EXPECT_EQ(Run().gif_size->text(), app::AboutSizeText(Estimate()));
  EXPECT_TRUE(Run().gif_size->text().startsWith(QStringLiteral("about ")));

  // Each quality gives its own figure: the few-colour ones are smaller than the best quality.
  const std::uint64_t best = Estimate();
  Choose(Run().ComboBox2, 6);  // "Monochrome B/W"
  ASSERT_TRUE(Settle());
  EXPECT_LT(Estimate(), best);
  EXPECT_EQ(Run().gif_size->text(), app::AboutSizeText(Estimate()));
  Choose(Run().ComboBox2, 7);  // "High Fidelity"
  ASSERT_TRUE(Settle());
  EXPECT_GT(Estimate(), 0u);

  // Dithering the fixed palette changes the figure.
  Choose(Run().ComboBox2, 1);  // "Windows 256 Colors"
  ASSERT_TRUE(Settle());
  const std::uint64_t dithered = Estimate();
  Run().DitherColor->setChecked(false);
  ASSERT_TRUE(Settle());
  EXPECT_NE(Estimate(), dithered);
  EXPECT_GT(Estimate(), 0u);

  // Fewer included frames, a smaller file.
  const std::uint64_t whole = Estimate();
  const int before = Run().Strip.IncludedCount;
  Click(Run().PipButton12);  // remove ten at the end
  ASSERT_EQ(Run().Strip.IncludedCount, before - 10);
  ASSERT_TRUE(Settle());
  EXPECT_LT(Estimate(), whole);

  // Only the animated GIF format shows it.
  Choose(Run().ComboBox1, 2);  // JPEG
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Run().SizeEstimate.has_value());
  EXPECT_FALSE(Run().gif_size->isVisible());
  Choose(Run().ComboBox1, 1);  // still GIF
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Run().SizeEstimate.has_value());
  Choose(Run().ComboBox1, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Run().SizeEstimate.has_value());
  EXPECT_TRUE(Run().gif_size->isVisible());

  // A change made as the window closes estimates nothing: the decoder is the main window's again.
  Choose(Run().ComboBox2, 0);
  Run().hide();
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Run().SizeEstimate.has_value());
  // Shown again, it estimates again.
  Run().show();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Run().SizeEstimate.has_value());
}

// The figure is near the file a run then writes, from the kept output pictures and from
// frames decoded again when none were kept, with the sample shorter than the strip.
TEST_F(RunFormSizeTest, TheEstimateIsNearTheWrittenFile) {
  struct Row {
    int quality;
    bool dither;
    bool kept;
  };
  const Row rows[] = {{0, true, true},   {0, true, false}, {1, true, true},  {1, false, false},
                      {2, true, true},   {6, true, false}, {7, true, true},  {7, true, false}};
  OpenClip(testqt::SmallClip());
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "quality " << row.quality << " dither " << row.dither << " kept " << row.kept);
    Extract(10, 0, 2'000'000);
    ASSERT_GT(static_cast<std::size_t>(Run().Strip.IncludedCount), output::kSizeSampleFrames);
    if (!row.kept) form_->Conversion.ReleaseKeptFrames();
    Run().show();
    Choose(Run().ComboBox2, row.quality);
    Run().DitherColor->setChecked(row.dither);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Run().SizeEstimate.has_value());
    const double estimate = static_cast<double>(Estimate());

    const QString out = folder_ + QStringLiteral("/near%1").arg(run++);
    Run().RadioButton2->setChecked(true);
    Run().Edit1->setText(out);
    Click(Run().PipButton1);
    ASSERT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Finished);
    const QFileInfo file(out + QStringLiteral("/app_bars64x48_10fps.gif"));
    ASSERT_TRUE(file.isFile());
    const double written = static_cast<double>(file.size());
    EXPECT_GT(estimate, written / 2) << estimate << " against " << written;
    EXPECT_LT(estimate, written * 2) << estimate << " against " << written;
    Run().hide();
  }
}

}  // namespace
