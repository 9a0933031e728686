// The Edit window: its choices given to the plan through the checked setters, refusals shown
// with the program's texts, Setup.ini, and the preview drawing crop and caption as written.
#include "app/edit_form.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_form.h"
#include "controls/pip_button.h"
#include "effects/effect_filters.h"
#include "loaded_form.h"
#include "output/generation.h"
#include "output/picture_ops.h"
#include "platform/qt/app_dir.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/settings_file.h"
#include "qt_test_app.h"
#include "recording_dialogs.h"

namespace {

using app::EditChoices;
using output::CropRect;
using output::PlanError;

// The facts are consistent with each other: 100 frames at 25 per second with a 40,000 µs step make
// 4,000,000 µs, which is 4 s of 64 × 48 picture.
output::ClipFacts Facts64x48() {
  output::ClipFacts facts;
  facts.duration = 4'000'000;
  facts.width = 64;
  facts.height = 48;
  facts.frameRate = 25;
  facts.exactFrameRate = 25;
  facts.frameCount = 100;
  facts.frameStep = 40'000;
  return facts;
}

TEST(EditChoicesPlan, EachChoiceReachesThePlanOrIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    EditChoices choices;
    int picWidth;
    PlanError error;
    std::optional<CropRect> crop;
    int width, height;  // the output size the plan holds afterwards
    bool cropBefore = false;
  };
  // The crop rectangle is in the clip's 64 × 48 coordinates. halfScale is the same rectangle,
  // given to a plan whose picture is half that width.
  EditChoices cropped;
  cropped.Crop = CropRect{8, 6, 32, 24};
  EditChoices halfScale = cropped;
  EditChoices outside;
  // The rectangle starts at x 40 and is 32 wide, so it reaches 72, past the clip's width of 64.
  outside.Crop = CropRect{40, 0, 32, 24};
  EditChoices timed;
  timed.Speed = 2.5;
  timed.Reverse = true;
  timed.PingPong = true;
  EditChoices slow;
  slow.Speed = 0.1;
  EditChoices backwardsCaption;
  backwardsCaption.CaptionText = QStringLiteral("Hi");
  backwardsCaption.CaptionFrom = 3;
  backwardsCaption.CaptionTo = 1;
  // The size fields hold 48 x 36 (or 32 x 24) when the edits are given; `cropBefore` is a crop
  // an earlier conversion left in the plan.
  const Case cases[] = {
      {"nothing", EditChoices{}, 48, PlanError::None, std::nullopt, 48, 36},
      {"no crop after an earlier one", EditChoices{}, 48, PlanError::None, std::nullopt, 48, 36, true},
      {"crop at the clip's scale", cropped, 64, PlanError::None, CropRect{8, 6, 32, 24}, 32, 24},
      {"crop at half the clip's width", halfScale, 32, PlanError::None, CropRect{8, 6, 32, 24}, 16, 12},
      {"crop past the right edge", outside, 48, PlanError::CropOutsidePicture, std::nullopt, 48, 36},
      {"speed and direction", timed, 48, PlanError::None, std::nullopt, 48, 36},
      {"speed below x0.25", slow, 48, PlanError::SpeedOutOfRange, std::nullopt, 48, 36},
      {"caption ending before it starts", backwardsCaption, 48, PlanError::CaptionRefused, std::nullopt, 48, 36},
  };
  // Each case builds a fresh plan, so nothing from one case carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output::ConversionPlan plan(Facts64x48(), "clip.mp4");
    // This leaves a crop from an earlier conversion. The "no crop" case then expects ApplyEdits to
    // clear it back to none.
    if (c.cropBefore) ASSERT_EQ(plan.SetCrop(CropRect{0, 0, 10, 10}), PlanError::None);
    // The height is width × 3/4: 48 gives 36, 64 gives 48 and 32 gives 24, all at the clip's 4:3
    // shape.
    ASSERT_EQ(plan.SetSize(c.picWidth, c.picWidth * 3 / 4), PlanError::None);
    // The crop is scaled from the clip to the picture size. At width 32 the factor is 32/64 = 0.5,
    // so the 32 × 24 crop gives a 16 × 12 output. A refused case leaves the 48 × 36 size
    // unchanged.
    EXPECT_EQ(app::ApplyEdits(c.choices, plan, c.picWidth, c.picWidth * 3 / 4), c.error);
    EXPECT_EQ(plan.Crop(), c.crop);
    EXPECT_EQ(plan.Generation().PicWidth, c.width);
    EXPECT_EQ(plan.Generation().PicHeight, c.height);
    // Timing fields are only compared when nothing was refused, because a refusal says nothing
    // about which fields were set.
    if (c.error == PlanError::None) {
      EXPECT_EQ(plan.Generation().Speed, c.choices.Speed);
      EXPECT_EQ(plan.Generation().Reverse, c.choices.Reverse);
      EXPECT_EQ(plan.Generation().PingPong, c.choices.PingPong);
    }
  }
}

