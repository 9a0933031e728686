/*
 * Tests the uninstaller against real files in each test's fresh home. ReadUninstallList parses the
 * list the setup program writes. RemoveListedFiles deletes only listed paths it may delete,
 * removes folders it empties and reports what it left. RunUninstaller ties these to one question,
 * one closing message and the uninstall entry that WriteUninstallEntry and DropUninstallEntry
 * keep. The fixture's ScriptedPlatform supplies the answers, and MakeInstallation lays out what
 * setup would leave, plus a user file that must survive.
 */
#include "setup/uninstaller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "setup/build_settings.h"
#include "setup/desktop_entry.h"
#include "setup/uninstall_registry.h"
#include "setup_test_env.h"

namespace {

const QString kProduct = QString::fromUtf8(setup::build::kProductName);

// Makes any missing parent folders first, overwrites an existing file, and reports success only if
// every byte was written.
bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds a link-kind desktop entry. The tests vary only the install folder it names, which decides
// whether it belongs to this install, and made_folder, which says whether setup made the folder it
// lies in.
QByteArray EntryFor(const QString& install_dir, bool made_folder = false) {
  setup::DesktopEntry entry;
  entry.kind = setup::DesktopEntry::Kind::Link;
  entry.name = QStringLiteral("x");
  entry.url = QStringLiteral("https://example.org/");
  entry.install_folder = install_dir;
  entry.made_folder = made_folder;
  return setup::DesktopEntryText(entry);
}

class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsetup::App();
    home_ = testsetup::FreshHome();
    // The trailing slash lets paths be built by plain concatenation; the report gives the folder
    // back through QDir::cleanPath, without the slash.
    dir_ = home_ + QStringLiteral("/Installed/");
    // The per-product menu folder is under the XDG data folder, which FreshHome has just pointed
    // inside this home.
    menu_ = home_ + QStringLiteral("/.local/share/applications/") + kProduct + QLatin1Char('/');
  }
  // An installation as the setup program leaves it, plus a GIF the user made inside it.
  QStringList MakeInstallation() {
    QStringList listed;
    for (const char* name : {"Help.html", "Mottlecast", "unin00000", "Setup.ini", "guide/main.png"}) {
      EXPECT_TRUE(Write(dir_ + QLatin1String(name), name));
      listed << dir_ + QLatin1String(name);
    }
    const QString desktop = home_ + QStringLiteral("/Desktop/") + kProduct + QStringLiteral(".desktop");
    EXPECT_TRUE(Write(desktop, EntryFor(dir_)));
    listed << desktop;
    for (const char* name : {"Mottlecast.desktop", "Uninstall.desktop"}) {
      EXPECT_TRUE(Write(menu_ + QLatin1String(name), EntryFor(dir_)));
      listed << menu_ + QLatin1String(name);
    }
    // The list names itself, so deleting it is part of deleting the listed files.
    listed << dir_ + QStringLiteral("Uninstall.txt");
    // The title comes first, then one path per line, joined with CRLF and ended by one, the same
    // form as the first case of ReadsTheListWithEitherLineEnd.
    EXPECT_TRUE(Write(dir_ + QStringLiteral("Uninstall.txt"),
                      ((QStringList{kProduct + QStringLiteral(" Uninstall")} + listed).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()));
    // The GIF is not listed, so the install folder cannot be emptied while it exists; its 6 bytes
    // are checked after removal.
    EXPECT_TRUE(Write(dir_ + QStringLiteral("my clip.gif"), "GIF89a"));
    return listed;
  }

  testsetup::ScriptedPlatform platform_;
  QString home_;
  QString dir_;
  QString menu_;
};

