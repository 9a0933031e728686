// The window side of the platform layer: Setup.ini, AppDir and the shell requests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/qt/app_dir.h"
#include "platform/qt/settings_file.h"
#include "platform/qt/shell.h"
#include "qt_test_app.h"
#include "recording_shell.h"

namespace {

using platform::ReadSetupSettings;
using platform::SetupSettings;
using platform::WriteSetupSettings;

// Returns the path it was given, so a caller can build the name and write the file in one
// expression. A failed open is recorded as a test failure, but the write is still attempted.
QString Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
  return path;
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to no text
// at all.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SetupIniTest : public ::testing::Test {
 protected:
  // Every test gets its own temporary folder. The folder is handed to SetupIniPath with its
  // trailing '/', the form AppDir returns.
  void SetUp() override {
    testqt::App();
    ASSERT_TRUE(dir_.isValid());
    ini_ = platform::SetupIniPath(dir_.path() + QLatin1Char('/'));
  }
  QTemporaryDir dir_;
  QString ini_;
};

TEST_F(SetupIniTest, MissingFileReadsAsDefaultsAndIsNotCreated) {
  // Reading a missing file must give default settings without creating the file. The path must be
  // Setup.ini directly under the folder.
  EXPECT_EQ(ReadSetupSettings(ini_), SetupSettings{});
  EXPECT_FALSE(QFileInfo::exists(ini_));
  EXPECT_TRUE(ini_.endsWith(QStringLiteral("/Setup.ini")));
}

TEST_F(SetupIniTest, MissingKeysReadAsDefaults) {
  // Only the [Setup] section counts. OutputOption under [Other] is ignored, so the option stays 0
  // and the folder stays empty, while OutputFormat=4 is taken.
  Write(ini_, "[Setup]\nOutputFormat=4\n[Other]\nOutputOption=1\n");
  const SetupSettings read = ReadSetupSettings(ini_);
  EXPECT_EQ(read.OutputDir, QString());
  EXPECT_EQ(read.OutputOption, 0);
  EXPECT_EQ(read.OutputFormat, 4);
}

struct ValueCase {
  const char* line;
  int outputOption;
  int outputFormat;
};

TEST_F(SetupIniTest, OptionOtherThanZeroMeansToFolderAndBadFormatMeansFirst) {
  // The option reads 0 only for the exact text "0"; anything else, including "00", "yes" and an
  // empty value, reads 1. The format takes any whole number with no upper limit (8 is kept) and
  // falls back to 0 for text that is not wholly a number, such as "jpeg" or "2x".
  const ValueCase cases[] = {
      {"OutputOption=0\nOutputFormat=0", 0, 0},
      {"OutputOption=1\nOutputFormat=3", 1, 3},
      {"OutputOption=2\nOutputFormat=8", 1, 8},
      {"OutputOption=yes\nOutputFormat=jpeg", 1, 0},
      {"OutputOption=\nOutputFormat=", 1, 0},
      {"OutputOption=00\nOutputFormat=2x", 1, 0},
  };
  int n = 0;
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    // One file per case: Qt keeps what it read of a settings file until its size or time changes.
    const QString ini = Write(dir_.filePath(QStringLiteral("case%1.ini").arg(n++)), QByteArray("[Setup]\n") + c.line + "\n");
    const SetupSettings read = ReadSetupSettings(ini);
    EXPECT_EQ(read.OutputOption, c.outputOption);
    EXPECT_EQ(read.OutputFormat, c.outputFormat);
  }
}

TEST_F(SetupIniTest, RoundTripKeepsEveryFolderName) {
  const QString folders[] = {
      QStringLiteral("/home/ann/GIFs"),
      QStringLiteral("/home/ann/My Clips, 2024"),
      QStringLiteral("/data/a=b;c#d"),
      QStringLiteral("/data/Grüße/動画"),
      QStringLiteral("/data/back\\slash"),
      QString(),
  };
  // format runs from 0 to 5, giving each folder its own values, with OutputOption alternating 0, 1
  // through format % 2. A value left over from the previous write therefore cannot pass the
  // comparison. The folder names carry commas, '=', ';', '#', non-ASCII letters, a backslash and
  // the empty name.
  int format = 0;
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    const SetupSettings written{folder, format % 2, format};
    ASSERT_TRUE(WriteSetupSettings(ini_, written));
    EXPECT_EQ(ReadSetupSettings(ini_), written);
    ++format;
  }
}

