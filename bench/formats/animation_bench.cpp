// The benchmark's hands: `encode` writes PNG frames as one of our animations with the
// options given, `dump` writes every frame a decoder shows of an animation as PNG pictures
// (libwebp's animation decoder, FFmpeg's apng decoder, libavif's decoder), so one metric
// tool can compare every encoder's frames with the originals.
//
//   animation_bench encode --format webp|apng|avif [--quality N] [--lossless|--mixed]
//                          [--method N] [--speed N] [--444] [--threads N] [--delay MS]
//                          [--plays N] [--estimate N] -o OUT FRAME.png...
//     prints the writer's own time and, with --estimate, the size estimate from the first N frames
//   animation_bench dump IN.webp|IN.png|IN.avif FOLDER     (FOLDER/f0001.png ...)
#include <Magick++.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation_reader.h"
#include "clips.h"
#include "output/animation_size_estimate.h"
#include "output/animation_writer.h"
#include "output/magick_image.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: animation_bench encode --format webp|apng|avif [--quality N] [--lossless|--mixed] [--method N]\n"
               "                              [--speed N] [--444] [--threads N] [--delay MS] [--plays N] [--estimate N]\n"
               "                              -o OUT FRAME.png...\n"
               "       animation_bench dump IN FOLDER\n");
  return 1;
}

platform::Picture ReadPicture(const std::string& path) {
  Magick::Image image(path);
  const int width = static_cast<int>(image.columns()), height = static_cast<int>(image.rows());
  platform::Picture picture(width, height, 24);
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * height * 3);
  image.write(0, 0, width, height, "BGR", Magick::CharPixel, packed.data());
  for (int y = 0; y < height; ++y) std::memcpy(picture.row(y), packed.data() + static_cast<std::size_t>(y) * width * 3, width * 3);
  return picture;
}

int Encode(int argc, char** argv) {
  output::AnimationOptions options;
  int delay = 100, plays = 0, estimateFrames = 0;
  std::string out;
  std::vector<std::string> frames;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--format") {
      const std::string name = value();
      options.Format = name == "apng" ? output::AnimationFormat::Apng
                       : name == "avif" ? output::AnimationFormat::Avif
                                        : output::AnimationFormat::WebP;
    } else if (arg == "--quality") {
      options.Quality = std::stoi(value());
    } else if (arg == "--lossless") {
      options.Compression = output::WebPCompression::Lossless;
    } else if (arg == "--mixed") {
      options.Compression = output::WebPCompression::Mixed;
    } else if (arg == "--method") {
      options.Method = std::stoi(value());
    } else if (arg == "--speed") {
      options.Speed = std::stoi(value());
    } else if (arg == "--444") {
      options.FullChroma = true;
    } else if (arg == "--threads") {
      options.Threads = std::stoi(value());
    } else if (arg == "--delay") {
      delay = std::stoi(value());
    } else if (arg == "--plays") {
      plays = std::stoi(value());
    } else if (arg == "--estimate") {
      estimateFrames = std::stoi(value());
    } else if (arg == "-o") {
      out = value();
    } else {
      frames.push_back(arg);
    }
  }
  if (out.empty() || frames.empty()) return Usage();
  output::InitializeMagickOnce();
  const auto writer = output::MakeAnimationWriter(options);
  std::chrono::steady_clock::duration encoding{};
  std::vector<platform::Picture> sample;  // the first frames, for the size estimate
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // One frame in memory at a time, as generation hands them over.
    const platform::Picture picture = ReadPicture(frames[i]);
    if (estimateFrames > 0 && sample.size() < static_cast<std::size_t>(estimateFrames)) sample.push_back(picture);
    const auto before = std::chrono::steady_clock::now();
    if (i == 0) writer->Begin(picture.width(), picture.height(), static_cast<std::uint16_t>(plays), out);
    writer->AddFrame(picture, delay);
    encoding += std::chrono::steady_clock::now() - before;
  }
  const auto before = std::chrono::steady_clock::now();
  writer->Finish();
  encoding += std::chrono::steady_clock::now() - before;
  // The writer's own time, without reading the PNG pictures (standard error, for the script).
  std::fprintf(stderr, "encoding %.3f s\n", std::chrono::duration<double>(encoding).count());
  if (!sample.empty()) {
    std::fprintf(stderr, "estimate %llu bytes from %zu frames\n",
                 static_cast<unsigned long long>(output::EstimateAnimationSize(options, sample, static_cast<std::int64_t>(frames.size()), delay)),
                 sample.size());
  }
  return 0;
}

int Dump(const std::string& in, const std::string& folder) {
  const auto ends = [&](const char* suffix) {
    return in.size() >= std::strlen(suffix) && in.compare(in.size() - std::strlen(suffix), std::string::npos, suffix) == 0;
  };
  const testsupport::DecodedAnimation read = ends(".webp")  ? testsupport::DecodeWebP(testsupport::ReadFileBytes(in))
                                             : ends(".avif") ? testsupport::DecodeAvif(testsupport::ReadFileBytes(in))
                                                             : testsupport::DecodeApng(in);
  if (!read.ok) {
    std::fprintf(stderr, "animation_bench: %s: %s\n", in.c_str(), read.error.c_str());
    return 2;
  }
  for (std::size_t i = 0; i < read.frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%04zu.png", i + 1);
    Magick::Image image = output::ToMagick(read.frames[i]);
    image.write(folder + name);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  try {
    if (std::strcmp(argv[1], "encode") == 0) return Encode(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0 && argc == 4) return Dump(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "animation_bench: %s\n", e.what());
    return 2;
  }
  return Usage();
}
