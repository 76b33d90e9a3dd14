/*
 * Checks how a raw ODBC diagnostic is taken apart and classified. One table feeds
 * SplitComponentPrefixes, which separates the leading bracketed component names from the message
 * proper and tells whether the server stands behind it. A second table feeds ToDbError, whose
 * resulting number depends on the SQLSTATE, the native number and the message's prefixes together.
 * A last test compares a complete DbError, so that no field escapes the check.
 */
#include "db/odbc/diagnostic_message.h"

#include <gtest/gtest.h>

namespace kestrel::db::odbc {
namespace {

struct PrefixCase {
  const char* message;
  // Holds the bracketed names exactly as they stood, brackets included and nothing put between
  // them; empty when the message has no complete prefix.
  const char* source;
  const char* description;
  // True in the rows whose run of prefixes ends in [SQL Server]; false for the driver manager's
  // own message and for text without prefixes.
  bool from_server;
};

class SplitComponentPrefixesTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(SplitComponentPrefixesTest, SeparatesComponentsFromMessage) {
  const PrefixCase& c = GetParam();
  // The split has to stop right after [SQL Server]: in "[FreeTDS][SQL Server][ticket 7] is locked"
  // the third bracket belongs to the description. A bracket that never closes is no prefix either,
  // so "[unclosed prefix" comes back whole as the description.
  const SplitMessage split = SplitComponentPrefixes(c.message);
  EXPECT_EQ(split.source, c.source);
  EXPECT_EQ(split.description, c.description);
  EXPECT_EQ(split.from_server, c.from_server);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SplitComponentPrefixesTest,
    ::testing::Values(
        PrefixCase{"[FreeTDS][SQL Server]Login failed for user 'kestrel'.", "[FreeTDS][SQL Server]",
                   "Login failed for user 'kestrel'.", true},
        PrefixCase{"[unixODBC][FreeTDS][SQL Server]Unable to connect to data source",
                   "[unixODBC][FreeTDS][SQL Server]", "Unable to connect to data source", true},
        PrefixCase{"[unixODBC][Driver Manager]Data source name not found and no default driver "
                   "specified",
                   "[unixODBC][Driver Manager]",
                   "Data source name not found and no default driver specified", false},
        PrefixCase{"[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Invalid object name 'x'.",
                   "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]",
                   "Invalid object name 'x'.", true},
        // The server's own text keeps its brackets.
        PrefixCase{"[FreeTDS][SQL Server][ticket 7] is locked", "[FreeTDS][SQL Server]",
                   "[ticket 7] is locked", true},
        PrefixCase{"No prefixes at all", "", "No prefixes at all", false},
        PrefixCase{"[unclosed prefix", "", "[unclosed prefix", false},
        PrefixCase{"", "", "", false}));

struct RecordCase {
  const char* sql_state;
  // The number alone decides nothing: 18456 behind a [SQL Server] prefix is a failed login, while
  // the same 18456 from the driver manager is a plain kHresultFail.
  int32_t native;
  const char* message;
  // The expected class of failure, not the server's own number, which stays in native_error.
  int32_t number;
};

class ToDbErrorTest : public ::testing::TestWithParam<RecordCase> {};

// The rows pin the edges of the driver's own native numbers: 2402, 20004 and 20017 give
// kHresultFail, while 2399, 2405, 19999 and 21000 give kHresultServerError, all behind the same
// prefixes. Moving a range in the mapping must keep both groups apart.
TEST_P(ToDbErrorTest, MapsRecordToHresult) {
  const RecordCase& c = GetParam();
  const DbError error = ToDbError(c.sql_state, c.native, c.message);
  // The message is printed because a parameterised test is otherwise known only by its index in
  // the table.
  EXPECT_EQ(error.number, c.number) << c.message;
  // State and native number must pass through unchanged whichever class was chosen, so the
  // original cause can still be read from the error.
  EXPECT_EQ(error.sql_state, c.sql_state);
  EXPECT_EQ(error.native_error, c.native);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ToDbErrorTest,
    ::testing::Values(
        RecordCase{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'u'.",
                   kHresultLoginFailed},
        RecordCase{"28000", 0, "[Microsoft][ODBC Driver 18 for SQL Server]Invalid authorization",
                   kHresultLoginFailed},
        RecordCase{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source",
                   kHresultFail},
        RecordCase{"42000", 2812, "[FreeTDS][SQL Server]Could not find stored procedure 'p'.",
                   kHresultServerError},
        RecordCase{"23000", 547, "[FreeTDS][SQL Server]The INSERT statement conflicted",
                   kHresultServerError},
        RecordCase{"42000", 50000, "[FreeTDS][SQL Server]Ticket P-1 is closed.",
                   kHresultServerError},
        RecordCase{"HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired", kHresultTimeout},
        RecordCase{"22001", 0, "[FreeTDS][SQL Server]String data, right truncation",
                   kHresultTruncation},
        // FreeTDS's network library reports with the server's prefix and a
        // native number of its own: a hang-up is a link failure, text the
        // server's code page cannot hold a failure of the driver; neither is
        // a server error.
        RecordCase{"01000", 20017, "[FreeTDS][SQL Server]Unexpected EOF from the server",
                   kHresultFail},
        RecordCase{"HY000", 20004, "[FreeTDS][SQL Server]Read from the server failed",
                   kHresultFail},
        RecordCase{"HY000", 2402,
                   "[FreeTDS][SQL Server]Error converting characters into server's character "
                   "set. Some character(s) could not be converted",
                   kHresultFail},
        RecordCase{"08S01", 0, "[FreeTDS][SQL Server]Communication link failure", kHresultFail},
        RecordCase{"24000", 0, "[FreeTDS][SQL Server]Invalid cursor state", kHresultFail},
        // The server's numbers just outside those ranges are its errors.
        RecordCase{"42000", 2399, "[FreeTDS][SQL Server]Server message 2399", kHresultServerError},
        RecordCase{"42000", 2405, "[FreeTDS][SQL Server]Server message 2405", kHresultServerError},
        RecordCase{"42000", 19999, "[FreeTDS][SQL Server]Server message 19999",
                   kHresultServerError},
        RecordCase{"42000", 21000, "[FreeTDS][SQL Server]Server message 21000",
                   kHresultServerError},
        RecordCase{"IM002", 0, "[unixODBC][Driver Manager]Data source name not found",
                   kHresultFail},
        // A native number without a server behind it is not a server error.
        RecordCase{"HY000", 18456, "[unixODBC][Driver Manager]something else", kHresultFail}));

TEST(ToDbErrorTest, KeepsSourceAndDescriptionApart) {
  const DbError error =
      ToDbError("42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'kestrel'.");
  // The braces fill DbError by position: number, description, source, state, native number.
  // Description and source are both text, so exchanging those two fields would still compile and
  // show up only as a failed comparison.
  EXPECT_EQ(error, (DbError{kHresultLoginFailed, "Login failed for user 'kestrel'.",
                            "[FreeTDS][SQL Server]", "42000", 18456}));
}

}  // namespace
}  // namespace kestrel::db::odbc
