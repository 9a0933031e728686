// Clips of sizes whose decoded pictures once overran their memory ("malloc(): corrupted top
// size"): converted end to end by the built program, with glibc's heap checks switched on so a
// stray write past a block is caught when the block is freed.
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clips.h"
#include "gif_reader.h"

namespace {

constexpr const char* kMallocDebug = "/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0";

// A short H.264 clip of moving bars at that size (4:2:0, so both sides even).
std::string BarsClip(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  return testsupport::MakeClip("cli-bars-" + size + ".mp4", {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=0.6",
                                                             "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast"});
}

TEST(CliAwkwardSizes, ConvertEndToEndWithoutCorruptingTheHeap) {
  const std::pair<int, int> sizes[] = {{426, 240}, {250, 140}, {568, 320}, {636, 360}, {1000, 562}, {202, 360},
                                       {2, 2},     {4, 4},     {6, 6},     {10, 10}};
  std::vector<std::string> clips;
  for (const auto& [width, height] : sizes) clips.push_back(BarsClip(width, height));

  const bool checked = access(kMallocDebug, R_OK) == 0;
  if (checked) {
    setenv("LD_PRELOAD", kMallocDebug, 1);
    setenv("GLIBC_TUNABLES", "glibc.malloc.check=3", 1);
  }
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const auto& [width, height] = sizes[i];
    SCOPED_TRACE(clips[i]);
    const std::string dir = testsupport::MakeTempDir("cli-awkward");
    for (const std::string& format : {std::string("animated-gif"), std::string("png")}) {
      const testsupport::RunResult r =
          testsupport::Run({MOTTLECAST_CLI_PATH, "convert", clips[i], "--ips", "25", "--format", format, "-o", dir});
      EXPECT_EQ(r.exitCode, 0) << format << ": " << r.err;
    }
    const std::string stem = dir + "/cli-bars-" + std::to_string(width) + "x" + std::to_string(height);
    const testsupport::DecodedGif gif = testsupport::DecodeGifFile(stem + ".gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.screenWidth, width);
    EXPECT_EQ(gif.screenHeight, height);
    EXPECT_GE(gif.frames.size(), 10u);
  }
  unsetenv("LD_PRELOAD");
  unsetenv("GLIBC_TUNABLES");
}

}  // namespace
