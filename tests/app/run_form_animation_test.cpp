// The output window's animated WebP, APNG and AVIF: each format's page and what its controls
// give the file a run writes, read back by an independent decoder; "Cycle" for AVIF; the estimate.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "animation_reader.h"
#include "conversion_fixture.h"
#include "modal_helpers.h"

namespace {

using testqt::ConversionFixture;
using testsupport::DecodedAnimation;

class RunFormAnimationTest : public ConversionFixture {
 protected:
  // Polls the event loop for up to ten seconds until SizeTimer stops. A false result means the
  // pending estimate never ran in that time.
  bool Settle() {
    return QTest::qWaitFor([this] { return !Run().SizeTimer->isActive(); }, 10'000);
  }
};

// A format's position in kFormatChoices is the format combo box index that selects it.
int FormatIndex(output::OutputFormat format) { return output::IndexOf(output::kFormatChoices, format); }

TEST_F(RunFormAnimationTest, EachPageWritesAFileThatPlaysAsChosen) {
  // Each row gives the page that must appear, the settings for that page's controls, the cycle to
  // pick and what the decoded file must show. A loopCount of -1 skips the loop check; lossless
  // demands frames identical to the first row's.
  struct Row {
    const char* name;
    output::OutputFormat format;
    const char* extension;
    std::function<QGroupBox*(app::TRUN_FORM&)> page;
    std::function<void(app::TRUN_FORM&)> choose;  // the page's controls
    output::CycleItem cycle;
    int loopCount;  // as the file stores it; -1 when the decoder cannot tell
    bool lossless;  // frames equal the lossless WebP's
  };
  const Row rows[] = {
      {"lossless webp, twice", output::OutputFormat::AnimatedWebP, "webp", [](app::TRUN_FORM& r) { return r.webp_setup; },
       [](app::TRUN_FORM& r) { r.webp_mode->setCurrentIndex(output::IndexOf(output::kWebPModeChoices, output::WebPCompression::Lossless)); },
       output::CycleItem::TwoTimes, 2, true},
      {"lossy webp, least effort", output::OutputFormat::AnimatedWebP, "webp", [](app::TRUN_FORM& r) { return r.webp_setup; },
       [](app::TRUN_FORM& r) {  // the window keeps the last row's choices
         // Lossy mode at quality 30 must yield frames that differ from the lossless reference
         // checked at the end.
         r.webp_mode->setCurrentIndex(output::IndexOf(output::kWebPModeChoices, output::WebPCompression::Lossy));
         r.webp_quality->setValue(30);
         r.webp_effort->setValue(0);
       },
       output::CycleItem::AlwaysCycling, 0, false},
      {"apng of 24 bits, once", output::OutputFormat::AnimatedPng, "png", [](app::TRUN_FORM& r) { return r.apng_setup; },
       [](app::TRUN_FORM&) {}, output::CycleItem::OneTime, 1, true},
      {"apng in gray", output::OutputFormat::AnimatedPng, "png", [](app::TRUN_FORM& r) { return r.apng_setup; },
       [](app::TRUN_FORM& r) { r.apng_colors->setCurrentIndex(output::IndexOf(output::kApngColorChoices, output::ApngColors::GrayScale)); },
       output::CycleItem::FiveTimes, 5, false},
      {"avif 4:4:4", output::OutputFormat::AnimatedAvif, "avif", [](app::TRUN_FORM& r) { return r.avif_setup; },
       [](app::TRUN_FORM& r) {
         // Full colour must show up in the decoded yuvFormat.
         r.avif_full->setChecked(true);
         r.avif_effort->setValue(2);
       },
       output::CycleItem::AlwaysCycling, -1, false},
  };
  OpenClip(testqt::SmallClip());
  // reference stays empty until the first row decodes, so the lossless WebP row has to stay first.
  std::vector<platform::Picture> reference;  // the first row's lossless frames
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Extract(5, 0, 2'000'000);
    // The included count is kept to check that the file holds one delay per included frame.
    const int frames = Run().Strip.IncludedCount;
    ASSERT_GT(frames, 5);
    Run().show();
    // Choosing the format must show that format's own page and hide the GIF page.
    Choose(Run().ComboBox1, FormatIndex(row.format));
    EXPECT_TRUE(row.page(Run())->isVisible());
    EXPECT_FALSE(Run().gif_setup->isVisible());
    row.choose(Run());
    // The 0.25 s delay is what gives each decoded frame its 250 ms.
    Run().ani_delay->setText(QStringLiteral("0.25"));
    // The cycle box is disabled for AVIF, so the AVIF row skips the choice and its loop count goes
    // unchecked.
    if (Run().CycleTimes->isEnabled()) Choose(Run().CycleTimes, output::IndexOf(output::kCycleChoices, row.cycle));

    // The estimate shows on the page, near the file the run then writes.
    ASSERT_TRUE(Settle());
    // Settle must finish so that the estimate exists and its text is what the page's own size
    // label shows.
    ASSERT_TRUE(Run().SizeEstimate.has_value());
    EXPECT_TRUE(Run().anim_size->isVisible());
    EXPECT_EQ(Run().anim_size->text(), app::AboutSizeText(*Run().SizeEstimate));

    // Each row writes into its own folder (anim0, anim1, …). The file name comes from the clip and
    // the extension from the format.
    const QString out = folder_ + QStringLiteral("/anim%1").arg(run++);
    Run().RadioButton2->setChecked(true);
    Run().Edit1->setText(out);
    Click(Run().PipButton1);
    ASSERT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Finished);
    const QString path = out + QStringLiteral("/app_bars64x48_10fps.") + QLatin1String(row.extension);
    ASSERT_TRUE(QFileInfo(path).isFile());
    // The estimate must be within a factor of two of the written file's size, in either direction.
    const double estimate = static_cast<double>(*Run().SizeEstimate);
    const double written = static_cast<double>(QFileInfo(path).size());
    EXPECT_GT(estimate, written / 2) << estimate << " against " << written;
    EXPECT_LT(estimate, written * 2) << estimate << " against " << written;

