/*
 * Checks conversion between the current locale's bytes and UTF-16 in both directions, and what
 * replaces text that cannot be converted. The conversions depend on the process-wide LC_CTYPE
 * setting, so each test changes it through a guard that restores the old one on leaving.
 */
#include "db/odbc/wide_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kestrel::db::odbc {
namespace {

class LocaleGuard {
 public:
  // The old name must be copied before the switch, as a later setlocale call may overwrite it.
  explicit LocaleGuard(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleGuard() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

TEST(WideTextTest, RoundTripsUnicodeUnderUtf8Locale) {
  LocaleGuard locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "C.UTF-8 locale not available";
  // The literal is split before "e" because a hex escape would take that letter as another digit.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Grüße € 😀"
  const std::u16string units = LocaleToUtf16(text);
  EXPECT_EQ(units, u"Gr\u00FC\u00DFe \u20AC \U0001F600");
  EXPECT_EQ(Utf16ToLocale(units), text);
}

TEST(WideTextTest, ReplacesWhatTheLocaleCannotCarry) {
  LocaleGuard locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "C.UTF-8 locale not available";
  EXPECT_EQ(LocaleToUtf16("a\xFF" "b"), u"a\uFFFDb");  // an invalid UTF-8 byte
  EXPECT_EQ(Utf16ToLocale(std::u16string(u"a") + char16_t{0xD800} + u"b"), "a?b");  // lone surrogate
}

TEST(WideTextTest, AsciiOnlyLocaleMarksOtherCharacters) {
  LocaleGuard locale("C");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(Utf16ToLocale(u"caf\u00E9"), "caf?");
  EXPECT_EQ(LocaleToUtf16("plain"), u"plain");
}

}  // namespace
}  // namespace kestrel::db::odbc
