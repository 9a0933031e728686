// The setup program's message boxes on a desktop with only Debian's smallest font set: every
// text draws, and a box lies over the wizard whatever its text.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>
#include <memory>

#include "setup/setup_form.h"
#include "setup/setup_platform.h"
#include "setup/uninstaller.h"
#include "setup/wizard_art.h"
#include "setup_test_env.h"

namespace {

// Before the application starts: fontconfig then knows only the DejaVu fonts, and the screen is
// a full HD one (on a small screen Qt's own boxes stay narrow by themselves).
const bool kOnlyDejaVu = [] {
  qputenv("FONTCONFIG_FILE", MOTTLECAST_DEJAVU_ONLY_FONTS_CONF);
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOTTLECAST_FULL_HD_SCREEN);
  return true;
}();

bool DejaVuInstalled() { return QFileInfo(QStringLiteral(MOTTLECAST_DEJAVU_FONT_DIR "/DejaVuSans.ttf")).isFile(); }

// The characters of `text` that no installed font has a glyph for.
QString Undrawable(const QString& text) {
  QString missing;
  const QStringList families = QFontDatabase::families();
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) continue;
    bool drawn = false;
    for (const QString& family : families) {
      if (QRawFont::fromFont(QFont(family)).supportsCharacter(c)) {
        drawn = true;
        break;
      }
    }
    if (!drawn && !missing.contains(c)) missing += c;
  }
  return missing;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOnlyDejaVu);
    if (!DejaVuInstalled()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    setup::art::ApplyLook(testsetup::App());
    testsetup::FreshHome();
  }
  // The text a box shows: its label's.
  static QString Shown(QWidget& box) {
    QString text;
    for (QLabel* label : box.findChildren<QLabel*>()) text += label->text();
    return text;
  }
};

// The question before leaving has a fullwidth comma that the DejaVu fonts lack; what the box
// shows draws, and so does every other text of the wizard and its boxes.
TEST_F(MessageBoxTest, EveryTextDrawsWithTheSmallestFontSet) {
  ASSERT_EQ(QFontDatabase::families().filter(QStringLiteral("Droid")), QStringList());
  testsetup::ScriptedPlatform platform;
  setup::TForm1 form;
  form.show();
  for (QLabel* label : form.findChildren<QLabel*>()) EXPECT_EQ(Undrawable(label->text()), QString()) << label->objectName().toStdString();
  for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) EXPECT_EQ(Undrawable(button->text()), QString()) << button->objectName().toStdString();

  const QString texts[] = {setup::ExitQuestionText(), setup::CreateFolderFailedText(), setup::UnusableFolderText(), setup::InstallErrorText(),
                           setup::ForeignFilesText(QStringLiteral("/srv/x/"), QStringLiteral("/srv/x/Velmora Mottlecast Converter")), setup::UninstallQuestion()};
  for (const QString& text : texts) {
    auto box = setup::MakeYesNoBox(&form, QStringLiteral("Tip"), text);
    box->show();
    const QString shown = Shown(*box);
    EXPECT_EQ(Undrawable(shown), QString()) << shown.toStdString();
  }
  // Where the glyph is missing the comma becomes an ASCII comma and a space; the words stay.
  auto exit_box = setup::MakeYesNoBox(&form, QStringLiteral("Tip"), setup::ExitQuestionText());
  exit_box->show();
  EXPECT_TRUE(Shown(*exit_box).startsWith(QStringLiteral("Exit Setup is not complete, If you exit now,"))) << Shown(*exit_box).toStdString();
}

// Boxes are no wider than the wizard and centred over it, so they lie inside it; a long path
// wraps rather than widening the box.
TEST_F(MessageBoxTest, BoxesLieInsideTheWizard) {
  testsetup::ScriptedPlatform platform;
  setup::TForm1 form;
  form.move(300, 200);
  form.show();
  // Wider than the wizard however the text wraps at spaces; the whole path is wider than a screen.
  const QString unbroken = QStringLiteral("/srv/") + QStringLiteral("a-long-folder-name/").repeated(5) + QStringLiteral("Mottlecast");
  const QString long_path = QStringLiteral("/home/ann/.local/share/Velmora Mottlecast Converter/") +
                            QStringLiteral("a-very-long-folder-name-without-any-spaces-in-it/").repeated(4) + QStringLiteral("Mottlecast");
  const QString texts[] = {
      setup::ExitQuestionText(),
      setup::InstallErrorText(),
      setup::ForeignFilesText(long_path + QLatin1Char('/'), long_path + QStringLiteral("/Velmora Mottlecast Converter")),
      QStringLiteral("Error! Can not create desktop icon!\n") + long_path + QStringLiteral(".desktop: Permission denied"),
      QStringLiteral("Error! Can not write the uninstall list:\n") + unbroken + QStringLiteral("/Uninstall.txt: No space left on device"),
      QStringLiteral("short"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(40).toStdString());
    auto box = setup::MakeYesNoBox(&form, QStringLiteral("Tip"), text);
    box->show();
    const QRect wizard = form.frameGeometry();
    const QRect shown = box->frameGeometry();
    EXPECT_LE(shown.width(), wizard.width());
    EXPECT_GE(shown.left(), wizard.left());
    EXPECT_LE(shown.right(), wizard.right());
    EXPECT_GE(shown.top(), wizard.top());
    EXPECT_LE(shown.bottom(), wizard.bottom());
    EXPECT_LE(std::abs(shown.center().x() - wizard.center().x()), 1);
  }
}

}  // namespace
