// The installation behind the wizard's Install button, driven through the wizard as a user does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>

#include "desktop_validate.h"
#include "exec_line.h"
#include "setup/build_settings.h"
#include "setup/desktop_entry.h"
#include "setup/install_folder.h"
#include "setup/setup_form.h"
#include "setup/uninstall_registry.h"
#include "setup/uninstaller.h"
#include "setup_test_env.h"
#include "wizard_fixture.h"

namespace {

using setup::TForm1;

// Product name from the build settings. It names the menu folder, the desktop icon's file and the
// title line of Uninstall.txt, and with its spaces removed it is the uninstall registry key.
const QString kProduct = QString::fromUtf8(setup::build::kProductName);

// One installed file: its path relative to the installation folder, its source in the test payload
// folder and the mode it must end with.
struct PayloadFile {
  QString name;
  QString source;  // in the test payload folder
  mode_t mode;
};

// The test payload as the installed folder should hold it, in payload order.
std::vector<PayloadFile> ExpectedPayload() {
  // Order matters: ExpectedLines lists the files in this order, as Uninstall.txt must, and the
  // last one, guide/picture.png, is the name the progress label shows when copying ends.
  // Executables get 0755 and data files 0644.
  return {
      {QStringLiteral("Help.html"), QStringLiteral("help.html"), 0644},
      {QStringLiteral("Mottlecast"), QStringLiteral("program.sh"), 0755},
      {QStringLiteral("unin00000"), QStringLiteral("uninstaller.sh"), 0755},
      {QStringLiteral("Setup.ini"), QStringLiteral("Setup.ini"), 0644},
      {QStringLiteral("mottlecast.svg"), QStringLiteral("icon.svg"), 0644},
      {QStringLiteral("guide/picture.png"), QStringLiteral("picture.png"), 0644},
  };
}

QByteArray Read(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as the marker "<unreadable>", so a missing file fails a
  // comparison with real content instead of matching empty content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool Write(const QString& path, const QByteArray& bytes) {
  // Makes the parent folders first, so tests can put blockers and user files at any depth; returns
  // true only when every byte was written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t ModeOf(const QString& path) {
  struct stat facts {};
  // A path that cannot be stat'ed gives mode 0, which no expected mode equals.
  if (::stat(QFile::encodeName(path).constData(), &facts) != 0) return 0;
  return facts.st_mode & 07777;
}

// Every file under `folder` (hidden ones too) by its path relative to it, with its bytes; a
// folder shows as its path with a trailing '/'.
std::map<QString, QByteArray> FolderContents(const QString& folder) {
  // std::map keeps entries sorted by path, so two snapshots of a folder compare equal exactly when
  // they hold the same paths with the same bytes.
  std::map<QString, QByteArray> contents;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(folder).relativeFilePath(path);
    if (it.fileInfo().isDir()) {
      // Folders are recorded with an empty value and a trailing '/', so an empty folder left
      // behind still shows up as a difference.
      contents[relative + QLatin1Char('/')] = QByteArray();
    } else {
      contents[relative] = Read(path);
    }
  }
  return contents;
}

// Drives the wizard through form_, the TForm1 the fixture shows. It inspects platform_, which
// records the messages, questions, beeps and quits the wizard produced and supplies the answers
// and choices the wizard asks for.
class InstallTest : public testsetup::WizardFixture {
 protected:
  QString Home() const { return home_; }
  QString Desktop() const { return home_ + QStringLiteral("/Desktop/"); }
  // Desktop and Menu both end in '/', so entry names are appended directly; the menu entries live
  // in a folder named after the product inside the applications folder.
  QString Menu() const { return home_ + QStringLiteral("/.local/share/applications/") + kProduct + QLatin1Char('/'); }

  void Click(QAbstractButton* button) { testsetup::ClickButton(button); }

  // From the welcome page to the ready page with `folder` typed in and the desktop icon chosen or not.
  void GoToReadyPage(const QString& folder, bool desktop_icon = true) {
    // Button1 leads to Panel1_5, where RadioButton1 is picked and Button13 leads to the
    // destination page Panel2. Button3 goes on to Panel3, where CheckBox1 sets the desktop icon,
    // and Button7 goes to the ready page.
    Click(form_->Button1);
    Click(form_->RadioButton1);
    Click(form_->Button13);
    form_->Edit1->setText(folder);
    Click(form_->Button3);
    form_->CheckBox1->setChecked(desktop_icon);
    Click(form_->Button7);
    // A failed ASSERT here returns only from this helper, so Install still clicks Button9
    // afterwards.
    ASSERT_EQ(form_->CurrentPage(), form_->Panel4);
  }
  void Install(const QString& folder, bool desktop_icon = true) {
    GoToReadyPage(folder, desktop_icon);
    // Button9 is the Install button. The copy runs inside this click, so on return the wizard is
    // either on the finish page Panel6 or back on Panel2 after a message.
    Click(form_->Button9);
  }

  // The lines of `dir`/Uninstall.txt, which must end every line with CR LF.
  QStringList UninstallLines(const QString& dir) {
    const QByteArray text = Read(dir + QStringLiteral("Uninstall.txt"));
    // Every line, the last included, must end in CR LF; a bare '\n' inside a line would mean an
    // LF-only break, and the loop below flags it.
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    // Splitting text that ends in CR LF leaves an empty last piece, which is removed so the list
    // holds only real lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    return lines;
  }