TEST(EditChoicesPlan, ACaptionKeepsItsLinesLookAndTimes) {
  struct Case {
    bool top;
    double from, to;
    platform::Microseconds wantFrom, wantTo;
  };
  // "To" 0 runs a second past the clip's end.
  const Case cases[] = {{false, 0, 0, 0, 5'000'000}, {true, 1.5, 2.25, 1'500'000, 2'250'000}};
  for (const Case& c : cases) {
    EditChoices choices;
    choices.CaptionText = QStringLiteral("One\nTwo \u00e9");
    choices.CaptionSize = 12;
    choices.CaptionColour = QColor(255, 0, 16);
    choices.CaptionTop = c.top;
    choices.CaptionFrom = c.from;
    choices.CaptionTo = c.to;
    output::ConversionPlan plan(Facts64x48(), "clip.mp4");
    ASSERT_EQ(app::ApplyEdits(choices, plan, 64, 48), PlanError::None);
    ASSERT_EQ(plan.Captions().size(), 1u);
    const overlay::Caption& caption = plan.Captions()[0];
    // The text reaches the caption as UTF-8, with the newline kept. The é becomes its two-byte
    // sequence C3 A9.
    EXPECT_EQ(caption.Text, "One\nTwo \xc3\xa9");
    EXPECT_EQ(caption.Size, 12);
    EXPECT_EQ(caption.Colour, (platform::Rgb{255, 0, 16}));
    EXPECT_EQ(caption.Placement, c.top ? overlay::CaptionPlacement::Top : overlay::CaptionPlacement::Bottom);
    EXPECT_EQ(caption.From, c.wantFrom);
    EXPECT_EQ(caption.To, c.wantTo);
  }
  // Blank text is no caption.
  EditChoices blank;
  // Text made only of spaces and newlines gives no caption, and it does not count as an edit.
  blank.CaptionText = QStringLiteral("  \n ");
  output::ConversionPlan plan(Facts64x48(), "clip.mp4");
  EXPECT_EQ(app::ApplyEdits(blank, plan, 64, 48), PlanError::None);
  EXPECT_TRUE(plan.Captions().empty());
  EXPECT_FALSE(app::HasEdits(blank));
}

TEST(EditSettings, WrittenChoicesReadBackAndOtherSectionsStay) {
  testqt::App();
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
  // Another section is written first. The final check shows that writing the Edit choices leaves
  // it intact.
  ASSERT_TRUE(platform::WriteSetupSettings(ini, platform::SetupSettings{QStringLiteral("/out"), 1, 2}));
  EditChoices choices;
  choices.Crop = CropRect{1, 2, 3, 4};
  choices.Proportion = output::CropProportion::Tall9x16;
  choices.Speed = 0.75;
  choices.Reverse = true;
  choices.PingPong = true;
  choices.CaptionText = QStringLiteral("a, b\nsecond line");
  choices.CaptionSize = 40;
  choices.CaptionColour = QColor(1, 2, 3);
  choices.CaptionTop = true;
  choices.CaptionFrom = 0.5;
  choices.CaptionTo = 2;
  ASSERT_TRUE(app::WriteEditSettings(ini, choices));
  EditChoices expected = choices;
  // The crop is not written to Setup.ini, so the read-back equals the choices without it.
  expected.Crop.reset();  // a rectangle belongs to one clip
  EXPECT_EQ(app::ReadEditSettings(ini), expected);
  EXPECT_EQ(platform::ReadSetupSettings(ini), (platform::SetupSettings{QStringLiteral("/out"), 1, 2}));
}

