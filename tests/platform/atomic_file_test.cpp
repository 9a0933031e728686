#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "clips.h"

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int EntriesIn(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
  const fs::path folder = testsupport::MakeTempDir("atomic");
  const fs::path target = folder / "out.gif";
  std::ofstream(target) << "old";
  {
    platform::AtomicFile file(target.string());
    ASSERT_TRUE(file.isOpen()) << file.error();
    std::fputs("new contents", file.file());
    EXPECT_EQ(Slurp(target), "old");  // nothing visible before the commit
    ASSERT_TRUE(file.commit()) << file.error();
  }
  EXPECT_EQ(Slurp(target), "new contents");
  EXPECT_EQ(EntriesIn(folder), 1);
}

TEST(AtomicFile, AbandonedWriteKeepsTheOldFile) {
  const fs::path folder = testsupport::MakeTempDir("atomic");
  const fs::path target = folder / "keep.bmp";
  std::ofstream(target) << "precious";
  {
    platform::AtomicFile file(target.string());
    ASSERT_TRUE(file.isOpen());
    std::fputs("half a pic", file.file());
  }
  EXPECT_EQ(Slurp(target), "precious");
  EXPECT_EQ(EntriesIn(folder), 1);
}

TEST(AtomicFile, MissingFolderIsReportedNotThrown) {
  platform::AtomicFile file("/nonexistent-folder-for-mottlecast/x.gif");
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.error().empty());
  EXPECT_FALSE(file.commit());
}

}  // namespace

