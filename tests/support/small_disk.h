// A test fixture with a 64 KiB file system of its own that soon fills up: root may mount one,
// elsewhere the test is skipped.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "clips.h"

namespace testsupport {

class SmallDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("small-disk");
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  std::string dir_;  // the mounted folder

 private:
  bool mounted_ = false;
};

}  // namespace testsupport
