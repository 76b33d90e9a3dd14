/*
 * Checks the two steps taken before a stored procedure is called through ODBC: building the `{call
 * ...}` text from a name and a parameter count, and measuring text inputs against their declared
 * sizes. Refusals arrive as a DatabaseFailure with a single record, which the tests catch and
 * compare. The wide-text cases switch the character locale first, because the number of units
 * depends on how the bytes decode.
 */
#include "db/odbc/call_preparation.h"

#include <gtest/gtest.h>

#include <clocale>

#include "db/db_error.h"
#include "db/odbc/diagnostic_message.h"

namespace kestrel::db::odbc {
namespace {

TEST(CallEscapeTextTest, HasOneMarkerPerParameter) {
  EXPECT_EQ(CallEscapeText("_GetCustomerID", 0), "{call _GetCustomerID()}");
  EXPECT_EQ(CallEscapeText("_GetCustomerID", 1), "{call _GetCustomerID(?)}");
  EXPECT_EQ(CallEscapeText("dbo._ZEMConnect", 3), "{call dbo._ZEMConnect(?,?,?)}");
}

TEST(CallEscapeTextTest, RefusesNamesThatAreNotPlainIdentifiers) {
  // The name goes into the call text itself, unlike the values, which are only marked by `?`. The
  // list covers an empty name, quoting and closing characters, and dots with nothing on one side;
  // a single dot between two parts passes, as in the test above.
  for (const char* name : {"", "x(?)}; drop table t; --", "a b", "p'", "[p]", ".p", "p.", "a..b",
                           "p;", "p}"}) {
    try {
      CallEscapeText(name, 1);
      ADD_FAILURE() << "accepted: " << name;
    } catch (const DatabaseFailure& failure) {
      ASSERT_EQ(failure.records().size(), 1u);
      EXPECT_EQ(failure.records()[0].source, kOwnSource);
    }
  }
}

Parameter Input(DataType type, int32_t size, DbValue value) {
  return Parameter{"in1", type, Direction::kInput, size, std::move(value)};
}

void ExpectTruncation(const std::vector<Parameter>& parameters) {
  try {
    CheckDeclaredSizes(parameters);
    ADD_FAILURE() << "no truncation reported";
  } catch (const DatabaseFailure& failure) {
    ASSERT_EQ(failure.records().size(), 1u);
    EXPECT_EQ(failure.records()[0], (DbError{kHresultTruncation, "String data, right truncation",
                                             "Kestrelbatch", "22001", 0}));
  }
}

TEST(CheckDeclaredSizesTest, AcceptsTextUpToItsDeclaredSize) {
  // Four bytes fill size 4 exactly. Null and empty values have no text to measure, and the
  // nine-digit integer shows that a declared size does not limit numbers.
  EXPECT_NO_THROW(CheckDeclaredSizes({Input(DataType::kVarChar, 4, std::string("ABCD")),
                                      Input(DataType::kVarChar, 4, DbNull{}),
                                      Input(DataType::kVarChar, 4, DbEmpty{}),
                                      Input(DataType::kInteger, 4, int64_t{123456789})}));
}

TEST(CheckDeclaredSizesTest, RefusesNarrowTextOneByteTooLong) {
  // The fitting integer comes first, so the check has to go on past it to find the text.
  ExpectTruncation({Input(DataType::kInteger, 4, int64_t{1}),
                    Input(DataType::kVarChar, 4, std::string("ABCDE"))});
}

TEST(CheckDeclaredSizesTest, OutputsAreNotChecked) {
  EXPECT_NO_THROW(CheckDeclaredSizes(
      {Parameter{"out1", DataType::kVarChar, Direction::kOutput, 1, std::string("long text")}}));
}

// Wide text is measured in UTF-16 code units, not in the locale's bytes.
class WideSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name only queries the locale. The result may be overwritten by the next setlocale
    // call, so it is copied first; TearDown needs the copy even when the test is skipped.
    previous_ = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "C.UTF-8 locale not available";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, previous_.c_str()); }

 private:
  std::string previous_;
};

TEST_F(WideSizeTest, CountsCodeUnits) {
  const std::string five_letters = "\xC3\xA9t\xC3\xA9s!";  // "étés!": 5 units, 7 bytes
  EXPECT_NO_THROW(CheckDeclaredSizes({Input(DataType::kVarWChar, 5, five_letters)}));
  ExpectTruncation({Input(DataType::kVarWChar, 4, five_letters)});
  // Narrow text counts bytes: the same text is 7 long.
  ExpectTruncation({Input(DataType::kVarChar, 6, five_letters)});
  // A character outside the basic plane takes two units.
  ExpectTruncation({Input(DataType::kVarWChar, 1, std::string("\xF0\x9F\x98\x80"))});
}

}  // namespace
}  // namespace kestrel::db::odbc