TEST_F(UninstallerTest, ReadsTheListWithEitherLineEnd) {
  const struct {
    const char* text;
    bool ok;
    const char* title;
    int paths;
  } cases[] = {
      {"Title\r\n/a\r\n/b\r\n", true, "Title", 2},
      {"Title\n/a\n/b\n", true, "Title", 2},
      {"Title\n/a\r\n\r\n/b", true, "Title", 2},
      {"Title only", true, "Title only", 0},
      {"", false, "", 0},
      {"\n/a\n", false, "", 0},
  };
  // The same file is rewritten each round. The third case has four lines but two paths, so blank
  // lines are skipped; a title alone is valid with no paths; an empty file or an empty first line
  // fails.
  for (const auto& c : cases) {
    const QString file = home_ + QStringLiteral("/list.txt");
    ASSERT_TRUE(Write(file, c.text));
    setup::UninstallList list;
    QString error;
    EXPECT_EQ(setup::ReadUninstallList(file, &list, &error), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(list.title, QLatin1String(c.title));
    EXPECT_EQ(list.paths.size(), c.paths) << c.text;
    // No path may keep the carriage return that a CRLF line would leave when split on LF.
    for (const QString& path : list.paths) EXPECT_FALSE(path.endsWith(QLatin1Char('\r')));
  }
  setup::UninstallList list;
  QString error;
  // A missing file fails instead of giving an empty list.
  EXPECT_FALSE(setup::ReadUninstallList(home_ + QStringLiteral("/missing.txt"), &list, &error));
}

TEST_F(UninstallerTest, RemovesExactlyTheListedFilesAndKeepsTheUsersGif) {
  const QStringList listed = MakeInstallation();
  // Only listed paths are deleted. Folders left empty go as well, but a folder that still holds
  // other files stays and is named in left.
  const setup::RemovalReport report = setup::RemoveListedFiles(dir_, listed);
  for (const QString& path : listed) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  EXPECT_EQ(QFile(dir_ + QStringLiteral("my clip.gif")).size(), 6);
  EXPECT_FALSE(QFileInfo::exists(dir_ + QStringLiteral("guide")));   // emptied, so removed
  EXPECT_FALSE(QFileInfo::exists(menu_));                            // emptied, so removed
  EXPECT_TRUE(QFileInfo(home_ + QStringLiteral("/Desktop")).isDir()); // never the desktop itself
  EXPECT_TRUE(QFileInfo(dir_).isDir());                               // still holds the GIF
  // left holds the cleaned folder path plus a suffix: "<home>/Installed/" is reported as
  // "<home>/Installed (holds other files)".
  EXPECT_EQ(report.left, QStringList{QDir::cleanPath(dir_) + QStringLiteral(" (holds other files)")});

  // Without the user's file, the install folder goes as well.
  QFile::remove(dir_ + QStringLiteral("my clip.gif"));
  // MakeInstallation writes the same paths again, so the earlier list still matches; the GIF it
  // recreates is removed before the second run.
  MakeInstallation();
  QFile::remove(dir_ + QStringLiteral("my clip.gif"));
  EXPECT_TRUE(setup::RemoveListedFiles(dir_, listed).left.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir_));
}

