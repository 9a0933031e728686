// The wizard's pages, buttons, texts and questions, driven as a user drives them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "setup/build_settings.h"
#include "setup/setup_form.h"
#include "setup_test_env.h"
#include "wizard_fixture.h"

namespace {

using setup::TForm1;

// The product name from the build settings, so the expected folders and texts follow whatever name
// the build sets.
const QString kProduct = QString::fromUtf8(setup::build::kProductName);

// Tests that loop over cases call SetUp() again for each case, which makes a fresh home and a new
// form that replaces the previous one, while platform_ and its records carry over.
class WizardTest : public testsetup::WizardFixture {
 protected:
  // A missing name records a non-fatal failure that names it and yields null, so the test goes on
  // to its other checks.
  QAbstractButton* Button(const QString& name) {
    auto* button = form_->findChild<QAbstractButton*>(name);
    EXPECT_NE(button, nullptr) << name.toStdString();
    return button;
  }
  // A button that is not found is skipped rather than dereferenced, so a wrong name fails once
  // instead of crashing.
  void Click(const QString& name) {
    if (QAbstractButton* button = Button(name)) testsetup::ClickButton(button);
  }
  // Empty when the form reports no current page.
  QString Page() const { return form_->CurrentPage() ? form_->CurrentPage()->objectName() : QString(); }
};

// Each case starts from a fresh form, clicks the listed buttons in order and checks the page that
// shows, e.g. "Button1 Button17" goes forward and back to Panel1 again.
TEST_F(WizardTest, PagesFollowTheButtons) {
  const struct {
    const char* clicks;  // space-separated object names
    const char* page;    // the page showing afterwards
  } cases[] = {
      {"", "Panel1"},
      {"Button1", "Panel1_5"},
      {"Button1 Button17", "Panel1"},
      {"Button1 Button13", "Panel1_5"},  // Next is disabled until the agreement is accepted
      {"Button1 RadioButton1 Button13", "Panel2"},
      {"Button1 RadioButton1 RadioButton2 Button13", "Panel1_5"},
      {"Button1 RadioButton1 Button13 Button6", "Panel1_5"},
      {"Button1 RadioButton1 Button13 Button6 Button13", "Panel2"},  // the acceptance is kept
      {"Button1 RadioButton1 Button13 Button3", "Panel3"},
      {"Button1 RadioButton1 Button13 Button3 Button10", "Panel2"},
      {"Button1 RadioButton1 Button13 Button3 Button7", "Panel4"},
      {"Button1 RadioButton1 Button13 Button3 Button7 Button12", "Panel3"},
      {"Button1 RadioButton1 Button13 Button3 Button7 Button12 Button7", "Panel4"},
  };
  // SkipEmptyParts lets the empty string stand for no clicks at all.
  for (const auto& c : cases) {
    SetUp();
    for (const QString& name : QString::fromUtf8(c.clicks).split(QLatin1Char(' '), Qt::SkipEmptyParts)) Click(name);
    EXPECT_EQ(Page(), QLatin1String(c.page)) << c.clicks;
    // Exactly one of the seven page frames may be visible, and it must sit at the form's origin,
    // so the pages replace one another in the same place.
    int shown = 0;
    for (QFrame* page : {form_->Panel1, form_->Panel1_5, form_->Panel2, form_->Panel3, form_->Panel4, form_->Panel5, form_->Panel6}) {
      if (page->isVisible()) {
        ++shown;
        EXPECT_EQ(page->pos(), QPoint(0, 0));
      }
    }
    EXPECT_EQ(shown, 1) << c.clicks;
  }
}

// The licence page opens with the refusal selected and Next disabled; clicking the already checked
// radio button a second time must leave Next enabled.
TEST_F(WizardTest, NextOnTheLicencePageFollowsTheAcceptance) {
  Click(QStringLiteral("Button1"));
  EXPECT_FALSE(form_->Button13->isEnabled());
  EXPECT_TRUE(form_->RadioButton2->isChecked());
  EXPECT_FALSE(form_->RadioButton1->isChecked());
  const struct {
    const char* click;
    bool enabled;
  } steps[] = {{"RadioButton1", true}, {"RadioButton1", true}, {"RadioButton2", false}, {"RadioButton1", true}};
  for (const auto& step : steps) {
    Click(QLatin1String(step.click));
    EXPECT_EQ(form_->Button13->isEnabled(), step.enabled) << step.click;
  }
  // The agreement is shown read-only and must hold the agreement's heading.
  EXPECT_TRUE(form_->Memo1->isReadOnly());
  EXPECT_TRUE(form_->Memo1->toPlainText().contains(QStringLiteral("LICENSE AGREEMENT")));
}

// Before the licence page is passed, the field shows /opt/ followed by the product name, whatever
// the rights.
TEST_F(WizardTest, TheDefaultFolderDependsOnAdministratorRights) {
  EXPECT_EQ(form_->Edit1->text(), QStringLiteral("/opt/") + kProduct);
  const struct {
    bool administrator;
    QString expected;
  } cases[] = {{false, QString()}, {true, QStringLiteral("/opt/") + kProduct}};
  for (const auto& c : cases) {
    SetUp();
    // Set before the clicks, because the rule is applied on the way into the destination page.
    platform_.administrator = c.administrator;
    const QString expected = c.expected.isEmpty() ? UserDefault() : c.expected;
    Click(QStringLiteral("Button1"));
    Click(QStringLiteral("RadioButton1"));
    Click(QStringLiteral("Button13"));
    EXPECT_EQ(form_->Edit1->text(), expected);
    // Going back and forwards applies the rule again: a user's own text gives way, an administrator's stays.
    form_->Edit1->setText(QStringLiteral("/srv/elsewhere"));
    // Back then Next: a user's /srv/elsewhere is replaced by the user default again, while an
    // administrator's text is kept.
    Click(QStringLiteral("Button6"));
    Click(QStringLiteral("Button13"));
    EXPECT_EQ(form_->Edit1->text(), c.administrator ? QStringLiteral("/srv/elsewhere") : expected);
  }
}

// An empty chosen folder makes the scripted dialog act as cancelled, which must leave the text as
// it was; both openings are recorded, and the first is checked for the dialog's title.
TEST_F(WizardTest, BrowseSetsExactlyTheChosenFolderAndCancelKeepsTheText) {
  Click(QStringLiteral("Button1"));
  Click(QStringLiteral("RadioButton1"));
  Click(QStringLiteral("Button13"));
  const QString before = form_->Edit1->text();
  platform_.chosen_folder.clear();  // cancelled
  Click(QStringLiteral("Button5"));
  EXPECT_EQ(form_->Edit1->text(), before);
  platform_.chosen_folder = home_ + QStringLiteral("/Apps");
  Click(QStringLiteral("Button5"));
  EXPECT_EQ(form_->Edit1->text(), home_ + QStringLiteral("/Apps"));
  ASSERT_EQ(platform_.browse_titles.size(), 2);
  EXPECT_EQ(platform_.browse_titles[0], QStringLiteral("Select Destination Location:"));
}

// The folder dialog opens at the destination typed, or the nearest folder above it that exists,
// else the home folder: never at a folder that is not there (a fresh account has no Desktop).
TEST_F(WizardTest, BrowseOpensAtAFolderThatExists) {
  // A path that does not exist walks up to its nearest existing parent, e.g. "~/Apps/Not/There"
  // opens at "~/Apps", and ".." or "." parts are worked out; relative and empty texts open at the
  // home folder.
  const struct {
    const char* typed;  // "~" is the home folder
    const char* start;
  } cases[] = {
      {"~/Apps", "~/Apps"},
      {"~/Apps/Not/There", "~/Apps"},
      {"~/.local/share/Velmora Mottlecast Converter", "~"},
      {"~/Apps/../Apps/./", "~/Apps"},
      {"relative/folder", "~"},
      {"", "~"},
  };
  // With Desktop gone, a dialog started at ~/Desktop would be a start at a folder that does not
  // exist.
  ASSERT_TRUE(QDir(home_ + QStringLiteral("/Desktop")).removeRecursively());
  for (const auto& c : cases) {
    // Made again for each case; mkpath also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(home_ + QStringLiteral("/Apps")));
    // Cleared so that index 0 below is this case's start.
    platform_.browse_starts.clear();
    form_->Edit1->setText(QString::fromUtf8(c.typed).replace(QStringLiteral("~"), home_));
    Click(QStringLiteral("Button5"));
    ASSERT_EQ(platform_.browse_starts.size(), 1) << c.typed;
    EXPECT_EQ(platform_.browse_starts[0], QString::fromUtf8(c.start).replace(QStringLiteral("~"), home_)) << c.typed;
  }
}

// The disk space the destination page names is what the payload takes, in tenths of a MB
// rounded up.
TEST(WizardTexts, TheDiskSpaceNoteIsThePayloadsSize) {
  // One tenth of a MB is 104857.6 bytes, so 104857 bytes is still 0.1 and 104858 is 0.2; exactly
  // 1572864 bytes is 1.5, one byte more is 1.6, and a single byte is 0.1, never 0.0.
  const struct {
    qint64 bytes;
    const char* megabytes;
  } cases[] = {{1, "0.1"}, {104857, "0.1"}, {104858, "0.2"}, {1048576, "1.0"}, {1572864, "1.5"}, {1572865, "1.6"}, {12582912, "12.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(setup::DiskSpaceText(c.bytes),
              QStringLiteral("The program requires at least %1 MB of disk space.").arg(QLatin1String(c.megabytes)))
        << c.bytes;
  }
}

// The expected size is the sum of the six payload files in the test payload folder.
TEST_F(WizardTest, TheDestinationPageNamesTheSpaceTheFilesTake) {
  qint64 bytes = 0;
  for (const char* file : {"help.html", "program.sh", "uninstaller.sh", "Setup.ini", "icon.svg", "picture.png"}) {
    bytes += QFileInfo(QStringLiteral(MOTTLECAST_TEST_PAYLOAD_DIR "/") + QLatin1String(file)).size();
  }
  // A missing file counts as size 0, so this guards against finding none of them.
  ASSERT_GT(bytes, 0);
  EXPECT_EQ(form_->Label9->text(), setup::DiskSpaceText(bytes));
  // A payload of one data item whose reader supplies 1572864 bytes must change the note at once to
  // exactly 1.5 MB.
  form_->UsePayload({{1, QStringLiteral("big"), setup::PayloadItem::Kind::Data}}, [](int, QByteArray* data) {
    *data = QByteArray(1572864, 'x');
    return true;
  });
  EXPECT_EQ(form_->Label9->text(), QStringLiteral("The program requires at least 1.5 MB of disk space."));
}

// Runs with the desktop icon kept and with it unchecked; the icon line Label25 on the ready page
// follows the box, while the heading Label24 always shows.
TEST_F(WizardTest, TheSummaryShowsTheFolderAndTheChosenTasks) {
  for (const bool icon : {true, false}) {
    SetUp();
    Click(QStringLiteral("Button1"));
    Click(QStringLiteral("RadioButton1"));
    Click(QStringLiteral("Button13"));
    form_->Edit1->setText(QStringLiteral("/srv/Some Folder"));
    Click(QStringLiteral("Button3"));
    if (!icon) Click(QStringLiteral("CheckBox1"));
    EXPECT_EQ(form_->CheckBox1->isChecked(), icon);
    Click(QStringLiteral("Button7"));
    EXPECT_EQ(form_->Label20->text(), QStringLiteral("/srv/Some Folder"));
    EXPECT_EQ(form_->Label30->text(), QStringLiteral("/srv/Some Folder"));
    EXPECT_EQ(form_->Label22->text(), kProduct);
    EXPECT_EQ(form_->Label25->isVisible(), icon);
    EXPECT_TRUE(form_->Label24->isVisible());
  }
}

// The ready page shows the folder the installation will use, not the raw text: "~/" and ".."
// worked out, and a text that names no folder as typed with its line breaks made visible.
TEST_F(WizardTest, TheSummaryShowsTheFolderThatWillBeUsed) {
  // The first case uses a literal "~" so the wizard must expand it; "\n" and "\r\n" each become a
  // single visible mark, and the field itself keeps the raw text.
  const struct {
    QString typed;
    QString shown;  // "<home>" stands for the home folder
  } cases[] = {
      {QStringLiteral("~/Apps/../Dots Place"), QStringLiteral("<home>/Dots Place")},
      {QStringLiteral("/srv//x/./y/"), QStringLiteral("/srv/x/y")},
      {QStringLiteral("~"), QStringLiteral("<home>")},
      {QStringLiteral("/"), QStringLiteral("/")},
      {QStringLiteral("<home>/Apps/Name\n"), QStringLiteral("<home>/Apps/Name\u21B5")},
      {QStringLiteral("/srv/two\r\nlines"), QStringLiteral("/srv/two\u21B5lines")},
      {QStringLiteral("relative/folder"), QStringLiteral("relative/folder")},
  };
  for (const auto& c : cases) {
    SetUp();
    // The placeholder is swapped in both the typed text and the expected text, because home_
    // changes with each SetUp.
    QString typed = c.typed;
    typed.replace(QStringLiteral("<home>"), home_);
    QString shown = c.shown;
    shown.replace(QStringLiteral("<home>"), home_);
    Click(QStringLiteral("Button1"));
    Click(QStringLiteral("RadioButton1"));
    Click(QStringLiteral("Button13"));
    form_->Edit1->setText(typed);
    Click(QStringLiteral("Button3"));
    Click(QStringLiteral("Button7"));
    EXPECT_EQ(form_->Label20->text(), shown) << c.typed.toStdString();
    EXPECT_EQ(form_->Label30->text(), shown) << c.typed.toStdString();
    EXPECT_EQ(form_->Edit1->text(), typed) << c.typed.toStdString();
  }
}

// Every page's cancel button must ask the same single question with a fixed caption and text; a
// yes quits once, a no quits never, and the page stays the same in both cases.
TEST_F(WizardTest, EveryCancelAsksTheExitQuestion) {
  const struct {
    const char* path;    // clicks to reach the page
    const char* cancel;  // its cancel button
  } cases[] = {
      {"", "Button2"},
      {"Button1", "Button16"},
      {"Button1 RadioButton1 Button13", "Button4"},
      {"Button1 RadioButton1 Button13 Button3", "Button8"},
      {"Button1 RadioButton1 Button13 Button3 Button7", "Button11"},
  };
  for (const auto& c : cases) {
    for (const bool yes : {false, true}) {
      SetUp();
      // The records live in platform_, which SetUp does not renew, so they are cleared for each
      // case.
      platform_.questions.clear();
      platform_.quits = 0;
      for (const QString& name : QString::fromUtf8(c.path).split(QLatin1Char(' '), Qt::SkipEmptyParts)) Click(name);
      const QString page = Page();
      // One scripted reply for the one question expected.
      platform_.answers = {yes};
      Click(QLatin1String(c.cancel));
      ASSERT_EQ(platform_.questions.size(), 1u) << c.cancel;
      EXPECT_EQ(platform_.questions[0].caption, QStringLiteral("Tip"));
      EXPECT_EQ(platform_.questions[0].text,
                QStringLiteral("Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\n"
                               "You may run setup again another time to complete the installed.\nExit Setup?"));
      EXPECT_EQ(platform_.quits, yes ? 1 : 0) << c.cancel;
      EXPECT_EQ(Page(), page) << c.cancel;
    }
  }
}

// A refused close returns false and keeps the window, and an accepted one quits once; on the
// finished page, closing asks nothing, starts nothing and still quits once.
TEST_F(WizardTest, TheCloseBoxAsksExceptOnTheFinishedPage) {
  platform_.answers = {false};
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(platform_.questions.size(), 1u);
  platform_.answers = {true};
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(platform_.quits, 1);

  // The form is new, but the question and quit records from the first half are still there.
  SetUp();
  platform_.questions.clear();
  platform_.quits = 0;
  // The finished page is reached by swapping the visible frames directly, without running an
  // installation.
  form_->Panel1->hide();
  form_->Panel6->show();
  EXPECT_TRUE(form_->close());
  EXPECT_TRUE(platform_.questions.empty());
  EXPECT_TRUE(platform_.started.isEmpty());
  EXPECT_EQ(platform_.quits, 1);
}

// The started path is InstallDir with the program's file name appended, e.g. "<home>/App/" gives
// "<home>/App/Mottlecast"; with the box cleared, nothing starts, yet the wizard hides and quits
// once.
TEST_F(WizardTest, FinishStartsTheInstalledProgramOnlyWhenAsked) {
  for (const bool launch : {true, false}) {
    SetUp();
    platform_.started.clear();
    platform_.quits = 0;
    form_->InstallDir = home_ + QStringLiteral("/App/");
    form_->Panel1->hide();
    form_->Panel6->show();
    form_->CheckBox3->setChecked(launch);
    QTest::mouseClick(form_->Button15, Qt::LeftButton);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(platform_.started, launch ? QStringList{home_ + QStringLiteral("/App/Mottlecast")} : QStringList());
    EXPECT_EQ(platform_.quits, 1);
  }
}

// The error texts give no advice that does not hold for this program: no other folder is ever
// chosen by itself, there is no "Run as administrator" on a right click, and a text that names
// no folder has nothing to do with privileges.
TEST(WizardTexts, ErrorTextsPromiseOnlyWhatTheProgramDoes) {
  // Each text must not contain its phrase in any letter case.
  const struct {
    QString text;
    const char* claim;
  } cases[] = {
      {setup::InstallErrorText(), "auto choosing another installation directory"},
      {setup::InstallErrorText(), "right click"},
      {setup::UnusableFolderText(), "privileges"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.text.contains(QLatin1String(c.claim), Qt::CaseInsensitive)) << c.claim << " in " << c.text.toStdString();
  }
}

TEST_F(WizardTest, CaptionsAreTheProgramsOwnTexts) {
  // The expected captions spell out the default product name, so any other name skips the test.
  if (kProduct != QStringLiteral("Velmora Mottlecast Converter")) GTEST_SKIP() << "the texts are those of the default product name";
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Setup-") + kProduct);
  EXPECT_EQ(form_->size(), QSize(494, 358));
  const QString version = QString::fromUtf8(setup::build::kVersion);
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"Label1", QStringLiteral("Welcome to the Velmora Mottlecast ")},
      {"Label2", QStringLiteral("Converter Setup Wizard")},
      {"Label3", QStringLiteral("This will install Velmora Mottlecast Converter %1 on your ").arg(version)},
      {"Label4", QStringLiteral("computer. Click Next to continue,or Cancel to exit Setup.")},
      {"Button1", QStringLiteral("Next >")},
      {"Button2", QStringLiteral("Cancel")},
      {"Label40", QStringLiteral("License Agreement")},
      {"Label34", QStringLiteral("Please read the following important information before continuing.")},
      {"Label41", QStringLiteral("Please read the following License Agreement. You must accept the terms of this")},
      {"Label42", QStringLiteral("agreement before continuing with the installation.")},
      {"RadioButton1", QStringLiteral("I accept the agreement")},
      {"RadioButton2", QStringLiteral("I don't accept the agreement")},
      {"Button17", QStringLiteral("< Back")},
      {"Button13", QStringLiteral("Next >")},
      {"Label8", QStringLiteral("Select Destination Location")},
      {"Label6", QStringLiteral("Where should Velmora Mottlecast Converter be install?")},
      {"Label5", QStringLiteral("Setup will install Velmora Mottlecast Converter into the following folder.")},
      {"Label7", QStringLiteral("To continue,click Next,If you would like to select a different folder,click Browse.")},
      {"Button5", QStringLiteral("Browse...")},
      {"Label12", QStringLiteral("Select Additional Tasks")},
      {"Label11", QStringLiteral("which additional tasks should be performed?")},
      {"Label10", QStringLiteral("Select the additional tasks you would like setup to perform while installing Velmora Mottlecast ")},
      {"Label13", QStringLiteral("Converter,then click Next.")},
      {"Label14", QStringLiteral("Additional icons:")},
      {"CheckBox1", QStringLiteral("Create a desktop icon")},
      {"Label17", QStringLiteral("Ready to install")},
      {"Label16", QStringLiteral("Setup now ready to begin installing Velmora Mottlecast Converter on your computer.")},
      {"Label15", QStringLiteral("Click install to continue with the installation,or click Back if you want to review or")},
      {"Label18", QStringLiteral("change any settings.")},
      {"Label19", QStringLiteral("Destination location:")},
      {"Label21", QStringLiteral("Start Menu folder:")},
      {"Label22", QStringLiteral("Velmora Mottlecast Converter")},
      {"Label23", QStringLiteral("Additional tasks:")},
      {"Label24", QStringLiteral("Additional icons:")},
      {"Label25", QStringLiteral("Create a desktop icon")},
      {"Button9", QStringLiteral("Install")},
      {"Label29", QStringLiteral("Installing")},
      {"Label28", QStringLiteral("Please wait while Setup installs Velmora Mottlecast Converter on your Computer.")},
      {"Label27", QStringLiteral("Extracting files...")},
      {"Button14", QStringLiteral("Cancel")},
      {"Label38", QStringLiteral("Completing the Setup Wizard.")},
      {"Label32", QStringLiteral("Setup has finished installing Velmora Mottlecast Converter ")},
      {"Label31", QStringLiteral("on your computer. The application may be launched by click the")},
      {"Label33", QStringLiteral("installed icon.")},
      {"CheckBox3", QStringLiteral("Launch Velmora Mottlecast Converter")},
      {"Button15", QStringLiteral("Finish")},
  };
  // Labels and buttons give their text in different ways; a widget that is neither leaves shown
  // empty, and so fails against any non-empty text.
  for (const auto& c : cases) {
    QWidget* widget = form_->findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
    EXPECT_EQ(shown, c.text) << c.name;
  }
  // Both check boxes start checked, the two lists and the widget named test stay hidden, and
  // ListBox1 holds six entries.
  EXPECT_TRUE(form_->CheckBox1->isChecked());
  EXPECT_TRUE(form_->CheckBox3->isChecked());
  EXPECT_FALSE(form_->ListBox1->isVisible());
  EXPECT_FALSE(form_->ListBox2->isVisible());
  EXPECT_FALSE(form_->test->isVisible());
  EXPECT_EQ(form_->ListBox1->count(), 6);
}

}  // namespace
