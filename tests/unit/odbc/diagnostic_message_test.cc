/*
 * Checks how a diagnostic message is cut into its leading bracketed component names and its text,
 * and how a whole record becomes a DbError with an HRESULT number. Both are driven by tables, one
 * row per message or record. The split also tells whether the server stands behind the message,
 * and the mapping weighs the state, the native number, the prefix and the record's server name
 * together.
 */
#include "db/odbc/diagnostic_message.h"

#include <gtest/gtest.h>

namespace kestrel::db::odbc {
namespace {

// In each row source followed by description gives back the message, so the split loses no
// characters, brackets included.
struct PrefixCase {
  const char* message;
  const char* source;
  const char* description;
  bool from_server;
};

class SplitComponentPrefixesTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(SplitComponentPrefixesTest, SeparatesComponentsFromMessage) {
  const PrefixCase& c = GetParam();
  const SplitMessage split = SplitComponentPrefixes(c.message);
  EXPECT_EQ(split.source, c.source);
  EXPECT_EQ(split.description, c.description);
  EXPECT_EQ(split.from_server, c.from_server);
}

// from_server is true in just those rows whose prefixes end in `[SQL Server]`, and the split stops
// there: "[ticket 7]" stays in the description. A bracket that never closes is no prefix, so that
// message comes back whole with an empty source.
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
  int32_t native;
  const char* message;
  const char* origin;  // the record's server name field
  int32_t number;
};

class ToDbErrorTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ToDbErrorTest, MapsRecordToHresult) {
  const RecordCase& c = GetParam();
  const DbError error = ToDbError(c.sql_state, c.native, c.message, c.origin);
  // The message labels a failure because states repeat: 42000 stands in one row with a login
  // failure and in another with a server error.
  EXPECT_EQ(error.number, c.number) << c.message;
  EXPECT_EQ(error.sql_state, c.sql_state);
  EXPECT_EQ(error.native_error, c.native);
}

// No single field decides the number. Native number 18456 means a failed login behind the server's
// prefix but a plain failure behind the driver manager's. State 28000 means a failed login even
// with native number 0, and HYT00 and 22001 likewise need no native number. 547 from DESK01 is a
// server error, while 20017 from OpenClient is not, although both messages carry the same prefix.
INSTANTIATE_TEST_SUITE_P(
    Records, ToDbErrorTest,
    ::testing::Values(
        RecordCase{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'u'.", "",
                   kHresultLoginFailed},
        RecordCase{"28000", 0, "[Microsoft][ODBC Driver 18 for SQL Server]Invalid authorization",
                   "", kHresultLoginFailed},
        RecordCase{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source", "",
                   kHresultFail},
        RecordCase{"42000", 2812, "[FreeTDS][SQL Server]Could not find stored procedure 'p'.",
                   "DESK01", kHresultServerError},
        RecordCase{"23000", 547, "[FreeTDS][SQL Server]The INSERT statement conflicted", "DESK01",
                   kHresultServerError},
        RecordCase{"HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired", "DRIVER",
                   kHresultTimeout},
        RecordCase{"22001", 0, "[FreeTDS][SQL Server]String data, right truncation", "DRIVER",
                   kHresultTruncation},
        // FreeTDS's network layer reports a hang-up with the server's prefix
        // and a native number of its own: a link failure, not a server error.
        RecordCase{"01000", 20017, "[FreeTDS][SQL Server]Unexpected EOF from the server",
                   "OpenClient", kHresultFail},
        RecordCase{"08S01", 0, "[FreeTDS][SQL Server]Communication link failure", "DRIVER",
                   kHresultFail},
        RecordCase{"IM002", 0, "[unixODBC][Driver Manager]Data source name not found", "",
                   kHresultFail},
        // A native number without a server behind it is not a server error.
        RecordCase{"HY000", 18456, "[unixODBC][Driver Manager]something else", "",
                   kHresultFail}));

// The parameterized tests register as Records/ToDbErrorTest, so a plain TEST can use the same
// suite name.
TEST(ToDbErrorTest, KeepsSourceAndDescriptionApart) {
  // The server name is left out here, and the login failure is still recognized from the other
  // fields.
  const DbError error =
      ToDbError("42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'kestrel'.");
  EXPECT_EQ(error, (DbError{kHresultLoginFailed, "Login failed for user 'kestrel'.",
                            "[FreeTDS][SQL Server]", "42000", 18456}));
}

}  // namespace
}  // namespace kestrel::db::odbc