TEST_F(UninstallerTest, NeverTouchesWhatItMayNotRemove) {
  const QString outside = home_ + QStringLiteral("/Documents/");
  ASSERT_TRUE(Write(outside + QStringLiteral("letter.txt"), "keep me"));
  ASSERT_TRUE(Write(outside + QStringLiteral("inner/deep.txt"), "keep me"));
  ASSERT_TRUE(Write(dir_ + QStringLiteral("Mottlecast"), "program"));
  ASSERT_TRUE(QDir().mkpath(dir_ + QStringLiteral("sub/folder")));
  ASSERT_TRUE(Write(dir_ + QStringLiteral("sub/folder/file"), "inside a listed folder"));
  // A link to a folder outside, and a link to a file outside.
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dir_ + QStringLiteral("docs")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("letter.txt")).constData(),
                      QFile::encodeName(dir_ + QStringLiteral("letter-link")).constData()), 0);
  // Desktop entries outside: one of another install, one of ours that is a link.
  const QString foreign_entry = home_ + QStringLiteral("/Desktop/Other.desktop");
  ASSERT_TRUE(Write(foreign_entry, EntryFor(home_ + QStringLiteral("/Elsewhere/"))));
  const QString linked_entry = home_ + QStringLiteral("/Desktop/Linked.desktop");
  ASSERT_TRUE(Write(outside + QStringLiteral("real.desktop"), EntryFor(dir_)));
  ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("real.desktop")).constData(), QFile::encodeName(linked_entry).constData()), 0);

  // Each row hands one path alone to RemoveListedFiles. The refused paths are: paths outside dir_,
  // paths that reach outside through .. or through a linked folder, a folder with contents, a
  // relative path, an entry naming another install, an entry that is itself a link, and the
  // desktop folder. The two links inside dir_ go as links, and their targets stay.
  const struct {
    QString listed;
    bool removed;
    QString survivor;  // what must still be there afterwards
  } cases[] = {
      {outside + QStringLiteral("letter.txt"), false, outside + QStringLiteral("letter.txt")},
      {dir_ + QStringLiteral("../Documents/letter.txt"), false, outside + QStringLiteral("letter.txt")},
      {dir_ + QStringLiteral("docs/letter.txt"), false, outside + QStringLiteral("letter.txt")},  // through a linked folder
      {dir_ + QStringLiteral("docs"), true, outside + QStringLiteral("inner/deep.txt")},          // the link goes, not its folder
      {dir_ + QStringLiteral("letter-link"), true, outside + QStringLiteral("letter.txt")},
      {dir_ + QStringLiteral("sub"), false, dir_ + QStringLiteral("sub/folder/file")},            // never recursed into
      {QStringLiteral("Mottlecast"), false, dir_ + QStringLiteral("Mottlecast")},                 // relative
      {foreign_entry, false, foreign_entry},
      {linked_entry, false, outside + QStringLiteral("real.desktop")},
      {home_ + QStringLiteral("/Desktop"), false, home_ + QStringLiteral("/Desktop")},
  };
  // The rows run in order, so "docs/letter.txt" is tried while the docs link still exists, one row
  // before the link itself is removed.
  for (const auto& c : cases) {
    const setup::RemovalReport report = setup::RemoveListedFiles(dir_, {c.listed});
    EXPECT_EQ(report.removed.contains(c.listed), c.removed) << c.listed.toStdString();
    if (!c.removed) {
      // A refused path must appear in left, possibly with a suffix, hence filter rather than an
      // exact match.
      EXPECT_FALSE(report.left.filter(c.listed).isEmpty()) << c.listed.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(c.survivor)) << c.listed.toStdString();
  }
  // Still seven bytes: no row removed or emptied the letter, directly or through a link.
  EXPECT_EQ(QFile(outside + QStringLiteral("letter.txt")).size(), 7);
  EXPECT_TRUE(QFileInfo::exists(dir_ + QStringLiteral("Mottlecast")));
}

TEST_F(UninstallerTest, TheWholeRunAsksRemovesDropsItsEntryAndReports) {
  const struct {
    const char* what;
    bool answer;
    bool entry_names_this_folder;
  } cases[] = {{"No", false, true}, {"Yes, entry of this folder", true, true}, {"Yes, entry of another folder", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp is called again by hand, so each case gets a new home and new folders. The fixture's
    // platform lives on, so its records are cleared.
    SetUp();
    platform_.questions.clear();
    platform_.messages.clear();
    const QStringList listed = MakeInstallation();
    // The entry names either this folder or another one; after a Yes, only an entry naming this
    // folder is dropped.
    ASSERT_TRUE(setup::WriteUninstallEntry(c.entry_names_this_folder ? dir_ : home_ + QStringLiteral("/Other/")).isEmpty());
    // One scripted answer; an empty deque would also count as No.
    platform_.answers = {c.answer};
    // Status 0 after No, and 2 after a Yes that had to leave the user's folder behind.
    // WithoutItsListNothingIsRemoved shows 1 when the list is missing.
    const int status = setup::RunUninstaller(dir_);
    ASSERT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(platform_.questions[0].caption, kProduct + QStringLiteral(" Uninstall"));
    EXPECT_EQ(platform_.questions[0].text, setup::UninstallQuestion());
    if (!c.answer) {
      EXPECT_EQ(status, 0);
      for (const QString& path : listed) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
      EXPECT_TRUE(platform_.messages.empty());
      EXPECT_FALSE(setup::RegisteredInstallLocation().isEmpty());
      continue;
    }
    for (const QString& path : listed) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir_ + QStringLiteral("my clip.gif")));
    // The entry is dropped only when it names this folder, so another install's registration
    // survives the run.
    EXPECT_EQ(setup::RegisteredInstallLocation().isEmpty(), c.entry_names_this_folder);
    ASSERT_EQ(platform_.messages.size(), 1u);
    // The one closing message names the folder kept because of the GIF.
    EXPECT_TRUE(platform_.messages[0].text.contains(QDir::cleanPath(dir_) + QStringLiteral(" (holds other files)")));
    EXPECT_EQ(status, 2);
  }
}

