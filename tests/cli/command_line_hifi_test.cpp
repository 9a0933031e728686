// The High Fidelity options of mottlecast-cli: --gif-quality hifi, --max-size, --report and
// --measure, and probe --json.
#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "usage_errors.h"

namespace {

using cli::CommandLine;
using cli::ParseCommandLine;

using testcli::ErrorOf;

// The options follow "convert clip.mp4", and only the convert part of the parse comes back.
cli::ConvertOptions Convert(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"convert", "clip.mp4"});
  return ParseCommandLine(extra).convert;
}

// K, M and G count in binary powers, in either case and with an optional B or iB. So "1.5M" is 3
// << 19 = 1572864 and "0.5K" is 512. Refused inputs: empty, zero, negative, an unknown unit, no
// number, a bare fraction, an inner space, hex, and a count too large to hold.
TEST(ByteSize, UnitsAndRefusals) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> bytes;
  };
  const std::vector<Case> cases = {
      {"8M", 8ull << 20},        {"500K", 500ull << 10},   {"500k", 500ull << 10},  {"1.5M", 3ull << 19},
      {"2G", 2ull << 30},        {"123456", 123456},       {"500KB", 500ull << 10}, {"8MiB", 8ull << 20},
      {"100b", 100},             {"0.5K", 512},            {"", std::nullopt},      {"0", std::nullopt},
      {"0K", std::nullopt},      {"-5M", std::nullopt},    {"5T", std::nullopt},    {"M", std::nullopt},
      {"1.5", std::nullopt},     {"1..5M", std::nullopt},  {"8 M", std::nullopt},   {"0x10", std::nullopt},
      {"99999999999999M", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::ParseByteSize(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(HifiOptions, QualityMaxSizeReportAndMeasure) {
  // The quality name is matched without regard to case, and hifi alone sets no size limit.
  EXPECT_EQ(Convert({"--gif-quality", "hifi"}).gifQuality, output::GifQuality::HighFidelity);
  EXPECT_EQ(Convert({"--gif-quality", "HiFi"}).gifQuality, output::GifQuality::HighFidelity);
  EXPECT_EQ(Convert({"--gif-quality", "hifi"}).maxBytes, 0u);

  // --max-size picks hifi when no quality is named, and keeps it when it is.
  const cli::ConvertOptions fit = Convert({"--max-size", "2M"});
  // --max-size with no --gif-quality switches to HighFidelity; an explicit hifi is kept, with the
  // limit read the same way.
  EXPECT_EQ(fit.gifQuality, output::GifQuality::HighFidelity);
  EXPECT_EQ(fit.maxBytes, 2ull << 20);
  EXPECT_EQ(Convert({"--gif-quality", "hifi", "--max-size", "700K"}).maxBytes, 700ull << 10);

  EXPECT_FALSE(Convert({}).reportJson);
  // --report json is read in any case and is not limited to animated GIF; it is taken with png.
  EXPECT_TRUE(Convert({"--report", "json"}).reportJson);
  EXPECT_TRUE(Convert({"--report", "JSON", "--format", "png"}).reportJson);
  EXPECT_TRUE(Convert({"--measure"}).measure);
  EXPECT_FALSE(Convert({}).measure);

  struct Refusal {
    std::vector<std::string> args;
    std::string says;
  };
  // --max-size refuses any GIF quality but hifi, and both --max-size and --measure refuse formats
  // other than animated-gif.
  const std::vector<Refusal> refusals = {
      {{"--max-size", "2M", "--gif-quality", "best"}, "--max-size works with --gif-quality hifi"},
      {{"--max-size", "lots"}, "--max-size: 'lots' is not a size"},
      {{"--max-size", "2M", "--format", "png"}, "--max-size applies only to --format animated-gif"},
      {{"--report", "xml"}, "--report: unknown value 'xml'"},
      {{"--measure", "--format", "jpg"}, "--measure applies only to --format animated-gif"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {"convert", "clip.mp4"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    // ErrorOf is called again only to print the message on failure.
    EXPECT_NE(ErrorOf(args).find(r.says), std::string::npos) << ErrorOf(args);
  }
}

TEST(HifiOptions, ProbeJsonFlag) {
  // --json is read after the video name, and the video is still taken as such.
  EXPECT_TRUE(ParseCommandLine({"probe", "clip.mp4", "--json"}).json);
  EXPECT_FALSE(ParseCommandLine({"probe", "clip.mp4"}).json);
  EXPECT_EQ(ParseCommandLine({"probe", "clip.mp4", "--json"}).video, "clip.mp4");
}

}  // namespace