  QStringList ExpectedLines(const QString& dir, bool desktop, bool menu) {
    // Expected list: a title line, the payload files in payload order, the desktop icon if chosen,
    // the four menu entries, and Uninstall.txt itself last. That makes 1 + 6 + 1 + 4 + 1 = 13
    // lines with the icon and 12 without.
    QStringList lines{kProduct + QStringLiteral(" Uninstall")};
    for (const PayloadFile& file : ExpectedPayload()) lines << dir + file.name;
    if (desktop) lines << Desktop() + kProduct + QStringLiteral(".desktop");
    if (menu) {
      lines << Menu() + QStringLiteral("Mottlecast.desktop") << Menu() + kProduct + QStringLiteral(" Help.desktop")
            << Menu() + QStringLiteral("Uninstall.desktop") << Menu() + kProduct + QStringLiteral(" on the Web.desktop");
    }
    return lines << dir + QStringLiteral("Uninstall.txt");
  }

  void ExpectPayloadInstalled(const QString& dir) {
    for (const PayloadFile& file : ExpectedPayload()) {
      // Each installed file must match its source in the payload folder byte for byte and carry
      // its expected mode.
      EXPECT_EQ(Read(dir + file.name), Read(QStringLiteral(MOTTLECAST_TEST_PAYLOAD_DIR "/") + file.source)) << file.name.toStdString();
      EXPECT_EQ(ModeOf(dir + file.name), file.mode) << file.name.toStdString();
    }
  }

  QString Registry(const QString& value) {
    // The registry is an INI file in the home's .config folder. The key is the product name with
    // its spaces removed, so a name "A B" gives the key "AB".
    QSettings registry(home_ + QStringLiteral("/.config/HKEY_CURRENT_USER.ini"), QSettings::IniFormat);
    QString key = kProduct;
    key.remove(QLatin1Char(' '));
    return registry.value(QStringLiteral("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/") + key + QLatin1Char('/') + value).toString();
  }

  QStringList MessageTexts() const {
    // The texts are joined into the failure output so that an unexpected message shows what it
    // said.
    QStringList texts;
    for (const auto& message : platform_.messages) texts << message.text;
    return texts;
  }
};

