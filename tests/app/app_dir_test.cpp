// Where the program keeps Setup.ini and finds its help guide, for a copy run from its own
// folder and for a copy installed under a prefix such as /usr.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/qt/app_dir.h"
#include "qt_test_app.h"

namespace {

// Writes a one-byte file, making any folders above it first; ASSERT only ends this helper, not the
// calling test.
void MakeFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

TEST(InstalledCopy, DataFolderBesideTheBinFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/", "/usr/share/mottlecast/"},
      {"/usr/local/bin/", "/usr/local/share/mottlecast/"},
      {"/tmp/root/usr/bin/", "/tmp/root/usr/share/mottlecast/"},
      {"/opt/mottlecast/", "/opt/share/mottlecast/"},
  };
  // The data folder is the app folder's parent plus share and the program's folder name, even when
  // the app folder is not called bin, as the /opt case gives /opt/share.
  for (const auto& [appDir, expected] : cases)
    EXPECT_EQ(platform::InstalledDataDirFor(QString::fromUtf8(appDir)), QString::fromUtf8(expected)) << appDir;

  // IsInstalledCopy looks at the real file system: only an existing data folder beside the bin
  // folder makes the copy installed.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.path() + QStringLiteral("/usr/bin/");
  QDir().mkpath(bin);
  EXPECT_FALSE(platform::IsInstalledCopy(bin)) << "a bin folder alone is a copy run from its folder";
  // A plain file at the data folder's path is made first, to show that only a folder counts.
  MakeFile(root.path() + QStringLiteral("/usr/share/mottlecast"));
  EXPECT_FALSE(platform::IsInstalledCopy(bin)) << "a file of that name is no data folder";
  QFile::remove(root.path() + QStringLiteral("/usr/share/mottlecast"));
  QDir().mkpath(root.path() + QStringLiteral("/usr/share/mottlecast"));
  EXPECT_TRUE(platform::IsInstalledCopy(bin));
}

TEST(FolderIsWritable, TriesToMakeAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A trailing slash is accepted, and the trial file must be gone again afterwards.
  EXPECT_TRUE(platform::FolderIsWritable(dir.path()));
  EXPECT_TRUE(platform::FolderIsWritable(dir.path() + QLatin1Char('/')));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the trial file is removed again";
  // A folder that does not exist and a path naming a plain file are both not writable.
  EXPECT_FALSE(platform::FolderIsWritable(dir.path() + QStringLiteral("/missing")));
  MakeFile(dir.path() + QStringLiteral("/plain-file"));
  EXPECT_FALSE(platform::FolderIsWritable(dir.path() + QStringLiteral("/plain-file")));
  // Not even root can make files here.
  EXPECT_FALSE(platform::FolderIsWritable(QStringLiteral("/proc")));
}

TEST(SettingsDir, BesideTheProgramOnlyForAWritableCopyThatIsNotInstalled) {
  struct Case {
    bool installed;
    bool writable;
    const char* configHome;
    const char* expected;
  };
  // Only a copy that is not installed and whose folder is writable keeps its settings beside the
  // program; every other case uses the config home plus the program's folder, with one slash
  // whether or not configHome ends in one.
  const Case cases[] = {
      {false, true, "/home/ann/.config", "/opt/mc/"},
      {false, false, "/home/ann/.config", "/home/ann/.config/mottlecast/"},
      {true, true, "/home/ann/.config", "/home/ann/.config/mottlecast/"},  // root running /usr/bin/Mottlecast
      {true, false, "/home/ann/.config", "/home/ann/.config/mottlecast/"},
      {true, false, "/home/ann/.config/", "/home/ann/.config/mottlecast/"},
      {false, false, "/var/cfg", "/var/cfg/mottlecast/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SettingsDirFor(QStringLiteral("/opt/mc/"), c.installed, c.writable, QString::fromUtf8(c.configHome)),
              QString::fromUtf8(c.expected))
        << c.installed << c.writable << c.configHome;
  }
  // The tests run from the build folder: a writable copy that is not installed.
  testqt::App();
  // Without arguments SettingsDir judges the running test binary; testqt::App is needed before
  // AppDir can be asked.
  EXPECT_EQ(platform::SettingsDir(), platform::AppDir());
}

TEST(HelpFile, BesideTheProgramFirstThenTheInstalledDataFolder) {
  struct Case {
    const char* what;
    bool beside;
    bool installedGuide;
    bool dataFolder;
    const char* expected;  // relative to the root
  };
  // The guide beside the program wins over the installed one; when neither exists, the path beside
  // the program is still returned, so the caller gets a name to report even though no file is
  // there.
  const Case cases[] = {
      {"beside the program", true, false, false, "/usr/bin/Help.html"},
      {"installed guide", false, true, true, "/usr/share/mottlecast/help/Help.html"},
      {"both: the program's own wins", true, true, true, "/usr/bin/Help.html"},
      {"nowhere: named beside the program", false, false, true, "/usr/bin/Help.html"},
      {"nowhere, not installed", false, false, false, "/usr/bin/Help.html"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh root, so files from one case cannot satisfy the next.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.path() + QStringLiteral("/usr/bin/");
    QDir().mkpath(bin);
    if (c.dataFolder) QDir().mkpath(root.path() + QStringLiteral("/usr/share/mottlecast"));
    if (c.beside) MakeFile(bin + QStringLiteral("Help.html"));
    if (c.installedGuide) MakeFile(root.path() + QStringLiteral("/usr/share/mottlecast/help/Help.html"));
    // Expected paths are relative to that root, so the real /usr is never looked at.
    EXPECT_EQ(platform::HelpFilePathFor(bin, QStringLiteral("Help.html")), root.path() + QString::fromUtf8(c.expected))
        << c.what;
  }
}

}  // namespace
