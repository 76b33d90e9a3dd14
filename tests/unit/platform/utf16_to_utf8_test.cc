/*
 * Runs a table of UTF-16LE byte strings through Utf16LeToUtf8 twice, once with kReject and once
 * with kReplace. Well-formed rows expect the same text from both; a broken row expects nullopt
 * from the first and U+FFFD in place of the broken unit from the second.
 */
#include "platform/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

using namespace std::string_literals;

struct ConversionCase {
  const char* label;
  std::string utf16le;
  std::optional<std::string> rejecting;  // result with Utf16Errors::kReject
  std::string replacing;                 // result with Utf16Errors::kReplace
};

TEST(Utf16LeToUtf8Test, ConvertsEachEncodedLengthAndHandlesBrokenInput) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  // Bytes come low byte first: 3D D8 00 DE is the pair D83D DE00, or U+1F600.
  const ConversionCase cases[] = {
      {"empty", "", ""s, ""},
      {"ascii with NUL", "A\0\0\0"s, "A\0"s, "A\0"s},
      {"two-byte", "\xE9\x00"s, "\xC3\xA9"s, "\xC3\xA9"},
      {"three-byte", "\xAC\x20"s, "\xE2\x82\xAC"s, "\xE2\x82\xAC"},
      {"surrogate pair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"s, "\xF0\x9F\x98\x80"},
      {"lone high surrogate", "\x3D\xD8" "A\0"s, std::nullopt, kReplacement + "A"},
      {"lone low surrogate", "\x00\xDE"s, std::nullopt, kReplacement},
      {"odd trailing byte", "A\0B"s, std::nullopt, "A" + kReplacement},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le, Utf16Errors::kReject), c.rejecting);
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le, Utf16Errors::kReplace), c.replacing);
  }
}

}  // namespace
}  // namespace kestrel