TEST_F(InstallTest, FullInstallWritesThePayloadTheListTheEntryAndTheShortcuts) {
  for (const bool desktop_icon : {true, false}) {
    SCOPED_TRACE(desktop_icon ? "with the desktop icon" : "without the desktop icon");
    // SetUp runs again for each pass, so the second install starts from a fresh state rather than
    // on top of the first.
    SetUp();
    const QString dir = Home() + QStringLiteral("/Programs/Mottlecast/");
    Install(Home() + QStringLiteral("/Programs/Mottlecast"), desktop_icon);

    EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
    EXPECT_TRUE(platform_.messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    // InstallDir gains a trailing '/' even though the folder was typed without one.
    EXPECT_EQ(form_->InstallDir, dir);
    ExpectPayloadInstalled(dir);

    const QStringList lines = UninstallLines(dir);
    EXPECT_EQ(lines, ExpectedLines(dir, desktop_icon, true));
    EXPECT_EQ(lines.size(), desktop_icon ? 13 : 12);
    // ListBox2 must show the same lines in the same order as the file.
    for (int i = 0; i < form_->ListBox2->count(); ++i) EXPECT_EQ(form_->ListBox2->item(i)->text(), lines.value(i));

    EXPECT_EQ(form_->ProgressBar1->minimum(), 1);
    // The progress bar counts payload items from 1 to 6 and ends full, and Label30 still names the
    // last file written.
    EXPECT_EQ(form_->ProgressBar1->maximum(), 6);
    EXPECT_EQ(form_->ProgressBar1->value(), 6);
    EXPECT_EQ(form_->Label30->text(), dir + QStringLiteral("guide/picture.png"));

    EXPECT_EQ(Registry(QStringLiteral("DisplayName")), kProduct);
    // The uninstall command is the uninstaller's path in double quotes, so a folder with spaces
    // stays one word.
    EXPECT_EQ(Registry(QStringLiteral("UninstallString")), QLatin1Char('"') + dir + QStringLiteral("unin00000\""));
    EXPECT_EQ(Registry(QStringLiteral("DisplayIcon")), dir + QStringLiteral("Mottlecast"));
    EXPECT_EQ(Registry(QStringLiteral("InstallLocation")), dir);
    EXPECT_EQ(Registry(QStringLiteral("Publisher")), QString::fromUtf8(setup::build::kPublisher));
    for (const char* value : {"URLInfoAbout", "HelpLink", "URLUpdateInfo"}) {
      EXPECT_EQ(Registry(QLatin1String(value)), QString::fromUtf8(setup::build::kHomePage)) << value;
    }

    const QString desktop_entry = Desktop() + kProduct + QStringLiteral(".desktop");
    EXPECT_EQ(QFileInfo::exists(desktop_entry), desktop_icon);
    if (desktop_icon) {
      // The desktop icon's entry file is given mode 0755.
      EXPECT_EQ(ModeOf(desktop_entry), 0755u);
    }
    const QString web = QString::fromUtf8(Read(Menu() + kProduct + QStringLiteral(" on the Web.desktop")));
    EXPECT_EQ(testsetup::EntryValue(web, QStringLiteral("Type")), QStringLiteral("Link"));
    EXPECT_EQ(testsetup::EntryValue(web, QStringLiteral("URL")), QString::fromUtf8(setup::build::kHomePage));
    const QString help = QString::fromUtf8(Read(Menu() + kProduct + QStringLiteral(" Help.desktop")));
    // The help entry points at Help.html through a local-file URL that converts back to the
    // installed path.
    EXPECT_EQ(QUrl(testsetup::EntryValue(help, QStringLiteral("URL"))).toLocalFile(), dir + QStringLiteral("Help.html"));
    const QString uninstall = QString::fromUtf8(Read(Menu() + QStringLiteral("Uninstall.desktop")));
    // Menus show entries by name, not by folder: the uninstaller's says what it uninstalls.
    EXPECT_EQ(testsetup::EntryValue(uninstall, QStringLiteral("Name")), QStringLiteral("Uninstall ") + kProduct);
    EXPECT_EQ(testsetup::ParseExecValue(testsetup::EntryValue(uninstall, QStringLiteral("Exec"))), QStringList{dir + QStringLiteral("unin00000")});
    const QString program = QString::fromUtf8(Read(Menu() + QStringLiteral("Mottlecast.desktop")));
    EXPECT_EQ(testsetup::EntryValue(program, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Video;"));
    EXPECT_EQ(testsetup::EntryValue(program, QStringLiteral("Icon")), dir + QStringLiteral("mottlecast.svg"));
  }
}

// A user's whole way through the wizard, page by page with its own buttons, ends with the program
// installed, and every desktop entry written passes desktop-file-validate.
TEST_F(InstallTest, EveryPageToTheFinishAndEveryEntryWrittenValidates) {
  // Records each page the wizard shows, once and in order; a page is added only when it differs
  // from the last one recorded.
  QStringList pages{form_->CurrentPage()->objectName()};
  const auto step = [&](QAbstractButton* button) {
    Click(button);
    if (form_->CurrentPage() && form_->CurrentPage()->objectName() != pages.last()) pages << form_->CurrentPage()->objectName();
  };
  // Panel5 is shown only while the files are copied inside Button9's click, so it is caught from
  // the progress bar's value changes rather than after a step.
  QObject::connect(form_->ProgressBar1, &QProgressBar::valueChanged, form_.get(), [&] {
    if (form_->CurrentPage()->objectName() != pages.last()) pages << form_->CurrentPage()->objectName();
  });
  step(form_->Button1);
  step(form_->RadioButton1);
  step(form_->Button13);
  // The field is cleared and filled key by key, as a user types. The leading '~' must become the
  // home folder, and the quotes and percent sign must survive into the folder name.
  form_->Edit1->clear();
  QTest::keyClicks(form_->Edit1, QStringLiteral("~/Programs/Mottlecast \"GIF\" 100%"));
  step(form_->Button3);
  step(form_->Button7);
  step(form_->Button9);
  EXPECT_EQ(pages, (QStringList{QStringLiteral("Panel1"), QStringLiteral("Panel1_5"), QStringLiteral("Panel2"), QStringLiteral("Panel3"),
                                QStringLiteral("Panel4"), QStringLiteral("Panel5"), QStringLiteral("Panel6")}));
  EXPECT_TRUE(platform_.messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
  const QString dir = Home() + QStringLiteral("/Programs/Mottlecast \"GIF\" 100%/");
  ExpectPayloadInstalled(dir);

  QStringList entries;
  for (const QString& line : UninstallLines(dir)) {
    if (line.endsWith(QLatin1String(".desktop"))) entries << line;
  }
  // Uninstall.txt lists every .desktop file written, so filtering its lines finds them all.
  EXPECT_EQ(entries.size(), 5);  // the desktop icon and four menu entries
  for (const QString& entry : entries) EXPECT_EQ(testsetup::DesktopFileRemarks(entry), QString()) << entry.toStdString();

  // With CheckBox3 cleared, Button15 quits once and starts no program.
  form_->CheckBox3->setChecked(false);
  Click(form_->Button15);
  EXPECT_EQ(platform_.quits, 1);
  EXPECT_TRUE(platform_.started.isEmpty());
}

// The program's entries start it as a launcher does, on its own and with a video opened with it,
// and offer it for the video types the package's desktop entry lists.
TEST_F(InstallTest, TheExecLineOfAnAwkwardFolderStartsTheInstalledProgram) {
  // The folder name carries a quote, '$', '%', '`', a backslash and '&', each of which Exec
  // parsing treats specially.
  const QString folder = Home() + QStringLiteral("/My \"Apps\" $HOME 100% `x` \\ & more/") + kProduct;
  const QString dir = folder + QLatin1Char('/');
  Install(folder);
  ASSERT_EQ(form_->CurrentPage(), form_->Panel6);
  // Both entries must offer the program for exactly the MIME types in the package's own desktop
  // entry; video/mp4 is checked so that the list cannot be empty.
  const QString package_types =
      testsetup::EntryValue(QString::fromUtf8(Read(QStringLiteral(MOTTLECAST_PACKAGE_DESKTOP_ENTRY))), QStringLiteral("MimeType"));
  ASSERT_TRUE(package_types.contains(QStringLiteral("video/mp4;")));
  for (const QString& entry_file : {Menu() + QStringLiteral("Mottlecast.desktop"), Desktop() + kProduct + QStringLiteral(".desktop")}) {
    SCOPED_TRACE(entry_file.toStdString());
    const QString entry = QString::fromUtf8(Read(entry_file));
    EXPECT_EQ(testsetup::EntryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    // Path is stored escaped as a string value, so it is unescaped before the comparison.
    EXPECT_EQ(setup::UnescapeValue(testsetup::EntryValue(entry, QStringLiteral("Path"))), dir);
    EXPECT_EQ(testsetup::EntryValue(entry, QStringLiteral("MimeType")), package_types);
    const QString clip = Home() + QStringLiteral("/clips/a b & \"c\" 50%.mp4");
    const struct {
      std::optional<QString> file;
      QByteArray mark;
    } launches[] = {{std::nullopt, "started\n"}, {clip, "started\n" + clip.toUtf8() + "\n"}};
    for (const auto& launch : launches) {
      const auto command = testsetup::ParseExecValue(testsetup::EntryValue(entry, QStringLiteral("Exec")), launch.file);
      ASSERT_TRUE(command.has_value());
      ASSERT_EQ(command->first(), dir + QStringLiteral("Mottlecast"));

      // Started as a launcher would, without a shell: the stand-in program leaves its mark.
      const QString mark = Home() + QStringLiteral("/started");
      QFile::remove(mark);
      QProcess process;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      // The environment variable tells the installed program where to leave its mark, and the old
      // mark is removed first so a stale one cannot pass.
      environment.insert(QStringLiteral("MOTTLECAST_TEST_MARK"), mark);
      process.setProcessEnvironment(environment);
      process.setWorkingDirectory(setup::UnescapeValue(testsetup::EntryValue(entry, QStringLiteral("Path"))));
      // QProcess starts the program directly with the parsed argument list, so a quoting error in
      // Exec shows up as a wrong path or argument instead of being absorbed by a shell.
      process.start(command->first(), command->mid(1));
      ASSERT_TRUE(process.waitForFinished(10000));
      EXPECT_EQ(process.exitCode(), 0);
      EXPECT_EQ(Read(mark), launch.mark);
    }
  }
}

// A second run offers the folder of the installation it finds registered, for users and
// administrators alike, as long as that installation is still there.
TEST_F(InstallTest, ASecondRunOffersTheExistingInstallation) {
  for (const bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "user");
    SetUp();
    platform_.administrator = administrator;
    const QString folder = Home() + QStringLiteral("/Programs/My Mottlecast");
    Install(folder);
    ASSERT_EQ(form_->CurrentPage(), form_->Panel6);
    // A fresh run offers /opt/<product> to an administrator and the fixture's user default to
    // everyone else.
    const QString fresh_default = administrator ? QStringLiteral("/opt/") + kProduct : UserDefault();
    for (const bool still_there : {true, false}) {
      if (!still_there) {
        // Removing only Uninstall.txt is enough for the next run to stop offering the folder.
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Uninstall.txt")));
      }
      // A new form acts as a second run of the setup program over the same home and registry.
      form_ = std::make_unique<TForm1>();
      form_->show();
      Click(form_->Button1);
      Click(form_->RadioButton1);
      Click(form_->Button13);
      EXPECT_EQ(form_->Edit1->text(), still_there ? folder : fresh_default);
    }
  }
}

// On an account without a desktop folder the setup program makes one for the icon, and the
// uninstaller takes it back along with the uninstall entry's file; a desktop folder that was
// there stays, and so does one the user has put files into.
TEST_F(InstallTest, UninstallingTakesBackTheDesktopFolderSetupMade) {
  const struct {
    const char* what;
    bool desktop_before;
    bool reinstall;
    bool user_file;
    bool desktop_after;
  } cases[] = {
      {"made by setup", false, false, false, false},
      {"made by setup, installed twice", false, true, false, false},
      {"made by setup, the user's file put there", false, false, true, true},
      {"there before", true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (!c.desktop_before) {
      // Removing the desktop folder makes the setup program create one for the icon.
      ASSERT_TRUE(QDir(Desktop()).removeRecursively());
    }
    const QString dir = Home() + QStringLiteral("/App/");
    // The reinstall case runs setup twice, so the second run finds a desktop folder that setup
    // itself made and must keep the record of that.
    for (int run = 0; run < (c.reinstall ? 2 : 1); ++run) {
      form_ = std::make_unique<TForm1>();
      form_->show();
      Install(Home() + QStringLiteral("/App"));
      ASSERT_EQ(form_->CurrentPage(), form_->Panel6);
    }
    const QString entry = Desktop() + kProduct + QStringLiteral(".desktop");
    // The icon's entry carries kMadeFolderKey as "true" when setup made the desktop folder and no
    // such key when the folder was already there. The cases expect the folder to be gone after
    // uninstalling only when setup made it and nothing of the user's was put in it.
    EXPECT_EQ(testsetup::EntryValue(QString::fromUtf8(Read(entry)), QLatin1String(setup::kMadeFolderKey)),
              c.desktop_before ? QString() : QStringLiteral("true"));
    if (c.user_file) {
      ASSERT_TRUE(Write(Desktop() + QStringLiteral("notes.txt"), "mine"));
    }
    // The one queued answer confirms the uninstaller's question.
    platform_.answers = {true};
    setup::RunUninstaller(dir);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(QFileInfo::exists(Menu()));
    EXPECT_EQ(QFileInfo(Desktop()).isDir(), c.desktop_after);
    const QString registry = Home() + QStringLiteral("/.config/HKEY_CURRENT_USER.ini");
    // With this the only registered entry, the registry file itself is removed rather than left
    // empty.
    EXPECT_FALSE(QFileInfo::exists(registry)) << Read(registry).toStdString();
  }
}

TEST_F(InstallTest, ReinstallReplacesTheProgramAndKeepsTheUsersSettings) {
  const QString dir = Home() + QStringLiteral("/App/");
  Install(Home() + QStringLiteral("/App"));
  ASSERT_EQ(form_->CurrentPage(), form_->Panel6);
  // The user's settings and a damaged program file are written before the second install.
  ASSERT_TRUE(Write(dir + QStringLiteral("Setup.ini"), "[Setup]\nOutputDir=/home/ann/gifs\nOutputOption=1\n"));
  ASSERT_TRUE(Write(dir + QStringLiteral("Mottlecast"), "trunc"));

  form_ = std::make_unique<TForm1>();
  form_->show();
  Install(Home() + QStringLiteral("/App"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
  EXPECT_TRUE(platform_.questions.empty());  // our own earlier installation: no question
  // Setup.ini keeps the user's text, while the damaged program is restored from the payload with
  // mode 0755.
  EXPECT_EQ(Read(dir + QStringLiteral("Setup.ini")), QByteArray("[Setup]\nOutputDir=/home/ann/gifs\nOutputOption=1\n"));
  EXPECT_EQ(Read(dir + QStringLiteral("Mottlecast")), Read(QStringLiteral(MOTTLECAST_TEST_PAYLOAD_DIR "/program.sh")));
  EXPECT_EQ(ModeOf(dir + QStringLiteral("Mottlecast")), 0755u);
  EXPECT_EQ(UninstallLines(dir), ExpectedLines(dir, true, true));
}

// A folder that holds anything but an earlier installation of ours is installed into only after
// a question, which offers a new folder named after the program inside it. "~/x/.." is the home.
TEST_F(InstallTest, AFolderHoldingOtherFilesIsInstalledIntoOnlyAfterAQuestion) {
  const struct {
    const char* what;
    const char* typed;       // "~" is the home folder
    const char* other_file;  // relative to the typed folder
    int choice;              // 0 new folder, 1 this folder, 2 back
    // A choice of -1 queues no answer, which the wizard treats as the question being closed. Both
    // Back and closing leave the wizard on Panel2 with nothing installed.
    const char* installed;   // relative to the home; "" when nothing is installed
  } cases[] = {
      {"a file of the same name, back", "~/Shared", "Mottlecast", 2, ""},
      {"a file of the same name, this folder", "~/Shared", "Mottlecast", 1, "Shared/"},
      {"a file of the same name, new folder", "~/Shared", "Mottlecast", 0, "Shared/<product>/"},
      {"another file, new folder", "~/Other", "clip.gif", 0, "Other/<product>/"},
      {"a hidden file, this folder", "~/Other", ".hidden", 1, "Other/"},
      {"the home folder, new folder", "~/x/..", "x/clip.gif", 0, "<product>/"},
      {"the home folder, closed", "~/x/..", "x/clip.gif", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    platform_.choice_questions.clear();
    // '~' is replaced with the home path before installing, and cleanPath turns "~/x/.." into the
    // home folder itself for the expected paths.
    const QString typed = QString::fromUtf8(c.typed).replace(QStringLiteral("~"), Home());
    const QString folder = QDir::cleanPath(typed) + QLatin1Char('/');
    const QString other = folder + QLatin1String(c.other_file);
    ASSERT_TRUE(Write(other, "someone else's"));
    if (c.choice >= 0) platform_.choices = {c.choice};
    Install(typed);

    ASSERT_EQ(platform_.choice_questions.size(), 1u);
    EXPECT_EQ(platform_.choice_questions[0].caption, QStringLiteral("Tip"));
    // The question names the folder and the new folder it would use instead, which is the
    // product's name inside it.
    EXPECT_EQ(platform_.choice_questions[0].text, setup::ForeignFilesText(folder, folder + kProduct));
    EXPECT_EQ(platform_.choice_buttons, (QStringList{QStringLiteral("&New folder"), QStringLiteral("&This folder"),
                                                     QStringLiteral("&Back")}));
    // The other file stays, unless the program's files were put beside it and one has its name.
    const bool replaced = c.choice == 1 && QByteArray(c.other_file) == "Mottlecast";
    EXPECT_EQ(Read(other), replaced ? Read(QStringLiteral(MOTTLECAST_TEST_PAYLOAD_DIR "/program.sh")) : QByteArray("someone else's"));
    if (*c.installed) {
      const QString dir = Home() + QLatin1Char('/') + QString::fromUtf8(c.installed).replace(QStringLiteral("<product>"), kProduct);
      EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
      EXPECT_EQ(form_->InstallDir, dir);
      ExpectPayloadInstalled(dir);
      if (c.choice == 0) {
        // Choosing a new folder also updates the destination field, without the trailing '/'.
        EXPECT_EQ(form_->Edit1->text(), dir.chopped(1));
      }
    } else {
      EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
      // Going back leaves what the user typed, and nothing is listed, created or registered.
      EXPECT_EQ(form_->Edit1->text(), typed);
      EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Uninstall.txt")));
      EXPECT_FALSE(QFileInfo::exists(folder + kProduct));
      EXPECT_TRUE(Registry(QStringLiteral("InstallLocation")).isEmpty());
    }
  }
  // An empty folder and a new one are installed into without a question, and so is an earlier
  // installation of ours with the user's GIFs beside it.
  for (const char* folder : {"Empty", "New/Folder"}) {
    SCOPED_TRACE(folder);
    SetUp();
    platform_.choice_questions.clear();
    const QString dir = Home() + QLatin1Char('/') + QLatin1String(folder);
    // The Empty folder is made on each pass; in the New/Folder pass it is unrelated to the target,
    // which does not exist yet.
    ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/Empty")));
    Install(dir);
    EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
    // A GIF of the user's placed beside the earlier installation must not count as a foreign file
    // on the second install.
    ASSERT_TRUE(Write(dir + QStringLiteral("/my clip.gif"), "GIF89a"));
    form_ = std::make_unique<TForm1>();
    form_->show();
    Install(dir);
    EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
    EXPECT_TRUE(platform_.choice_questions.empty());
  }
}

TEST_F(InstallTest, DestinationsThatCannotBeFoldersGoBackToTheDestinationPage) {
  // Relative texts must not resolve against the filesystem root, so the test first notes whether
  // Help.html and Uninstall.txt already exist there, for the check at the end.
  const bool root_had_help = QFileInfo::exists(QStringLiteral("/Help.html"));
  const bool root_had_list = QFileInfo::exists(QStringLiteral("/Uninstall.txt"));
  // Texts that name no folder get a message that says so; a folder that cannot be made, the
  // message about privileges.
  const struct {
    QString text;
    bool names_a_folder;
  } cases[] = {
      {QString(), false},
      {QStringLiteral("relative/folder"), false},
      {QStringLiteral("Programs"), false},
      {QStringLiteral("~user/x"), false},
      {QStringLiteral("<file>"), true},        // an existing file
      {QStringLiteral("<file>/inner"), true},  // a folder under a file
      {QStringLiteral("<home>/two\nlines"), false},  // could not be listed in Uninstall.txt
  };
  for (const bool administrator : {false, true}) {
    // names_a_folder picks the expected message. CreateFolderFailedText is for paths that are a
    // file or lie under one; UnusableFolderText is for texts that name no usable folder, such as
    // relative ones, "~user/x" or one holding a newline.
    for (const auto& [text, names_a_folder] : cases) {
      SCOPED_TRACE((text + (administrator ? QStringLiteral(" (administrator)") : QString())).toStdString());
      SetUp();
      platform_.messages.clear();
      platform_.administrator = administrator;
      const QString file = Home() + QStringLiteral("/a file");
      ASSERT_TRUE(Write(file, "x"));
      QString destination = text;
      destination.replace(QStringLiteral("<file>"), file);
      destination.replace(QStringLiteral("<home>"), Home());
      Install(destination);
      EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
      ASSERT_EQ(platform_.messages.size(), 1u);
      EXPECT_EQ(platform_.messages[0].text, names_a_folder ? setup::CreateFolderFailedText() : setup::UnusableFolderText());
      // What the user typed stays: a quick Next, Next, Install is refused again rather than
      // installing somewhere the user did not choose.
      EXPECT_EQ(form_->Edit1->text(), destination);
      // Pressing Next, Next and Install again with the same text must be refused in the same way,
      // with a second message.
      Click(form_->Button3);
      Click(form_->Button7);
      Click(form_->Button9);
      EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
      EXPECT_EQ(platform_.messages.size(), 2u);
      EXPECT_EQ(Read(file), QByteArray("x"));
      // Afterwards the home holds only Desktop and the test's file, so the attempt left no folder
      // or file behind.
      QStringList entries = QDir(Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
      entries.sort();
      EXPECT_EQ(entries, (QStringList{QStringLiteral("Desktop"), QStringLiteral("a file")}));
    }
  }
  EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Help.html")), root_had_help);
  EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Uninstall.txt")), root_had_list);
}

TEST_F(InstallTest, ALeadingTildeIsTheHomeFolder) {
  Install(QStringLiteral("~/Programs/Mottlecast"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
  EXPECT_EQ(form_->InstallDir, Home() + QStringLiteral("/Programs/Mottlecast/"));
  ExpectPayloadInstalled(form_->InstallDir);
}

TEST_F(InstallTest, ABlockedPayloadWriteSendsAUserBackWithTheMessage) {
  const QString dir = Home() + QStringLiteral("/Blocked/");
  // A file named guide sits where the folder for picture.png must be made, and choice 1 answers
  // the question about the folder's foreign file.
  ASSERT_TRUE(Write(dir + QStringLiteral("guide"), "a file where the guide's folder goes"));
  platform_.choices = {1};  // install into the folder that holds the blocker
  Install(Home() + QStringLiteral("/Blocked"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
  // The message says why.
  ASSERT_EQ(platform_.messages.size(), 1u);
  // The message is InstallErrorText, then a blank line, then a detail that names the blocked path.
  EXPECT_TRUE(platform_.messages[0].text.startsWith(setup::InstallErrorText() + QStringLiteral("\n\n")));
  EXPECT_TRUE(platform_.messages[0].text.contains(dir + QStringLiteral("guide"))) << platform_.messages[0].text.toStdString();
  EXPECT_EQ(form_->Edit1->text(), Home() + QStringLiteral("/Blocked"));
  // Nothing of this run stays (no half installation), nothing is registered, the blocker stays.
  EXPECT_EQ(FolderContents(dir), (std::map<QString, QByteArray>{{QStringLiteral("guide"), "a file where the guide's folder goes"}}));
  EXPECT_FALSE(QFileInfo::exists(Menu()));
  EXPECT_TRUE(Registry(QStringLiteral("InstallLocation")).isEmpty());
  // An ordinary user gets no retry in the user default folder.
  EXPECT_FALSE(QFileInfo::exists(UserDefault()));
}

TEST_F(InstallTest, AnAdministratorsBlockedWriteRetriesOnceInTheUserFolder) {
  platform_.administrator = true;
  ASSERT_TRUE(Write(Home() + QStringLiteral("/Blocked/guide"), "x"));
  platform_.choices = {1};
  Install(Home() + QStringLiteral("/Blocked"));
  // An administrator's failed write is retried in the user default folder without a message, and
  // the destination field, Label20, InstallDir and the registry all show that folder.
  EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ(form_->Edit1->text(), UserDefault());
  EXPECT_EQ(form_->Label20->text(), UserDefault());
  EXPECT_EQ(form_->InstallDir, UserDefault() + QLatin1Char('/'));
  ExpectPayloadInstalled(form_->InstallDir);
  EXPECT_EQ(Registry(QStringLiteral("InstallLocation")), UserDefault() + QLatin1Char('/'));
}

TEST_F(InstallTest, AnAdministratorsRetryHappensOnceAndOnlyInAnotherFolder) {
  const struct {
    const char* what;
    bool typed_is_fallback;
  } cases[] = {{"the fallback is blocked as well", false}, {"the blocked folder is the fallback", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    platform_.messages.clear();
    platform_.administrator = true;
    // With blockers in both the typed folder and the user default, the retry fails too; when the
    // typed folder is the user default, there is no other folder to retry in.
    ASSERT_TRUE(Write(UserDefault() + QStringLiteral("/guide"), "x"));
    ASSERT_TRUE(Write(Home() + QStringLiteral("/Blocked/guide"), "x"));
    const QString typed = c.typed_is_fallback ? UserDefault() : Home() + QStringLiteral("/Blocked");
    // choices holds an answer of 1 for each foreign-files question the run may ask.
    platform_.choices = {1, 1};  // both folders hold a blocker: install there all the same
    Install(typed);
    EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_TRUE(platform_.messages[0].text.startsWith(setup::InstallErrorText()));
    // After the failed retry the field shows the folder the user typed, not the fallback.
    EXPECT_EQ(form_->Edit1->text(), typed);
    EXPECT_FALSE(QFileInfo::exists(UserDefault() + QStringLiteral("/Uninstall.txt")));
    EXPECT_TRUE(Registry(QStringLiteral("InstallLocation")).isEmpty());
  }
}

TEST_F(InstallTest, AMissingPayloadItemIsNeverRetried) {
  platform_.administrator = true;
  std::vector<setup::PayloadItem> items{{1, QStringLiteral("Help.html"), setup::PayloadItem::Kind::Data},
                                        {2, QStringLiteral("Mottlecast"), setup::PayloadItem::Kind::Executable}};
  // The loader fills the bytes for item 1 and returns false for item 2, so that item is missing
  // from the payload.
  form_->UsePayload(items, [](int number, QByteArray* bytes) {
    if (number == 2) return false;
    *bytes = "guide";
    return true;
  });
  Install(Home() + QStringLiteral("/Missing"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
  ASSERT_EQ(platform_.messages.size(), 1u);
  // The message names the missing item from its number 2. No retry follows, even for an
  // administrator, so neither the typed folder nor the user default is created.
  EXPECT_EQ(platform_.messages[0].text, setup::InstallErrorText() + QStringLiteral("\n\nitem A2 is missing"));
  EXPECT_FALSE(QFileInfo::exists(UserDefault()));
  EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/Missing")));
}

TEST_F(InstallTest, AFailingMenuStepListsNoEntryAndKeepsNoneOfItsLinks) {
  const struct {
    const char* what;
    bool unknown_folder;
    const char* blocker;  // relative to the menu folder; "" blocks the menu folder itself
  } cases[] = {
      {"menu folder is a file", false, ""},
      {"third entry cannot be written", false, "Velmora Mottlecast Converter Help.desktop/x"},
      {"applications folder unknown", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    platform_.messages.clear();
    // Each case starts from the fixture's applications folder, and the unknown case sets it to an
    // empty string.
    platform_.applications.reset();
    if (c.unknown_folder) platform_.applications = QString();
    if (c.blocker) {
      const QString blocker = QString::fromUtf8(c.blocker).replace(QStringLiteral("Velmora Mottlecast Converter"), kProduct);
      // An empty blocker puts a file where the menu folder goes; otherwise a folder is made at the
      // path one of the entry files needs.
      ASSERT_TRUE(blocker.isEmpty() ? Write(Menu().chopped(1), "x") : QDir().mkpath(Menu() + blocker));
    }
    const QString dir = Home() + QStringLiteral("/App/");
    Install(Home() + QStringLiteral("/App"));
    ASSERT_EQ(platform_.messages.size(), 1u);
    // The menu step's failure is reported but does not stop the installation. No menu entry is
    // listed, entries written before the failure are removed, and an unknown applications folder
    // never turns into a menu folder at the root.
    EXPECT_TRUE(platform_.messages[0].text.startsWith(QLatin1String(setup::kMenuFolderError))) << platform_.messages[0].text.toStdString();
    // The program is installed and listed for the uninstaller: the wizard finishes, having said
    // what is missing.
    EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
    EXPECT_EQ(UninstallLines(dir), ExpectedLines(dir, true, false));
    EXPECT_EQ(Registry(QStringLiteral("InstallLocation")), dir);
    for (const char* entry : {"Mottlecast.desktop", "Uninstall.desktop"}) {
      EXPECT_FALSE(QFileInfo(Menu() + QLatin1String(entry)).isFile()) << entry;
    }
    EXPECT_FALSE(QFileInfo(Menu() + kProduct + QStringLiteral(" on the Web.desktop")).exists());
    EXPECT_FALSE(QFileInfo::exists(QLatin1Char('/') + kProduct));
  }
}

// A desktop icon that cannot be made is reported and not listed; the installation finishes.
TEST_F(InstallTest, AFailingDesktopIconIsReportedAndNotListed) {
  const struct {
    const char* what;
    bool unknown;
  } cases[] = {{"desktop folder unknown", true}, {"desktop folder is a file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    platform_.messages.clear();
    // Beeps are counted from zero so that the single beep of the failure can be checked.
    platform_.beeps = 0;
    platform_.desktop.reset();
    if (c.unknown) {
      platform_.desktop = QString();
    } else {
      ASSERT_TRUE(QDir(Desktop()).removeRecursively());
      // A file takes the desktop folder's place, so the icon's entry cannot be written.
      ASSERT_TRUE(Write(Desktop().chopped(1), "x"));
    }
    const QString dir = Home() + QStringLiteral("/App/");
    Install(Home() + QStringLiteral("/App"));
    EXPECT_EQ(platform_.beeps, 1);
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_TRUE(platform_.messages[0].text.startsWith(QLatin1String(setup::kDesktopIconError)));
    // The program and its menu entries are installed: the wizard finishes, having said that the
    // desktop icon could not be made.
    EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
    EXPECT_EQ(form_->InstallDir, dir);
    ExpectPayloadInstalled(dir);
    EXPECT_EQ(Registry(QStringLiteral("InstallLocation")), dir);
    EXPECT_EQ(UninstallLines(dir), ExpectedLines(dir, false, true));
    // An unknown desktop folder must not turn into an entry or folder written at the root.
    EXPECT_FALSE(QFileInfo::exists(QLatin1Char('/') + kProduct + QStringLiteral(".desktop")));
    EXPECT_FALSE(QFileInfo::exists(QLatin1Char('/') + kProduct));
  }
}

TEST_F(InstallTest, ABlockedUninstallListRegistersNothing) {
  const QString dir = Home() + QStringLiteral("/App/");
  // A folder named Uninstall.txt, with something inside it, keeps the list from being written, and
  // the registry entry must then not be written either.
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("Uninstall.txt/inner")));
  platform_.choices = {1};  // the folder holds an Uninstall.txt that is not ours: install there
  Install(Home() + QStringLiteral("/App"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_TRUE(platform_.messages[0].text.startsWith(QStringLiteral("Error! Can not write the uninstall list")));
  EXPECT_TRUE(Registry(QStringLiteral("InstallLocation")).isEmpty());
}

TEST_F(InstallTest, ABlockedUninstallEntryIsReported) {
  // A file named .config blocks the folder that holds the registry file.
  ASSERT_TRUE(Write(Home() + QStringLiteral("/.config"), "a file where the configuration folder goes"));
  Install(Home() + QStringLiteral("/App"));
  EXPECT_EQ(form_->CurrentPage(), form_->Panel2);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_TRUE(platform_.messages[0].text.startsWith(QStringLiteral("Error! Can not write the uninstall entry")));
}

// Cancel and the close box while the files are copied ask the exit question; Yes stops the copy
// and takes back what this run wrote, so the folder is as it was (gone when this run made it, the
// earlier installation untouched), and the program quits. No lets the installation finish.
TEST_F(InstallTest, StoppingWhileInstallingLeavesTheFolderAsItWas) {
  const struct {
    const char* what;
    bool close_box;   // else the Cancel button
    bool earlier;     // over an earlier installation
    bool yes;
  } cases[] = {
      {"Cancel, Yes", false, false, true},
      {"Cancel, No", false, false, false},
      {"Cancel over an earlier installation, Yes", false, true, true},
      {"close box, Yes", true, false, true},
      {"close box over an earlier installation, Yes", true, true, true},
      {"close box, No", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const QString dir = Home() + QStringLiteral("/App/");
    if (c.earlier) {
      Install(Home() + QStringLiteral("/App"));
      ASSERT_EQ(form_->CurrentPage(), form_->Panel6);
      ASSERT_TRUE(Write(dir + QStringLiteral("Mottlecast"), "the earlier version"));
      ASSERT_TRUE(Write(dir + QStringLiteral("guide/picture.png"), "the earlier picture"));
      form_ = std::make_unique<TForm1>();
      form_->show();
    }
    // These snapshots of the installation folder, the menu folder and the registered location,
    // taken before the stopped run, are what Yes must restore.
    const std::map<QString, QByteArray> before = FolderContents(dir);
    const std::map<QString, QByteArray> menu_before = FolderContents(Menu());
    const QString registered = Registry(QStringLiteral("InstallLocation"));
    platform_.questions.clear();
    platform_.quits = 0;
    platform_.answers = {c.yes};
    // Pressed while the copy runs, once the second file is done.
    QObject::connect(form_->ProgressBar1, &QProgressBar::valueChanged, form_.get(), [this, &c](int value) {
      if (value != 2) return;
      if (c.close_box) {
        QCoreApplication::postEvent(form_.get(), new QCloseEvent);
      } else {
        QMetaObject::invokeMethod(form_->Button14, [this] { Click(form_->Button14); }, Qt::QueuedConnection);
      }
    });
    Install(Home() + QStringLiteral("/App"));
    ASSERT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(platform_.questions[0].text, setup::ExitQuestionText());
    if (c.yes) {
      EXPECT_EQ(platform_.quits, 1);
      // Yes quits without reaching the finish page. The folder is gone when this run made it, and
      // when it did not, it holds the earlier files, including the edited program and picture.
      EXPECT_NE(form_->CurrentPage(), form_->Panel6);
      EXPECT_EQ(FolderContents(dir), before);
      EXPECT_EQ(QFileInfo::exists(dir), c.earlier);
      EXPECT_EQ(FolderContents(Menu()), menu_before);
      // The desktop icon exists afterwards only when the earlier installation made it.
      EXPECT_EQ(QFileInfo::exists(Desktop() + kProduct + QStringLiteral(".desktop")), c.earlier);
      EXPECT_EQ(Registry(QStringLiteral("InstallLocation")), registered);
    } else {
      // No lets the copy continue to the finish page with the full list and payload.
      EXPECT_EQ(platform_.quits, 0);
      EXPECT_EQ(form_->CurrentPage(), form_->Panel6);
      EXPECT_EQ(UninstallLines(dir), ExpectedLines(dir, true, true));
      ExpectPayloadInstalled(dir);
    }
  }
}

TEST_F(InstallTest, ShortcutNamesMustEndInLnk) {
  const QString folder = Home() + QStringLiteral("/links/");
  ASSERT_TRUE(QDir().mkpath(folder));
  const struct {
    const char* link;
    const char* written;  // "" when refused
  } cases[] = {
      {"a.lnk", "a.desktop"}, {"b.LNK", "b.desktop"}, {"c.lNk", "c.desktop"},
      {"d.desktop", ""},      {"e.lnk.bak", ""},      {"f", ""},
  };
  for (const auto& c : cases) {
    // CreateShellLink returns an empty string when it wrote the entry and an error text otherwise,
    // and it matches the .lnk suffix in any letter case.
    const QString error = form_->CreateShellLink(QStringLiteral("https://example.org/"), {}, {}, folder + QLatin1String(c.link));
    if (*c.written) {
      EXPECT_TRUE(error.isEmpty()) << c.link << ": " << error.toStdString();
      EXPECT_TRUE(QFileInfo(folder + QLatin1String(c.written)).isFile()) << c.link;
    } else {
      EXPECT_EQ(error, QStringLiteral("EXT name only is 'LNK'!")) << c.link;
    }
  }
  QStringList written = QDir(folder).entryList(QDir::Files);
  written.sort();
  // Only the three accepted names leave files, each with .desktop in place of .lnk.
  EXPECT_EQ(written, (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop"), QStringLiteral("c.desktop")}));
}

}  // namespace
