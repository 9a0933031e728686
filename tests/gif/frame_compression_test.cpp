// Frames compressed ahead, in any order and on any threads, give the stream the writer makes
// when it compresses frame by frame.
#include "gif/frame_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gif/global_color_table.h"
#include "gif/optimize.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A document of `frames` frames of noisy pictures over `colours` greys, with local maps.
void Fill(gif::TGIFImage& image, int frames, int width, int height, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<platform::Rgb> map;
  for (int i = 0; i < colours; ++i) map.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i), 9});
  for (int f = 0; f < frames; ++f) {
    auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
    frame->ColorMap().Assign(map);
    Bytes pixels(static_cast<std::size_t>(width) * height);
    // Runs and noise, so the tables fill and clear.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i / 7 + (rng() % 3 == 0 ? rng() : 0)) % colours);
    frame->SetPixels(0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels);
  }
  image.Header().SetScreenWidth(static_cast<std::uint16_t>(width));
  image.Header().SetScreenHeight(static_cast<std::uint16_t>(height));
}

Bytes Save(const gif::TGIFImage& image) {
  gif::MemorySink sink;
  image.SaveToStream(sink);
  return sink.TakeBytes();
}

// Runs the jobs backwards, or on threads of their own.
gif::TPrecompressedEncoder::JobRunner Backwards() {
  return [](std::vector<std::function<void()>>& jobs) {
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) (*it)();
  };
}
gif::TPrecompressedEncoder::JobRunner OnThreads() {
  return [](std::vector<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    for (auto& job : jobs) threads.emplace_back(job);
    for (std::thread& t : threads) t.join();
  };
}

TEST(FrameCompression, TheSameStreamAsCompressingWhileWriting) {
  struct Case {
    const char* name;
    int frames, width, height, colours;
    bool optimise;  // masked, cropped frames on one global table, some dropped
  };
  const Case cases[] = {
      {"one small frame", 1, 3, 2, 2, false},
      {"local maps", 5, 61, 37, 200, false},
      {"wide table, many clears", 3, 300, 200, 256, false},
      {"optimised on a global table", 6, 40, 30, 16, true},
  };
  for (const Case& c : cases) {
    for (int runner = 0; runner < 2; ++runner) {
      SCOPED_TRACE(std::string(c.name) + (runner == 0 ? ", backwards" : ", on threads"));
      gif::TGIFImage image;
      Fill(image, c.frames, c.width, c.height, c.colours, 11);
      if (c.optimise) {
        // The last frames repeat the one before, so they are masked away and dropped.
        image.Frame(c.frames - 1).Pixels() = image.Frame(c.frames - 2).Pixels();
        gif::OptimizeFrames(image, gif::kOptimizeAll);
        gif::BuildGlobalColorTable(image);
      }
      const Bytes expected = Save(image);
      gif::TPrecompressedEncoder encoder(image, runner == 0 ? Backwards() : OnThreads());
      int nonEmpty = 0;
      for (const gif::TGIFSubImage* frame : image.Images()) nonEmpty += frame->Empty() ? 0 : 1;
      EXPECT_EQ(encoder.Prepared(), nonEmpty);
      gif::MemorySink sink;
      image.SaveToStream(sink, encoder);
      EXPECT_TRUE(sink.Bytes() == expected);
    }
  }
}

TEST(FrameCompression, AFrameReplacedAfterwardsIsCompressedAsItIsThen) {
  gif::TGIFImage image;
  Fill(image, 4, 20, 10, 32, 5);
  gif::TPrecompressedEncoder encoder(image, Backwards());
  // Frame 2 gets new pixels of another size after the data was made: it and the frames after
  // it are compressed while writing.
  image.Frame(2).SetPixels(0, 0, 12, 5, Bytes(60, 2));
  gif::MemorySink sink;
  image.SaveToStream(sink, encoder);
  EXPECT_TRUE(sink.Bytes() == Save(image));
}

TEST(FrameCompression, AFrameThatCannotBeCompressedFailsInItsPlace) {
  gif::TGIFImage image;
  Fill(image, 3, 8, 8, 4, 2);
  image.Frame(1).Pixels()[5] = 9;  // past its colour table
  std::vector<int> percents;
  image.SetProgressHandler([&percents](const gif::ProgressNotice& n) {
    if (n.stage == gif::ProgressStage::Running) percents.push_back(n.percent);
  });
  gif::MemorySink plain;
  EXPECT_THROW(image.SaveToStream(plain), gif::GIFException);
  const std::vector<int> plainPercents = percents;
  percents.clear();
  gif::TPrecompressedEncoder encoder(image, OnThreads());
  gif::MemorySink ahead;
  EXPECT_THROW(image.SaveToStream(ahead, encoder), gif::GIFException);
  EXPECT_EQ(percents, plainPercents);
  EXPECT_TRUE(ahead.Bytes() == plain.Bytes());
}

}  // namespace