// The desktop folder goes with the desktop entry only when the setup program made it (the entry
// says so) and nothing else is in it; otherwise it stays without a word.
TEST_F(UninstallerTest, TheDesktopFolderGoesOnlyWhenSetupMadeItAndItIsEmpty) {
  const struct {
    const char* what;
    bool made;
    bool other_file;
    bool desktop_stays;
  } cases[] = {
      {"made by setup, empty", true, false, false},
      {"made by setup, holds the user's file", true, true, true},
      {"the user's own", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const QString desktop = home_ + QStringLiteral("/Desktop");
    const QString entry = desktop + QLatin1Char('/') + kProduct + QStringLiteral(".desktop");
    // made sets the entry's made_folder flag, which is what lets the desktop folder be removed.
    ASSERT_TRUE(Write(entry, EntryFor(dir_, c.made)));
    if (c.other_file) {
      ASSERT_TRUE(Write(desktop + QStringLiteral("/notes.txt"), "mine"));
    }
    ASSERT_TRUE(Write(dir_ + QStringLiteral("Mottlecast"), "program"));
    // Both paths are listed, the entry on the desktop and a file inside dir_, so the removal
    // covers both places.
    const setup::RemovalReport report = setup::RemoveListedFiles(dir_, {dir_ + QStringLiteral("Mottlecast"), entry});
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(QFileInfo(desktop).isDir(), c.desktop_stays);
    // Keeping the desktop folder is never reported: left is empty in all three cases.
    EXPECT_EQ(report.left, QStringList());
    if (c.other_file) {
      EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/notes.txt")));
    }
  }
}

// Dropping the last uninstall entry takes its file along; another program's entry keeps it.
TEST_F(UninstallerTest, NoEmptyUninstallEntryFileIsLeft) {
  // The uninstall entries are stored in this INI file under the fresh home's config folder.
  const QString file = home_ + QStringLiteral("/.config/HKEY_CURRENT_USER.ini");
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "with another program's entry" : "ours alone");
    SetUp();
    ASSERT_TRUE(setup::WriteUninstallEntry(dir_).isEmpty());
    if (another) {
      QSettings registry(file, QSettings::IniFormat);
      // Another program's key in the same file; it must survive, and so must the file.
      registry.setValue(QStringLiteral("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Other/DisplayName"), QStringLiteral("Other"));
    }
    // As the uninstaller does: ask whose entry it is, then drop it.
    EXPECT_TRUE(setup::UninstallEntryNames(dir_));
    EXPECT_TRUE(setup::DropUninstallEntry());
    EXPECT_TRUE(setup::RegisteredInstallLocation().isEmpty());
    // The file goes only when our entry was the last one in it.
    EXPECT_EQ(QFileInfo::exists(file), another);
    if (another) {
      QSettings registry(file, QSettings::IniFormat);
      EXPECT_EQ(registry.value(QStringLiteral("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Other/DisplayName")).toString(),
                QStringLiteral("Other"));
    }
  }
}

TEST_F(UninstallerTest, WithoutItsListNothingIsRemoved) {
  ASSERT_TRUE(Write(dir_ + QStringLiteral("Mottlecast"), "program"));
  // Without Uninstall.txt the run asks nothing, deletes nothing, shows one message and returns 1.
  EXPECT_EQ(setup::RunUninstaller(dir_), 1);
  EXPECT_TRUE(platform_.questions.empty());
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(dir_ + QStringLiteral("Mottlecast")));
}

}  // namespace