// QSettings splits an unquoted comma-separated value into a string list, yet the reader must still
// return the whole folder name.
TEST_F(SetupIniTest, HandWrittenFolderWithACommaReadsWhole) {
  Write(ini_, "[Setup]\nOutputDir=/data/a,b\nOutputOption=1\n");
  EXPECT_EQ(ReadSetupSettings(ini_).OutputDir, QStringLiteral("/data/a,b"));
}

TEST_F(SetupIniTest, WritingKeepsOtherSectionsAndKeysAndUsesTheSetupSection) {
  // Keys already in [Setup], and the whole [Window] section, must survive a write.
  Write(ini_, "[Setup]\nExtra=kept\n[Window]\nLeft=10\n");
  ASSERT_TRUE(WriteSetupSettings(ini_, {QStringLiteral("/out"), 1, 5}));
  const QByteArray text = ReadAll(ini_);
  EXPECT_TRUE(text.contains("[Setup]"));
  EXPECT_TRUE(text.contains("OutputOption=1"));
  EXPECT_TRUE(text.contains("OutputFormat=5"));
  EXPECT_TRUE(text.contains("Extra=kept"));
  EXPECT_TRUE(text.contains("[Window]"));
  EXPECT_TRUE(text.contains("Left=10"));
}

TEST_F(SetupIniTest, UnwritablePlaceReportsFailure) {
  // A plain file stands where the folder should be, so Setup.ini cannot be created beneath it.
  // WriteSetupSettings must then report false and leave that file's contents as they were.
  const QString blocker = Write(dir_.filePath(QStringLiteral("not-a-folder")), "x");
  const QString ini = platform::SetupIniPath(blocker + QLatin1Char('/'));
  EXPECT_FALSE(WriteSetupSettings(ini, {QStringLiteral("/out"), 1, 2}));
  EXPECT_EQ(ReadAll(blocker), QByteArray("x"));
}

TEST(AppDir, EndsWithExactlyOneSeparator) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  // Any run of trailing separators collapses to one. The root stays "/", and an empty folder
  // becomes the current folder "./".
  const Case cases[] = {
      {"/opt/mottlecast", "/opt/mottlecast/"},
      {"/opt/mottlecast/", "/opt/mottlecast/"},
      {"/opt/mottlecast///", "/opt/mottlecast/"},
      {"/", "/"},
      {"//", "/"},
      {"", "./"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AppDirFrom(QString::fromUtf8(c.folder)), QString::fromUtf8(c.expected)) << c.folder;
  }
  // The running program's folder must follow the same rule and must exist.
  testqt::App();
  const QString running = platform::AppDir();
  EXPECT_TRUE(running.endsWith(QLatin1Char('/')));
  EXPECT_FALSE(running.endsWith(QStringLiteral("//")));
  EXPECT_TRUE(QFileInfo(running).isDir());
}

TEST(Shell, RequestsGoToTheInstalledDesktop) {
  testqt::App();
  // The RecordingShell constructor registers the object through SetShell, so platform::Shell()
  // must return this very object while it lives.
  testqt::RecordingShell shell;
  EXPECT_EQ(&platform::Shell(), &shell);
  platform::OpenFile(QStringLiteral("/opt/mottlecast/Help.CHM"));
  platform::OpenWebAddress(QStringLiteral("https://example.org/a?b=c"));
  platform::OpenMail(QStringLiteral("help@example.org"));
  // OpenFile turns a path into a local-file URL, OpenWebAddress keeps the text unchanged with its
  // query, and OpenMail makes a mailto URL whose path is the bare address.
  ASSERT_EQ(shell.opened.size(), 3u);
  EXPECT_TRUE(shell.opened[0].isLocalFile());
  EXPECT_EQ(shell.opened[0].toLocalFile(), QStringLiteral("/opt/mottlecast/Help.CHM"));
  EXPECT_EQ(shell.opened[1].toString(), QStringLiteral("https://example.org/a?b=c"));
  EXPECT_EQ(shell.opened[2].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(shell.opened[2].path(), QStringLiteral("help@example.org"));
}

TEST(Shell, RemovingTheStandInRestoresTheDesktop) {
  testqt::App();
  // After the block, the destructor has called SetShell(nullptr), so Shell() must no longer return
  // that address. Only the address is compared; the destroyed object is never used.
  platform::ShellRequests* standIn = nullptr;
  {
    testqt::RecordingShell shell;
    standIn = &shell;
    EXPECT_EQ(&platform::Shell(), standIn);
  }
  EXPECT_NE(&platform::Shell(), standIn);
}

}  // namespace
