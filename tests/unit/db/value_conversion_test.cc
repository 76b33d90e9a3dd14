/*
 * Checks how database values and texts become the integers and strings the program works with.
 * Conversions to integers round halves to the even neighbour and test the range after rounding; a
 * failure is raised as a RunError whose number tells the kind. Procedure outputs and record set
 * columns follow different rules for null: an output raises an error, a column becomes empty text.
 * Column texts can also be built in a buffer that the caller reuses from row to row.
 */
#include "db/value_conversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "platform/run_error.h"

namespace kestrel::db {
namespace {

struct IntegerCase {
  const char* text;
  int64_t expected;  // or the error number when `error` is set
  bool error = false;
};

class TextToInteger32Test : public ::testing::TestWithParam<IntegerCase> {};

// One body serves both outcomes: for an error case the expected value is compared with the number
// of the RunError, otherwise with the result.
TEST_P(TextToInteger32Test, ConvertsOrRaises) {
  const IntegerCase& c = GetParam();
  if (c.error) {
    try {
      TextToInteger32(c.text);
      FAIL() << "no error for '" << c.text << "'";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), c.expected) << c.text;
    }
  } else {
    EXPECT_EQ(TextToInteger32(c.text), c.expected) << c.text;
  }
}

// 12.5 gives 12 and 13.5 gives 14, since a half goes to the even side, but 12.51 is past the half
// and gives 13. Rounding comes before the range check, so 2147483647.5 becomes 2147483648 and
// fails with 6. Text that is not a plain decimal number fails with 13, including exponents,
// thousands separators and hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToInteger32Test,
    ::testing::Values(
        IntegerCase{"12", 12}, IntegerCase{"  12  ", 12}, IntegerCase{"\t7", 7},
        IntegerCase{"+5", 5}, IntegerCase{"-42", -42}, IntegerCase{"12.5", 12},
        IntegerCase{"13.5", 14}, IntegerCase{"-12.5", -12}, IntegerCase{"-13.5", -14},
        IntegerCase{"12.51", 13}, IntegerCase{"12.4999", 12}, IntegerCase{"0.5", 0},
        IntegerCase{".5", 0}, IntegerCase{"1.", 1}, IntegerCase{"007", 7},
        IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", -2147483648LL},
        IntegerCase{"2147483647.5", 6, true}, IntegerCase{"2147483648", 6, true},
        IntegerCase{"-2147483649", 6, true}, IntegerCase{"99999999999999999999999999", 6, true},
        IntegerCase{"", 13, true}, IntegerCase{"   ", 13, true}, IntegerCase{"abc", 13, true},
        IntegerCase{"12abc", 13, true}, IntegerCase{"1 2", 13, true}, IntegerCase{"-", 13, true},
        IntegerCase{".", 13, true}, IntegerCase{"1e3", 13, true}, IntegerCase{"1,000", 13, true},
        IntegerCase{"0x10", 13, true}, IntegerCase{"--1", 13, true}));

// 32766.5 rounds down to the even 32766 and fits, while 32767.5 rounds up to 32768 and overflows.
TEST(TextToInteger16Test, HasTheSixteenBitRange) {
  EXPECT_EQ(TextToInteger16("32767"), 32767);
  EXPECT_EQ(TextToInteger16("-32768"), -32768);
  EXPECT_EQ(TextToInteger16("32766.5"), 32766);
  for (const char* text : {"32768", "40000", "-32769", "32767.5"}) {
    try {
      TextToInteger16(text);
      FAIL() << text;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), kOverflow) << text;
    }
  }
}

TEST(OutputConversionTest, IntegerOutputs) {
  EXPECT_EQ(OutputToInteger32(DbEmpty{}), 0);
  EXPECT_EQ(OutputToInteger32(int64_t{-7}), -7);
  EXPECT_EQ(OutputToInteger32(std::string("15")), 15);
  EXPECT_EQ(OutputToInteger32(2.5), 2);
  // Two to the power of 40 fits the 64-bit value but not the 32-bit result, and must raise instead
  // of losing its upper bits.
  EXPECT_THROW(OutputToInteger32(int64_t{1} << 40), RunError);
  try {
    OutputToInteger32(DbNull{});
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 94);
    EXPECT_EQ(e.description(), "Invalid use of Null");
  }
}

// A real output rounds half to even; past int32's range, or NaN, overflows.
TEST(OutputConversionTest, RealOutputsRoundHalfToEven) {
  // 2.5000000000000004 is just above the half and so goes up to 3. -2147483648.5 is a tie that
  // rounds to the even -2147483648, which is still in range.
  const std::pair<double, int32_t> rounded[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {2.5000000000000004, 3},
      {-0.4999999999999999, 0},
      {1e-300, 0},
      {2147483647.4, 2147483647},
      {-2147483648.5, -2147483648},
  };
  for (const auto& [real, integer] : rounded) EXPECT_EQ(OutputToInteger32(real), integer) << real;
  // Casting a real outside the integer's range is undefined in C++, so the check has to come
  // first. NaN needs care there: every ordered comparison with it is false, so asking only "too
  // small or too large" would let it pass.
  const double overflowing[] = {2147483647.5,
                                -2147483648.6,
                                1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (const double real : overflowing) {
    try {
      OutputToInteger32(real);
      ADD_FAILURE() << real;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), kOverflow) << real;
    }
  }
}

// Text passes through with its blanks kept. Null raises 94 here, whereas the same null read from a
// column gives "".
TEST(OutputConversionTest, TextOutputs) {
  EXPECT_EQ(OutputToText(DbEmpty{}), "");
  EXPECT_EQ(OutputToText(std::string(" x ")), " x ");
  EXPECT_EQ(OutputToText(int64_t{12}), "12");
  try {
    OutputToText(DbNull{});
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 94);
  }
}

TEST(ColumnToTextTest, DefaultTextForms) {
  struct Case {
    DbValue value;
    std::string text;
  };
  // The date form drops the time at midnight, so 1 December 2026 is "12/1/2026", and otherwise
  // uses a 12-hour clock: 14:05:09 becomes 2:05:09 PM. Whole reals lose their fraction, so 3.0 is
  // "3".
  const Case cases[] = {
      {DbNull{}, ""},
      {DbEmpty{}, ""},
      {DateTime{2002, 3, 14, 14, 5, 9}, "3/14/2002 2:05:09 PM"},
      {int64_t{-3}, "-3"},  // after a longer text in the same buffer
      {1.5, "1.5"},
      {0.1, "0.1"},
      {3.0, "3"},
      {DateTime{2026, 12, 1, 0, 0, 0}, "12/1/2026"},
      {std::string("as it | stands"), "as it | stands"},
  };
  std::string buffer;  // shared by every case, as a query's rows share it
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnToText(c.value), c.text);
    EXPECT_EQ(ColumnText(c.value, buffer), c.text);
  }
}

TEST(ColumnToTextTest, TextIsViewedWithoutACopy) {
  const DbValue value = std::string("a description well past any small-string buffer");
  std::string buffer;
  // Equal pointers prove that the result refers to the value's own characters, so it must not be
  // used after the value is gone.
  EXPECT_EQ(ColumnText(value, buffer).data(), std::get<std::string>(value).data());
}

}  // namespace
}  // namespace kestrel::db
