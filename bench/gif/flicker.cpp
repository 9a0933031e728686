// Flicker of an animation against its source: of the pixels that stay the same in the source
// from one frame to the next (no channel moving by more than a tolerance), the share whose
// colour changes in the animation. A dither that crawls over still areas shows here.
//
// Usage: gif_flicker WIDTH HEIGHT ANIMATION.rgb SOURCE.rgb [TOLERANCE]
// Both files hold packed 8-bit RGB frames of WIDTH x HEIGHT in order (ffmpeg -f rawvideo
// -pix_fmt rgb24); frames past the shorter file are ignored. Prints "share still" in percent:
// the flicker share and the share of source pixels that stayed still; "NA" for the flicker when
// fewer than 0.5% of them did (grain that changes every frame), "NA NA" without frames.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: gif_flicker WIDTH HEIGHT ANIMATION.rgb SOURCE.rgb [TOLERANCE]\n");
    return 1;
  }
  const long width = std::atol(argv[1]), height = std::atol(argv[2]);
  const int tolerance = argc > 5 ? std::atoi(argv[5]) : 2;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "gif_flicker: bad size\n");
    return 1;
  }
  std::ifstream animation(argv[3], std::ios::binary), source(argv[4], std::ios::binary);
  if (!animation || !source) {
    std::fprintf(stderr, "gif_flicker: cannot read the frames\n");
    return 1;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
  std::vector<unsigned char> shown[2] = {std::vector<unsigned char>(frameBytes), std::vector<unsigned char>(frameBytes)};
  std::vector<unsigned char> wanted[2] = {std::vector<unsigned char>(frameBytes), std::vector<unsigned char>(frameBytes)};
  const auto read = [&](int slot) {
    return static_cast<bool>(animation.read(reinterpret_cast<char*>(shown[slot].data()), frameBytes)) &&
           static_cast<bool>(source.read(reinterpret_cast<char*>(wanted[slot].data()), frameBytes));
  };
  long long still = 0, flickered = 0, pixels = 0;
  if (read(0)) {
    for (int slot = 1; read(slot); slot ^= 1) {
      const std::vector<unsigned char>&a = shown[slot ^ 1], &b = shown[slot];
      const std::vector<unsigned char>&s = wanted[slot ^ 1], &t = wanted[slot];
      for (std::size_t i = 0; i < frameBytes; i += 3) {
        ++pixels;
        if (std::abs(s[i] - t[i]) > tolerance || std::abs(s[i + 1] - t[i + 1]) > tolerance ||
            std::abs(s[i + 2] - t[i + 2]) > tolerance) {
          continue;
        }
        ++still;
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++flickered;
      }
    }
  }
  if (pixels == 0) {
    std::printf("NA NA\n");
    return 0;
  }
  if (still * 200 < pixels) {
    std::printf("NA %.1f\n", 100.0 * still / pixels);
    return 0;
  }
  std::printf("%.2f %.1f\n", 100.0 * flickered / still, 100.0 * still / pixels);
  return 0;
}