    const std::string file = path.toStdString();
    // WebP and AVIF are decoded from the file's bytes; APNG is decoded from its path.
    const DecodedAnimation read = row.format == output::OutputFormat::AnimatedWebP ? testsupport::DecodeWebP(testsupport::ReadFileBytes(file))
                                  : row.format == output::OutputFormat::AnimatedAvif ? testsupport::DecodeAvif(testsupport::ReadFileBytes(file))
                                                                                     : testsupport::DecodeApng(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.height, 48);
    EXPECT_EQ(read.delaysMs, std::vector<int>(static_cast<std::size_t>(frames), 250));
    if (row.loopCount >= 0) EXPECT_EQ(read.loopCount, row.loopCount);
    if (row.format == output::OutputFormat::AnimatedAvif) EXPECT_EQ(read.yuvFormat, 1);  // 4:4:4
    // The 24-bit APNG must match the lossless WebP reference exactly. Lossy WebP, gray APNG and
    // AVIF must differ from it, which shows their settings reached the file.
    if (reference.empty()) reference = read.frames;
    ASSERT_EQ(read.frames.size(), reference.size());
    if (row.lossless) EXPECT_TRUE(read.frames == reference);
    else EXPECT_FALSE(read.frames == reference);  // the lossy and reduced choices reached the file
    Run().hide();
  }
}

