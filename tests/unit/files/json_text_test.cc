/*
 * Checks how text becomes a JSON string and how a one-line JSON object is built from added
 * members. The tables compare exact bytes, including the replacement of broken UTF-8. Where the
 * nlohmann reader is installed, a further test parses the written strings back, so the escapes are
 * also judged by an independent reader.
 */
#include "files/json_text.h"

#include <gtest/gtest.h>

#include <string>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
// Without that header the read-back test drops out of the build and the table tests still run.
#define KESTREL_HAVE_JSON_READER 1
#endif

namespace kestrel {
namespace {

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(AppendJsonStringTest, EscapesWhatJsonAsksAndReplacesBrokenUtf8) {
  const struct {
    // Built with an explicit length where a case holds a null byte, which would otherwise end the
    // text early.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain /path/req42", R"("plain /path/req42")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")"},
      {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
      {std::string("\0\x01\x1B\x1F\x7F", 5), "\"\\u0000\\u0001\\u001b\\u001f\x7F\""},
      {"Grüße \xE2\x80\xA6 \xF0\x9F\x98\x80", "\"Grüße \xE2\x80\xA6 \xF0\x9F\x98\x80\""},
      // Latin-1 bytes, a stray continuation, an overlong '/', an encoded
      // surrogate, a cut sequence: one U+FFFD per byte that begins none.
      {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
      {"\x80", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"end\xE2\x80", "\"end\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.text), c.json) << c.json;
}

TEST(JsonObjectTextTest, MembersInOrderOnOneLine) {
  // Add quotes and escapes its text, while AddJson inserts it as it stands, so [1,2] stays an
  // array.
  const std::string text = JsonObjectText()
                               .Add("name", "a\nb")
                               .Add("count", int64_t{-3})
                               .Add("ok", true)
                               .AddNull("none")
                               .AddJson("list", "[1,2]")
                               .Text();
  EXPECT_EQ(text, R"({"name":"a\nb","count":-3,"ok":true,"none":null,"list":[1,2]})");
  EXPECT_EQ(JsonObjectText().Text(), "{}");
}

#ifdef KESTREL_HAVE_JSON_READER
// Every byte value, alone and in company, reads back as the text written (or
// U+FFFD where the bytes were not UTF-8).
TEST(AppendJsonStringTest, EveryByteReadsBackWithAJsonReader) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Stops at 127 because a single byte above that is not UTF-8 and would not read back as itself.
  for (int c = 0; c < 128; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(nlohmann::json::parse(Json(one)).get<std::string>(), one) << c;
  }
  const std::string read = nlohmann::json::parse(Json(all)).get<std::string>();
  EXPECT_EQ(read.substr(0, 128), all.substr(0, 128));
  // Bytes 128 to 255 in rising order form no valid sequence: 0xC2 is followed by 0xC3, not by a
  // continuation byte. Each one becomes its own U+FFFD.
  EXPECT_EQ(read.substr(128), [] {
    std::string replaced;
    for (int c = 128; c < 256; ++c) replaced += "\xEF\xBF\xBD";
    return replaced;
  }());
}
#endif

}  // namespace
}  // namespace kestrel
