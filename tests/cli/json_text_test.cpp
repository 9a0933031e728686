// The JSON the program prints: every string is valid UTF-8 whatever bytes a name holds, and a
// name that is not UTF-8 keeps its exact bytes beside it in hex.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "cli/json_text.h"

namespace {

TEST(JsonText, EscapesAndReplacesWhatIsNotUtf8) {
  const struct {
    const char* what;
    // text is a std::string rather than a C string so the controls case can hold an embedded NUL.
    // Its explicit length of 16 keeps "bel\x07" after the NUL.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "clip.mp4", "\"clip.mp4\""},
      {"quotes and backslashes", "a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"controls", std::string("tab\tnew\nnul\0bel\x07", 16), "\"tab\\tnew\\nnul\\u0000bel\\u0007\""},
      {"two, three and four bytes", "\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\x9E", "\"\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\x9E\""},
      {"bytes that start nothing", "clip\xFF\xFE.mp4", "\"clip\\ufffd\\ufffd.mp4\""},
      {"a lone continuation byte", "a\x80z", "\"a\\ufffdz\""},
      {"a sequence cut short", "\xE6\x97z", "\"\\ufffd\\ufffdz\""},
      {"an overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"a surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"cut at the end", "ok\xF0\x9F\x8E", "\"ok\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output must equal the expected literal exactly and must also be accepted by nlohmann's
    // parse with exceptions off, which returns a discarded value instead of throwing on malformed
    // JSON.
    const std::string json = cli::JsonText(c.text);
    EXPECT_EQ(json, c.json);
    // A strict reader takes it.
    EXPECT_FALSE(nlohmann::json::parse(json, nullptr, false).is_discarded()) << json;
  }
}

// A "<key>Bytes" sibling appears only when a name fails IsUtf8 and holds lowercase hex of every
// byte: "a\xFF.mp4" gives 61 ff 2e 6d 70 34. In a list, once any element is invalid, every element
// gets a hex entry, valid ones included; an empty list gets no Bytes key.
TEST(JsonText, NamesThatAreNotUtf8KeepTheirBytesInHex) {
  EXPECT_TRUE(cli::IsUtf8("Überraschung \xE6\x97\xA5.mp4"));
  EXPECT_FALSE(cli::IsUtf8("clip\xFF\xFE.mp4"));
  EXPECT_EQ(cli::JsonPathField("file", "a.mp4"), "\"file\":\"a.mp4\"");
  EXPECT_EQ(cli::JsonPathField("file", "a\xFF.mp4"), "\"file\":\"a\\ufffd.mp4\",\"fileBytes\":\"61ff2e6d7034\"");
  EXPECT_EQ(cli::JsonPathList("files", {"a.gif", "b.gif"}), "\"files\":[\"a.gif\",\"b.gif\"]");
  EXPECT_EQ(cli::JsonPathList("files", {"a.gif", "\xFE"}),
            "\"files\":[\"a.gif\",\"\\ufffd\"],\"filesBytes\":[\"612e676966\",\"fe\"]");
  EXPECT_EQ(cli::JsonPathList("files", {}), "\"files\":[]");
}

}  // namespace