namespace {

// The temporary name does not grow with the target's: names up to the folder's limit work.
TEST(AtomicFile, LongestNamesTheFolderAllowsCanBeWritten) {
  const fs::path folder = testsupport::MakeTempDir("atomic");
  for (const std::size_t length : {std::size_t{200}, std::size_t{239}, std::size_t{251}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".gif";
    platform::AtomicFile file((folder / name).string());
    ASSERT_TRUE(file.isOpen()) << file.error();
    std::fputs("long", file.file());
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(Slurp(folder / name), "long");
  }
  EXPECT_EQ(EntriesIn(folder), 4);
}

// Keeping an existing target: the commit fails and says so, whoever made the target and
// however late; a free name is written as usual.
TEST(AtomicFile, CommitThatKeepsAnExistingTargetNeverReplacesIt) {
  const fs::path folder = testsupport::MakeTempDir("atomic");
  const fs::path taken = folder / "taken.png";
  std::ofstream(taken) << "first";
  {
    platform::AtomicFile file(taken.string());
    ASSERT_TRUE(file.isOpen());
    std::fputs("second", file.file());
    EXPECT_FALSE(file.commit(platform::AtomicFile::Existing::Keep));
    EXPECT_TRUE(file.targetExisted());
    EXPECT_EQ(file.error(), "\"" + taken.string() + "\" already exists");
  }
  EXPECT_EQ(Slurp(taken), "first");
  EXPECT_EQ(EntriesIn(folder), 1);

  // Two writers of one name that both found it free: the first commit wins, the second keeps it.
  const fs::path race = folder / "race.png";
  platform::AtomicFile one(race.string());
  platform::AtomicFile two(race.string());
  ASSERT_TRUE(one.isOpen() && two.isOpen());
  std::fputs("one", one.file());
  std::fputs("two", two.file());
  EXPECT_TRUE(one.commit(platform::AtomicFile::Existing::Keep)) << one.error();
  EXPECT_FALSE(one.targetExisted());
  EXPECT_FALSE(two.commit(platform::AtomicFile::Existing::Keep));
  EXPECT_TRUE(two.targetExisted());
  EXPECT_EQ(Slurp(race), "one");
  EXPECT_EQ(EntriesIn(folder), 2);

  // Replacing stays the default.
  platform::AtomicFile three(race.string());
  std::fputs("three", three.file());
  EXPECT_TRUE(three.commit()) << three.error();
  EXPECT_FALSE(three.targetExisted());
  EXPECT_EQ(Slurp(race), "three");
}

}  // namespace

namespace {

// Set permissions reach the target exactly, whatever the umask; a file made without them gets
// what a normally created file gets.
TEST(AtomicFile, PermissionsSetBeforeTheCommitAreTheTargetsWhateverTheUmask) {
  const fs::path folder = testsupport::MakeTempDir("atomic");
  const mode_t old_umask = ::umask(0077);
  const struct {
    const char* name;
    int mode;  // -1: not set
    fs::perms expected;
  } cases[] = {
      {"program", 0755, fs::perms(0755)},
      {"data.txt", 0644, fs::perms(0644)},
      {"default.gif", -1, fs::perms(0600)},  // 0666 under the umask 0077
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::AtomicFile file((folder / c.name).string());
    ASSERT_TRUE(file.isOpen()) << file.error();
    std::fputs(c.name, file.file());
    if (c.mode >= 0) {
      ASSERT_TRUE(file.setPermissions(static_cast<mode_t>(c.mode))) << file.error();
    }
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(fs::status(folder / c.name).permissions() & fs::perms::mask, c.expected);
  }
  ::umask(old_umask);

  platform::AtomicFile nowhere("/nonexistent-folder-for-mottlecast/x");
  EXPECT_FALSE(nowhere.setPermissions(0644));
  EXPECT_FALSE(nowhere.error().empty());
}

// Sets a file's (or a link's own) modification time hours ago.
void AgeBy(const fs::path& path, int hours) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= static_cast<time_t>(hours) * 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

enum class Made { File, Link, Folder };

// A program stopped hard (kill -9, a power cut) leaves its temporary file behind. Writing to
// that folder again removes those of its kind that are more than a day old, and nothing else:
// not a younger one (a run may still be writing it), not a name of another shape, not a link
// or a folder so named.
TEST(AtomicFile, StaleTemporaryFilesOfOursAreRemovedAndNothingElse) {
  const fs::path folder = testsupport::MakeTempDir("atomic-stale");
  const fs::path elsewhere = testsupport::MakeTempDir("atomic-stale-target");
  const fs::path linkTarget = elsewhere / "target.part";
  std::ofstream(linkTarget) << "not ours to remove";
  const struct {
    const char* name;
    Made kind;
    int ageHours;
    bool removed;
  } cases[] = {
      {".mottlecast-a1B2c3.part", Made::File, 25, true},
      {".mottlecast-ZZZZZZ.part", Made::File, 24 * 30, true},
      {".mottlecast-a1B2c4.part", Made::File, 23, false},          // younger than a day
      {".mottlecast-a1B2c.part", Made::File, 48, false},           // five characters
      {".mottlecast-a1B2c3d.part", Made::File, 48, false},         // seven
      {".mottlecast-a1B2c!.part", Made::File, 48, false},          // not mkstemp's letters
      {".mottlecast-a1B2c3.part.gif", Made::File, 48, false},
      {"mottlecast-a1B2c3.part", Made::File, 48, false},           // not hidden
      {"clip.gif", Made::File, 48, false},
      {".mottlecast-LiNk00.part", Made::Link, 48, false},
      {".mottlecast-F0lder.part", Made::Folder, 48, false},
  };
  for (const auto& c : cases) {
    const fs::path path = folder / c.name;
    switch (c.kind) {
      case Made::File: std::ofstream(path) << "left behind"; break;
      case Made::Link: fs::create_symlink(linkTarget, path); break;
      case Made::Folder: fs::create_directory(path); break;
    }
    AgeBy(path, c.ageHours);
  }
  AgeBy(linkTarget, 48);
  {
    platform::AtomicFile file((folder / "new.gif").string());
    ASSERT_TRUE(file.isOpen()) << file.error();
    std::fputs("new", file.file());
    ASSERT_TRUE(file.commit()) << file.error();
  }
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removed) << c.name;
  }
  EXPECT_EQ(Slurp(linkTarget), "not ours to remove");
  EXPECT_EQ(Slurp(folder / "new.gif"), "new");
}

}  // namespace
