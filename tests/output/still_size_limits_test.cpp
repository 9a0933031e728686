// Still pictures larger than a writer can make are refused with a message before anything is
// encoded (the picture library aborted the program on some of them).
#include <gtest/gtest.h>

#include <Magick++.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "output/generation.h"
#include "output/still_writer.h"

namespace {

using output::OutputFormat;

// Returns ImageMagick's limit for one resource after initialising the library, so the policy is
// loaded. The unsigned limit is capped at INT64_MAX so that an unlimited value cannot turn
// negative in the cast.
std::int64_t Limit(MagickCore::ResourceType type) {
  Magick::InitializeMagick(nullptr);
  return static_cast<std::int64_t>(
      std::min<MagickCore::MagickSizeType>(MagickCore::GetMagickResourceLimit(type), INT64_MAX));
}

TEST(StillSizeLimits, PicturesBeyondTheWritersLimitsAreRefused) {
  // The width and height limits are capped at 1 << 20 (1048576), so no case below asks for more
  // than 1048577 pixels on a side.
  const std::int64_t maxWidth = std::min<std::int64_t>(Limit(MagickCore::WidthResource), 1 << 20);
  const std::int64_t maxHeight = std::min<std::int64_t>(Limit(MagickCore::HeightResource), 1 << 20);
  // The area case is maxWidth by maxArea / maxWidth + 1 rows. Integer division makes the product
  // exceed the area limit: an area of 1000 with a width of 300 gives 4 rows and 1200 pixels.
  const std::int64_t maxArea = Limit(MagickCore::AreaResource);
  // The first three cases sit exactly at or inside the limits and must pass. Every other case must
  // be refused with its fragment.
  const struct Case {
    std::int64_t width, height;
    OutputFormat format;
    std::string problem;  // a part of the message; "" when the size is fine
  } cases[] = {
      {640, 480, OutputFormat::Png, ""},
      {maxWidth, 1, OutputFormat::Png, ""},
      {1, maxHeight, OutputFormat::Bmp, ""},
      {maxWidth + 1, 1, OutputFormat::Png, "ImageMagick's resource policy"},
      {1, maxHeight + 1, OutputFormat::Tif, "ImageMagick's resource policy"},
      {maxWidth + 1, 1, OutputFormat::Ico, "ImageMagick's resource policy"},
      {maxWidth, maxArea / maxWidth + 1, OutputFormat::Png, "ImageMagick's resource policy"},
      {65501, 1, OutputFormat::Jpeg, "too large for a JPEG file, which stores at most 65500 pixels on a side"},
      {1, 65536, OutputFormat::Tga, "too large for a TGA file, which stores at most 65535 pixels on a side"},
      {65536, 1, OutputFormat::Pcx, "too large for a PCX file"},
      {65536, 1, OutputFormat::StillGif, "too large for a GIF file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " as " +
                 std::to_string(static_cast<int>(c.format)));
    const std::string problem = output::StillSizeProblem(c.width, c.height, c.format);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      // A refusal must also contain the size written as width x height.
      EXPECT_NE(problem.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos) << problem;
    }
  }
}

// The encoder itself refuses such a picture with an exception the caller reports.
TEST(StillSizeLimits, EncodingATooWidePictureThrowsInsteadOfAborting) {
  // This limit is not capped, because the picture must be exactly one pixel wider than the real
  // policy limit.
  const std::int64_t maxWidth = Limit(MagickCore::WidthResource);
  // If the policy width is not below the largest picture the platform can hold, no too-wide
  // picture can be built.
  if (maxWidth >= platform::Picture::kMaxPixels) GTEST_SKIP() << "no width limit below the largest picture";
  const platform::Picture picture(static_cast<int>(maxWidth) + 1, 1, 24);
  for (const OutputFormat format : {OutputFormat::Png, OutputFormat::Jpeg, OutputFormat::Bmp, OutputFormat::Ico}) {
    try {
      output::EncodeStillPicture(picture, format, output::StillImageOptions{});
      // Reached only when encoding returned instead of throwing.
      ADD_FAILURE() << "encoded";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
