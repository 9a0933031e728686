// The setup wizard's seven pages and the uninstaller's question, written as PNG files into the
// build's screenshots folder for review.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "setup/build_settings.h"
#include "setup/setup_form.h"
#include "setup/setup_platform.h"
#include "setup/uninstaller.h"
#include "setup/wizard_art.h"
#include "screenshot.h"
#include "setup_test_env.h"

namespace {

// All shots go to the build's screenshot folder, which is made with mkpath before the first Save.
const QString kFolder = QStringLiteral(MOTTLECAST_SCREENSHOT_DIR);

// Hands back the image SaveScreenshot returns, so each shot's size or nullness can be checked.
QImage Save(QWidget& widget, const QString& name) { return testsupport::SaveScreenshot(widget, kFolder, name); }

TEST(SetupScreenshots, EveryPageAndTheUninstallersQuestion) {
  // The look is applied to the application before any widget is built, so every shot shows it.
  setup::art::ApplyLook(testsetup::App());
  ASSERT_TRUE(QDir().mkpath(kFolder));
  testsetup::ScriptedPlatform platform;
  testsetup::FreshHome();
  setup::TForm1 form;
  form.show();

  const struct {
    QFrame* page;
    const char* name;
  } pages[] = {{form.Panel1, "setup-1-welcome"},   {form.Panel1_5, "setup-2-license"}, {form.Panel2, "setup-3-destination"},
               {form.Panel3, "setup-4-tasks"},      {form.Panel4, "setup-5-ready"},     {form.Panel5, "setup-6-installing"},
               {form.Panel6, "setup-7-finished"}};
  // A home folder as a user's would read, rather than the test's temporary one.
  form.Edit1->setText(QStringLiteral("/home/ann/.local/share/") + QString::fromUtf8(setup::build::kProductName));
  // The text and check state are set once before the loop; they show on whichever page holds them.
  form.RadioButton1->setChecked(true);
  form.Label20->setText(form.Edit1->text());
  form.Label30->setText(form.Edit1->text() + QStringLiteral("/Mottlecast"));
  // With the range 1 to 6 and the value 3, the bar stands at (3 − 1) / (6 − 1) = 40% on the
  // installing page.
  form.ProgressBar1->setRange(1, 6);
  form.ProgressBar1->setValue(3);
  for (const auto& page : pages) {
    // Every panel is hidden before one is shown, so each shot holds exactly one page.
    for (QFrame* other : {form.Panel1, form.Panel1_5, form.Panel2, form.Panel3, form.Panel4, form.Panel5, form.Panel6}) other->hide();
    page.page->show();
    const QImage shot = Save(form, QLatin1String(page.name));
    // 494 by 358 logical pixels scaled to device pixels; at ratio 2 that is 988 by 716.
    EXPECT_EQ(shot.size(), QSize(494, 358) * form.devicePixelRatioF()) << page.name;
  }

  auto exit_question = setup::MakeYesNoBox(&form, QStringLiteral("Tip"), setup::ExitQuestionText());
  exit_question->show();
  EXPECT_FALSE(Save(*exit_question, QStringLiteral("setup-exit-question")).isNull());

  // The uninstaller's box has no parent, because it is shown without the wizard.
  auto box = setup::MakeYesNoBox(nullptr, setup::UninstallTitle(), setup::UninstallQuestion());
  box->show();
  const QImage question = Save(*box, QStringLiteral("uninstall-question"));
  EXPECT_FALSE(question.isNull());
}

}  // namespace