TEST(EditSettings, MissingOrBadValuesReadAsTheDefaults) {
  testqt::App();
  QTemporaryDir dir;
  // A file that does not exist reads as all defaults.
  EXPECT_EQ(app::ReadEditSettings(dir.filePath(QStringLiteral("none.ini"))), EditChoices{});
  struct Case {
    const char* key;
    const char* value;
  };
  // Each case puts a single bad key in an otherwise empty file. The whole read must still equal
  // the defaults, which shows each key is range- or parse-checked on its own.
  const Case cases[] = {{"Speed", "9"},          {"Speed", "fast"},        {"CropProportion", "5"},
                        {"CropProportion", "-1"}, {"CaptionSize", "2"},     {"CaptionSize", "1001"},
                        {"CaptionColour", "mud"}, {"CaptionFrom", "-1"},    {"CaptionTo", "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const QString ini = dir.filePath(QStringLiteral("bad.ini"));
    // Removing the file keeps a bad key from an earlier case from sitting beside the current one.
    QFile::remove(ini);
    {
      QSettings settings(ini, QSettings::IniFormat);
      settings.setValue(QStringLiteral("Edit/") + QLatin1String(c.key), QLatin1String(c.value));
    }
    EXPECT_EQ(app::ReadEditSettings(ini), EditChoices{});
  }
}

class EditFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testqt::App();
    form_ = std::make_unique<app::TForm1>();
    // The app folder is the temporary dir with a trailing slash. Setup.ini for these tests is
    // derived from it, so it lands in the temporary folder.
    form_->State.AppDir = dir_.path() + QLatin1Char('/');
    form_->show();
    // Processing events lets the shown window lay itself out before any click is made.
    QCoreApplication::processEvents();
  }
  // Opens the Edit window with its button; `fill` sets its fields, then OK is pressed.
  int Edit(const std::function<void(app::TEditForm&)>& fill) {
    // The recorder hands each modal dialog to this hook instead of running a loop. Anything other
    // than the Edit window is refused at once.
    dialogs_.onModal = [&](QDialog* dialog) {
      auto* edit = qobject_cast<app::TEditForm*>(dialog);
      if (!edit) return int(QDialog::Rejected);
      // The result is preset to Rejected. If OK refuses the choices and keeps the window, the
      // result still reads Rejected. Only an accepted OK changes it.
      dialog->setResult(QDialog::Rejected);
      fill(*edit);
      // This clicks OK, which applies the choices to the plan, writes Setup.ini, or shows the
      // refusal notice.
      edit->OkButton->click();
      return dialog->result();
    };
    QTest::mouseClick(form_->EDIT_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
    // Returns -1 if clicking the Edit button opened no modal window at all.
    return dialogs_.modals.empty() ? -1 : dialogs_.modals.back()->result();
  }
  QString Ini() const { return platform::SetupIniPath(platform::SettingsDirOf(form_->State.AppDir)); }

  // Members are destroyed in reverse order, so the form goes first, then the recorder, and the
  // temporary folder last.
  QTemporaryDir dir_;
  testqt::RecordingDialogs dialogs_;
  std::unique_ptr<app::TForm1> form_;
};

