// Trimming, ASCII case and decimal numbers as people type them.
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrel {
namespace {

TEST(AsciiTextTest, TrimTakesOnlyTheGivenBlanksFromBothEnds) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // a tab is no space
  EXPECT_EQ(Trim("\t a \t", " \t"), "a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(AsciiTextTest, CaseIsFoldedForAsciiLettersOnly) {
  EXPECT_EQ(AsciiLower("HKEY_Local_Machine \xC3\x84"), "hkey_local_machine \xC3\x84");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("HKLM", "hklm"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("HKLM", "hklm "));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä stay different
  EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));                // 0x40 and 0x60 are no letters
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("DWORD:0000002a", "dword:"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("dwor", "dword:"));
}

TEST(AsciiTextTest, DecimalIntegersAreSignAndDigitsOnly) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", kMax},  // beyond the range: the nearest limit
      {"-99999999999999999999999", kMin},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(ParseDecimalInteger(text), number) << text;
}

}  // namespace
}  // namespace kestrel
