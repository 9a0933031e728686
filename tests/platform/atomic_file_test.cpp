#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
