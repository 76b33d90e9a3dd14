/*
 * Checks conversion between UTF-8 and UTF-16 in both directions against exact expected results,
 * for well-formed and broken input. UTF-16 comes in as little-endian bytes, where the caller
 * chooses to reject or replace errors, or as char16_t units, where the caller supplies the
 * replacement text. Each table entry goes through two calls that must agree with it: both error
 * modes, or the conversion and its length count.
 */
#include "platform/utf16.h"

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
  // The bytes 3D D8 00 DE are the units D83D DE00, so 0x10000 + (0x3D << 10) + 0x200 gives
  // U+1F600. A lone high surrogate is replaced by itself and the unit after it is kept, so "A"
  // survives.
  const ConversionCase cases[] = {
      {"empty", "", ""s, ""},
      {"ascii with NUL", "A\0\0\0"s, "A\0"s, "A\0"s},
      {"two-byte", "\xE9\x00"s, "\xC3\xA9"s, "\xC3\xA9"},
      {"three-byte", "\xAC\x20"s, "\xE2\x82\xAC"s, "\xE2\x82\xAC"},
      {"surrogate pair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"s, "\xF0\x9F\x98\x80"},
      {"lone high surrogate",
       "\x3D\xD8"
       "A\0"s,
       std::nullopt, kReplacement + "A"},
      {"lone low surrogate", "\x00\xDE"s, std::nullopt, kReplacement},
      {"odd trailing byte", "A\0B"s, std::nullopt, "A" + kReplacement},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le, Utf16Errors::kReject), c.rejecting);
    EXPECT_EQ(Utf16LeToUtf8(c.utf16le, Utf16Errors::kReplace), c.replacing);
  }
}

struct Utf8Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

// Every ill-formed byte becomes one U+FFFD and the next byte is read afresh.
TEST(Utf8ToUtf16Test, ConvertsAndCountsEachEncodedLengthAndEachBrokenByte) {
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"ascii with NUL", "A\0B"s, u"A\0B"s},
      {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"invalid byte",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"stray continuation",
       "\x80"
       "a",
       u"\uFFFDa"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"cut short before ascii",
       "\xE2\x82"
       "a",
       u"\uFFFD\uFFFDa"},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    // The length counts UTF-16 units, not characters: U+1F600 counts as 2, and each broken byte as
    // 1.
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size());
  }
}

TEST(Utf16ToUtf8Test, RoundTripsAndReplacesUnpairedSurrogates) {
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Grüße € 😀"
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text), "?"), text);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t{0xD800} + u"b", "?"), "a?b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t{0xDE00}, "?"), "a?");
  // The first D83D is followed by another high surrogate, so it alone becomes "?"; the second
  // still pairs with DE00.
  EXPECT_EQ(
      Utf16ToUtf8(std::u16string(1, char16_t{0xD83D}) + char16_t{0xD83D} + char16_t{0xDE00}, "?"),
      "?\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kestrel