TEST_F(EditFormTest, OkTakesTheChoicesIntoThePlanAndSetupIni) {
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  ASSERT_EQ(form_->State.ClipWidth, 64);
  EXPECT_EQ(Edit([](app::TEditForm& edit) {
              edit.CropBox->setChecked(true);
              edit.CropX->setValue(4);
              edit.CropY->setValue(2);
              edit.CropW->setValue(20);
              edit.CropH->setValue(30);
              edit.SpeedField->setValue(2);
              edit.ReverseBox->setChecked(true);
              edit.CaptionText->setPlainText(QStringLiteral("Hello"));
            }),
            QDialog::Accepted);
  EXPECT_TRUE(dialogs_.notices.empty());
  ASSERT_TRUE(form_->PlanMainSettings());
  const output::ConversionPlan& plan = form_->Conversion.Plan();
  EXPECT_EQ(plan.Crop(), (CropRect{4, 2, 20, 30}));
  // With the crop at clip scale, the output size becomes the crop's own 20 × 30.
  EXPECT_EQ(plan.Generation().PicWidth, 20);
  EXPECT_EQ(plan.Generation().PicHeight, 30);
  EXPECT_EQ(plan.Generation().Speed, 2);
  EXPECT_TRUE(plan.Generation().Reverse);
  ASSERT_EQ(plan.Captions().size(), 1u);
  EXPECT_EQ(plan.Captions()[0].Text, "Hello");
  // The choices are also read back from the Setup.ini beside the app folder.
  const EditChoices saved = app::ReadEditSettings(Ini());
  EXPECT_EQ(saved.Speed, 2);
  EXPECT_TRUE(saved.Reverse);
  EXPECT_EQ(saved.CaptionText, QStringLiteral("Hello"));
  // A new main window starts with what was kept.
  app::TForm1 second;
  second.State.AppDir = form_->State.AppDir;
  // A second main window sharing the app folder reads its Edit choices from the same file.
  second.EditForm->SetChoices(app::ReadEditSettings(second.EditForm->IniPath()));
  EXPECT_EQ(second.EditForm->Choices().Speed, 2);
}

TEST_F(EditFormTest, ARefusedChoiceShowsItsTextAndKeepsTheWindowAndTheOldChoices) {
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  const EditChoices before = form_->EditForm->Choices();
  EXPECT_EQ(Edit([](app::TEditForm& edit) {
              edit.CaptionText->setPlainText(QStringLiteral("Late"));
              // A caption from 3 s to 1 s ends before it starts, so OK is refused.
              edit.CaptionFrom->setValue(3);
              edit.CaptionTo->setValue(1);
            }),
            QDialog::Rejected);
  ASSERT_EQ(dialogs_.notices.size(), 1u);
  // The notice shows the plan's own text for the refusal.
  EXPECT_EQ(dialogs_.notices[0], QString::fromStdString(output::PlanErrorText(PlanError::CaptionRefused)));
  EXPECT_EQ(form_->EditForm->Choices(), before);
  // Nothing is saved when OK is refused, so no Setup.ini is created.
  EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(EditFormTest, ProportionPresetsFitTheLargestRectangleInTheClip) {
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  struct Case {
    int index;
    CropRect want;
  };
  // Each preset centres the largest rectangle of its shape in 64 × 48. For example, 48 × 48 sits
  // at x (64−48)/2 = 8. 64 × 36 sits at y (48−36)/2 = 6. 27 × 48 sits at x (64−27)/2 = 18.5, which
  // rounds down to 18. Index 0 leaves the last rectangle and the checked box as they were.
  const Case cases[] = {{1, {8, 0, 48, 48}}, {2, {13, 0, 38, 48}}, {3, {0, 6, 64, 36}}, {4, {18, 0, 27, 48}}, {0, {18, 0, 27, 48}}};
  Edit([&](app::TEditForm& edit) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.index);
      edit.ProportionList->setCurrentIndex(c.index);
      // Choosing a preset turns the crop on by itself.
      EXPECT_TRUE(edit.CropBox->isChecked());
      EXPECT_EQ((CropRect{edit.CropX->value(), edit.CropY->value(), edit.CropW->value(), edit.CropH->value()}), c.want);
    }
  });
}

