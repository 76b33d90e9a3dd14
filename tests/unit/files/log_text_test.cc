#include "files/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

std::string Escaped(std::string_view message, size_t max_bytes = kLogMessageMaxBytes) {
  std::string line = "date - ";
  AppendLogMessage(line, message, max_bytes);
  return line.substr(7);
}

TEST(AppendLogMessageTest, ControlCharactersAreWrittenByName) {
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {"name := a\r\nb\rc\nd\r\n", "name := a<CR><LF>b<CR>c<LF>d<CR><LF>"},
      {"\x1B[2J\x1B]0;title\x07", "<ESC>[2J<ESC>]0;title<BEL>"},
      {std::string("nul\0end", 7), "nul<NUL>end"},
      {"\x01\x08\x0B\x0C\x1F\x7F", "<SOH><BS><VT><FF><US><DEL>"},
      {"tab\tstays", "tab\tstays"},
      // C1 controls in UTF-8: NEL, CSI; the characters around them stay.
      {"a\xC2\x85"
       "b\xC2\x9B"
       "c\xC2\xA0"
       "d",
       "a<U+0085>b<U+009B>c\xC2\xA0"
       "d"},
      // Text in other scripts and bytes that are not UTF-8 are kept.
      {"Grüße \xE2\x80\xA6 \xF0\x9F\x98\x80 \xFF\xC2",
       "Grüße \xE2\x80\xA6 \xF0\x9F\x98\x80 \xFF\xC2"},
      {"a | b - c", "a | b - c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.message), c.written) << c.written;
}

// A message up to the bound is written whole; a longer one is cut and says
// how many of its bytes were left out, never splitting a name or character.
TEST(AppendLogMessageTest, LongMessageIsCutAndCounted) {
  const std::string at_bound(kLogMessageMaxBytes, 'x');
  EXPECT_EQ(Escaped(at_bound), at_bound);
  EXPECT_EQ(Escaped(at_bound + "y"), at_bound + "... (1 more bytes)");
  const std::string huge(64 << 20, 'M');
  EXPECT_EQ(Escaped(huge), std::string(kLogMessageMaxBytes, 'M') + "... (" +
                               std::to_string(huge.size() - kLogMessageMaxBytes) + " more bytes)");

  const struct {
    std::string message;
    size_t max_bytes;
    std::string written;
  } cases[] = {
      {"abc\x1B"
       "d",
       5, "abc... (2 more bytes)"},  // "<ESC>" does not fit
      {"abc\x1B"
       "d",
       8, "abc<ESC>... (1 more bytes)"},  // it does
      {"ab\xE2\x80\xA6"
       "c",
       4, "ab... (4 more bytes)"},  // nor does the whole "…"
      {"ab\xE2\x80\xA6"
       "c",
       5, "ab\xE2\x80\xA6... (1 more bytes)"},
      {"", 0, ""},
      {"a", 0, "... (1 more bytes)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escaped(c.message, c.max_bytes), c.written) << c.written;
  }
}

TEST(CutToBoundTest, KeepsWholeCharactersAndCountsTheRest) {
  EXPECT_EQ(CutToBound("short", 5), "short");
  EXPECT_EQ(CutToBound("longer", 5), "longe... (1 more bytes)");
  EXPECT_EQ(CutToBound("ab\xE2\x80\xA6", 4), "ab... (3 more bytes)");
  // Control characters and broken bytes are kept: the caller escapes them.
  EXPECT_EQ(CutToBound("\x1B\xFF\xFFxyz", 3), "\x1B\xFF\xFF... (3 more bytes)");
}

}  // namespace
}  // namespace kestrel
