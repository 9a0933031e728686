// Writes one animated GIF twice from raw 24-bit frames: as the output generation appends
// them (halftone palette, no dithering, looping, a delay on every frame) and after frame
// optimisation with all options plus the global colour table. run.sh compares the sizes
// with what gifsicle -O3 makes of the first file.
//
// Usage: gif_optimize_bench <frames.bgr> <width> <height> <unoptimised.gif> <optimised.gif>
//   frames.bgr: frames of width x height pixels, 3 bytes each (blue, green, red), no padding.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/global_color_table.h"
#include "gif/optimize.h"
#include "palette/color_reduction.h"
#include "platform/picture.h"

namespace {

std::vector<platform::Picture> ReadFrames(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
  std::vector<platform::Picture> frames;
  for (std::size_t offset = 0; offset + frameBytes <= raw.size(); offset += frameBytes) {
    platform::Picture picture(width, height, 24);
    for (int y = 0; y < height; ++y) {
      const char* row = raw.data() + offset + static_cast<std::size_t>(y) * width * 3;
      std::copy_n(reinterpret_cast<const std::uint8_t*>(row), width * 3, picture.row(y));
    }
    frames.push_back(std::move(picture));
  }
  return frames;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <frames.bgr> <width> <height> <unoptimised.gif> <optimised.gif>\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<platform::Picture> frames = ReadFrames(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
    if (frames.empty()) throw std::runtime_error("no frames in " + std::string(argv[1]));

    gif::TGIFImage image;
    auto start = std::chrono::steady_clock::now();
    for (const platform::Picture& picture : frames) {
      const int index = image.AppendFrame(
          palette::ReducePicture(picture, palette::ReductionMode::ReduceHalftone256, palette::DitherKind::DitherNone));
      gif::TGIFSubImage& frame = image.Frame(index);
      if (index == 0) frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame));
      frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame))->SetDelay(4);
    }
    const double reduceSeconds = SecondsSince(start);
    image.WriteToFile(argv[4]);

    start = std::chrono::steady_clock::now();
    gif::OptimizeFrames(image, gif::kOptimizeAll);
    gif::BuildGlobalColorTable(image);
    const double optimiseSeconds = SecondsSince(start);
    image.WriteToFile(argv[5]);

    std::printf("%zu frames of %s x %s: reduced in %.3f s, optimised (option set 31 + global table) in %.3f s, "
                "%d frames kept, %d global colours\n",
                frames.size(), argv[2], argv[3], reduceSeconds, optimiseSeconds, image.FrameCount(),
                image.GlobalColorMap().Count());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gif_optimize_bench: %s\n", e.what());
    return 1;
  }
}