TEST_F(RunFormAnimationTest, CycleIsFixedForAvifOnly) {
  Run().show();
  // TwoTimes is picked first, so AVIF can be seen overriding a choice that is not endless.
  Choose(Run().CycleTimes, output::IndexOf(output::kCycleChoices, output::CycleItem::TwoTimes));
  struct Row {
    output::OutputFormat format;
    bool cycleFree;
  };
  const Row rows[] = {{output::OutputFormat::AnimatedAvif, false}, {output::OutputFormat::AnimatedWebP, true},
                      {output::OutputFormat::AnimatedPng, true},   {output::OutputFormat::AnimatedGif, true},
                      {output::OutputFormat::AnimatedAvif, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(FormatIndex(row.format));
    Choose(Run().ComboBox1, FormatIndex(row.format));
    // AVIF disables the box and gives it a tooltip, while the other formats enable it with no
    // tooltip. Listing AVIF again last checks that coming back to it disables the box once more.
    EXPECT_EQ(Run().CycleTimes->isEnabled(), row.cycleFree);
    EXPECT_EQ(Run().CycleTimes->toolTip().isEmpty(), row.cycleFree);
    if (!row.cycleFree) {
      // While AVIF is chosen, SelectedCycle reports AlwaysCycling whatever the box held before.
      EXPECT_EQ(Run().SelectedCycle(), output::CycleItem::AlwaysCycling);
      EXPECT_TRUE(Run().CycleTimes->toolTip().contains(QStringLiteral("always repeat endlessly")));
    }
  }
}

// The pages' choices come back from Setup.ini's "Animation" section; a value outside a control's
// range leaves the control as it was; a run writes them all, beside the "Setup" keys.
TEST_F(RunFormAnimationTest, PageChoicesAreKeptInSetupIni) {
  // Each row holds the whole ini text and the values the controls must show once the window is
  // shown.
  struct Row {
    const char* ini;
    int webpQuality, webpMode, webpEffort;
    bool webpSharp;
    int apngColors;
    bool apngDither;
    int avifQuality, avifEffort;
    bool avifFull;
  };
  const Row rows[] = {
      {"[Animation]\nWebPQuality=40\nWebPMode=2\nWebPEffort=6\nWebPSharpColor=1\nApngColors=3\nApngDither=0\n"
       "AvifQuality=77\nAvifEffort=9\nAvifFullColor=1\n",
       40, 2, 6, true, 3, false, 77, 9, true},
      // Out of range, not numbers, missing: the controls keep the row before's values.
      {"[Animation]\nWebPQuality=101\nWebPMode=3\nWebPEffort=7\nWebPSharpColor=2\nApngColors=-1\nApngDither=x\n"
       "AvifEffort=11\n",
       40, 2, 6, true, 3, false, 77, 9, true},
      {"[Animation]\nWebPQuality=0\nWebPMode=0\nWebPEffort=0\nWebPSharpColor=0\nApngColors=6\nApngDither=1\n"
       "AvifQuality=100\nAvifEffort=0\nAvifFullColor=0\n",
       0, 0, 0, false, 6, true, 100, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ini);
    // The file is rewritten and closed before show(), because the expected control values depend
    // on the window having read it.
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(row.ini);
    file.close();
    Run().show();
    EXPECT_EQ(Run().webp_quality->value(), row.webpQuality);
    EXPECT_EQ(Run().webp_mode->currentIndex(), row.webpMode);
    EXPECT_EQ(Run().webp_effort->value(), row.webpEffort);
    EXPECT_EQ(Run().webp_sharp->isChecked(), row.webpSharp);
    EXPECT_EQ(Run().apng_colors->currentIndex(), row.apngColors);
    EXPECT_EQ(Run().apng_dither->isChecked(), row.apngDither);
    EXPECT_EQ(Run().avif_quality->value(), row.avifQuality);
    EXPECT_EQ(Run().avif_effort->value(), row.avifEffort);
    EXPECT_EQ(Run().avif_full->isChecked(), row.avifFull);
    Run().hide();
  }

  // The second part checks that a run writes the page choices back to Setup.ini.
  OpenClip(testqt::SmallClip());
  Extract(5, 0, 1'000'000);
  Run().show();
  Choose(Run().ComboBox1, FormatIndex(output::OutputFormat::AnimatedWebP));
  Run().webp_quality->setValue(55);
  Run().avif_effort->setValue(3);
  Run().apng_dither->setChecked(false);
  Run().RadioButton2->setChecked(true);
  Run().Edit1->setText(folder_ + QStringLiteral("/kept"));
  Click(Run().PipButton1);
  ASSERT_EQ(Run().LastResult.Outcome, output::GenerationOutcome::Finished);
  // ApngColors is never touched in this run, yet it still comes back as 6, the value loaded from
  // the last row, so the run writes untouched choices as well as changed ones. OutputFormat lands
  // in the Setup section beside them.
  const QSettings ini(IniPath(), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("Setup/OutputFormat")).toString(), QStringLiteral("9"));
  EXPECT_EQ(ini.value(QStringLiteral("Animation/WebPQuality")).toString(), QStringLiteral("55"));
  EXPECT_EQ(ini.value(QStringLiteral("Animation/AvifEffort")).toString(), QStringLiteral("3"));
  EXPECT_EQ(ini.value(QStringLiteral("Animation/ApngDither")).toString(), QStringLiteral("0"));
  EXPECT_EQ(ini.value(QStringLiteral("Animation/ApngColors")).toString(), QStringLiteral("6"));
}

}  // namespace