TEST_F(EditFormTest, AutoFindsTheBarsOfALetterboxedClip) {
  // A 64 × 32 picture is padded to 64 × 48 with 8 black rows on top, which leaves 8 rows at the
  // bottom too.
  const std::string clip = testsupport::MakeClip(
      "edit_letterbox.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x32:rate=25:duration=1", "-vf",
                             "pad=64:48:0:8:black", "-pix_fmt", "yuv420p", "-c:v", "libx264"});
  form_->OpenVideoFile(QString::fromStdString(clip));
  ASSERT_EQ(form_->State.ClipHeight, 48);
  Edit([](app::TEditForm& edit) {
    edit.AutoButton->click();
    EXPECT_TRUE(edit.CropBox->isChecked());
    EXPECT_EQ(edit.CropX->value(), 0);
    EXPECT_EQ(edit.CropW->value(), 64);
    // The tolerances allow for the encoder blurring the edge between picture and bars.
    EXPECT_NEAR(edit.CropY->value(), 8, 2);
    EXPECT_NEAR(edit.CropH->value(), 32, 4);
  });
  EXPECT_TRUE(dialogs_.notices.empty());
}

// The display's picture when the decoder's current picture is made with `look` and fitted.
QImage ExpectedDisplay(app::TForm1& form, const output::FrameLook& look) {
  // The expected picture takes the decoder's current frame and applies the look at the player's
  // position. It then draws the result into a canvas the size of the display, with no effect.
  platform::Picture frame;
  EXPECT_TRUE(form.Player.Source()->CopyFrameTo(frame));
  platform::Picture written = output::PrepareFrame(frame, look, form.Player.CurrentPosition());
  platform::Picture canvas(form.display->width(), form.display->height(), 32);
  effects::DrawFrameWithEffect(canvas, written, "None");
  // The copy detaches the image from the canvas's pixels, which are freed when this function
  // returns.
  return platform::AsQImage(canvas).copy();
}

// The displayed pixmap is converted to RGB32 so pixels can be compared with the expected image.
QImage Shown(const QLabel* display) { return display->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(EditFormTest, ThePreviewShowsCropAndCaptionAsTheConversionWritesThem) {
  form_->OpenVideoFile(QString::fromStdString(testqt::ShortClip()));
  ASSERT_TRUE(form_->Player.SeekAndShow(1'000'000));
  // The picture at 1 s is captured before any edits, to show later that the edits change it.
  const QImage plain = Shown(form_->display);
  Edit([](app::TEditForm& edit) {
    edit.CropBox->setChecked(true);
    edit.CropX->setValue(0);
    edit.CropY->setValue(0);
    edit.CropW->setValue(32);
    edit.CropH->setValue(24);
    // The caption has no From or To set, so it runs past the clip's end and is on screen at 1 s.
    edit.CaptionText->setPlainText(QStringLiteral("XX"));
    edit.CaptionSize->setValue(10);
  });
  ASSERT_TRUE(form_->PlanMainSettings());
  const output::FrameLook written = output::LookOf(form_->Conversion.Plan().Generation());
  EXPECT_EQ(written.Crop, (CropRect{0, 0, 32, 24}));
  EXPECT_EQ(written.Width, 32);
  EXPECT_EQ(written.Text.size(), 1u);
  // Seeking again redraws the frame with the look the plan now holds.
  ASSERT_TRUE(form_->Player.SeekAndShow(1'000'000));
  const QImage shown = Shown(form_->display);
  EXPECT_NE(shown, plain);
  EXPECT_EQ(shown, ExpectedDisplay(*form_, written));
  // The caption is in it: the same look without text draws another picture.
  output::FrameLook noText = written;
  noText.Text.clear();
  // Dropping only the text and getting a different picture shows the caption really is drawn in
  // the preview.
  EXPECT_NE(shown, ExpectedDisplay(*form_, noText));
}

}  // namespace
