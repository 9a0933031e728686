/*
 * Checks setup::WriteInstalledFile, which returns an empty string on success and an error text
 * otherwise. The bytes and mode must arrive exactly under a restrictive umask, an older file and
 * its mode must be replaced, and a failed write must leave the folder as it was.
 */
#include "setup/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

mode_t ModeOf(const QString& path) {
  struct stat facts {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &facts), 0) << path.toStdString();
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits, so the result compares directly with a mode constant.
  return facts.st_mode & 07777;
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(FileWriter, WritesBytesWithExactlyTheModeWhateverTheUmask) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Under umask 0077 a normally created file loses every group and other bit, so 0755 or 0644
  // survive only if the writer sets the mode itself.
  const mode_t old_umask = ::umask(0077);
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"program", setup::kExecutableMode}, {"data.txt", setup::kDataMode}};
  for (const auto& c : cases) {
    const QString path = dir.filePath(QLatin1String(c.name));
    // An embedded NUL byte checks that the whole byte array is written, not a C string cut at the
    // first zero.
    const QByteArray bytes = QByteArray("content of ") + c.name + QByteArray(1, '\0') + QByteArray("tail");
    EXPECT_TRUE(setup::WriteInstalledFile(path, bytes, c.mode).isEmpty()) << c.name;
    EXPECT_EQ(Read(path), bytes) << c.name;
    EXPECT_EQ(ModeOf(path), c.mode) << c.name;
  }
  ::umask(old_umask);
  // Nothing else is left in the folder: the temporary files were renamed into place.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST(FileWriter, ReplacesAnOlderFileAndItsMode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("Mottlecast"));
  ASSERT_TRUE(setup::WriteInstalledFile(path, "old and longer content", setup::kDataMode).isEmpty());
  ASSERT_TRUE(setup::WriteInstalledFile(path, "new", setup::kExecutableMode).isEmpty());
  EXPECT_EQ(Read(path), QByteArray("new"));
  EXPECT_EQ(ModeOf(path), setup::kExecutableMode);
}

TEST(FileWriter, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder where the file should go: the rename fails and the folder and its file stay.
  const QString folder_in_the_way = dir.filePath(QStringLiteral("Help.html"));
  ASSERT_TRUE(QDir().mkpath(folder_in_the_way + QStringLiteral("/inner")));
  const QString error = setup::WriteInstalledFile(folder_in_the_way, "guide", setup::kDataMode);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(error.contains(folder_in_the_way)) << error.toStdString();
  // The inner folder must still exist afterwards, which shows that the failed write removed
  // nothing that was there.
  EXPECT_TRUE(QFileInfo(folder_in_the_way + QStringLiteral("/inner")).isDir());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Help.html")});

  // A file where the folder should be: nothing can be created at all.
  const QString file_in_the_way = dir.filePath(QStringLiteral("blocker"));
  ASSERT_TRUE(setup::WriteInstalledFile(file_in_the_way, "x", setup::kDataMode).isEmpty());
  // The parent is a regular file, so no folder can be made under it, and the blocker keeps its
  // content "x".
  EXPECT_FALSE(setup::WriteInstalledFile(file_in_the_way + QStringLiteral("/Mottlecast"), "x", setup::kExecutableMode).isEmpty());
  EXPECT_EQ(Read(file_in_the_way), QByteArray("x"));
}

}  // namespace
