// The ODBC back end against a server that stalls, trickles or floods: every
// log-in and every call ends within its timeout and margin (shortened here,
// so the bounds show quickly) with the timeout it is answered as, and a
// flood of diagnostics is read up to the cap. A test that hung would be cut
// by its ctest timeout: these tests assert answers, never speeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/odbc_backend.h"
#include "db/odbc/odbc_diagnostics.h"
#include "platform/run_error.h"
#include "support/odbc_peer_test.h"

namespace kestrel::testing {
namespace {

using db::DbError;

// Short timeouts: the driver's own login and query timeouts of 2 s, cut by
// the watchdog 2 s later.
constexpr db::odbc::OdbcTimeouts kShortTimeouts{2, 2, 2};

const DbError kCallTimeout{db::kHresultTimeout, "Timeout expired", db::kOwnSource, "HYT00", 0};

// One misbehaving log-in per case.
struct LoginCase {
  const char* name;
  const char* scenario;
};

class OdbcMisbehavingLoginTest : public OdbcPeerTest,
                                 public ::testing::WithParamInterface<LoginCase> {};

TEST_P(OdbcMisbehavingLoginTest, EndsWithTheLoginTimeout) {
  StartPeer(GetParam().scenario);
  if (IsSkipped()) return;
  try {
    OpenConnection(kShortTimeouts);
    FAIL() << "the log-in succeeded";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), db::kHresultTimeout);
    EXPECT_EQ(error.description(), "Timeout expired");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OdbcMisbehavingLoginTest,
    ::testing::Values(LoginCase{"SilentPort", R"({"login": "silent"})"},
                      LoginCase{"SilentAfterPrelogin", R"({"login": "silent_after_prelogin"})"},
                      LoginCase{"Trickle", R"({"login": "trickle", "trickle_seconds": 1})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A call whose answer misbehaves; `read_rows` reads every row (as the ticket
// list does) rather than going straight to the outputs.
struct CallCase {
  const char* name;
  const char* procedure;
  bool read_rows;
};

constexpr char kCallScenario[] = R"({
  "trickle_seconds": 1,
  "procedures": {
    "_Silent": {"behaviour": "silent"},
    "_Trickle": {"result_sets": [{"columns": [{"name": "id", "type": "varchar", "size": 20}],
                                  "rows": [["a"], ["b"]]}],
                 "behaviour": "trickle"},
    "_FloodInfo": {"behaviour": "flood_info"},
    "_StallMidResult": {"result_sets": [{"columns": [{"name": "id", "type": "varchar", "size": 20}],
                                         "generate": {"count": 100, "row": ["P-{n}"]},
                                         "stall_after_rows": 3}]},
    "_TrickleMidResult": {"result_sets": [{"columns": [{"name": "id", "type": "varchar", "size": 20}],
                                           "generate": {"count": 100, "row": ["P-{n}"]},
                                           "trickle_after_rows": 3}]},
    "_EndlessRows": {"result_sets": [{"columns": [{"name": "id", "type": "varchar", "size": 20}],
                                      "generate": {"count": null, "row": ["P-{n}"]}}],
                     "outputs": [1]},
    "_Quick": {"outputs": [7]},
    "_ErrorFlood": {"error_count": 1000},
    "_HundredThousandErrors": {"error_count": 100000}
  }
})";

class OdbcMisbehavingCallTest : public OdbcPeerTest,
                                public ::testing::WithParamInterface<CallCase> {
 protected:
  void SetUp() override { StartPeerAndConnect(kCallScenario, kShortTimeouts); }
};

TEST_P(OdbcMisbehavingCallTest, EndsWithTheCallTimeout) {
  db::StoredProcedureCall call(connection(), GetParam().procedure);
  call.AddIntegerOutput();
  try {
    db::RecordSet rows = call.Execute();
    if (GetParam().read_rows) {
      for (; !rows.Eof(); rows.MoveNext()) {
      }
    }
    call.Output("out1");
    FAIL() << "the call ended without a failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), db::kHresultTimeout);
    EXPECT_EQ(error.description(), "Timeout expired");
  }
  EXPECT_EQ(connection().Errors(), std::vector<DbError>{kCallTimeout});
  EXPECT_EQ(peer().Calls(GetParam().procedure).size(), 1u);

  // The link was cut: the next call fails at once, as a link failure.
  db::StoredProcedureCall next(connection(), "_Quick");
  next.AddIntegerOutput();
  EXPECT_THROW(
      {
        next.Execute();
        next.Output("out1");
      },
      RunError);
  EXPECT_EQ(connection().Errors().front().sql_state, "08S01");
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OdbcMisbehavingCallTest,
    ::testing::Values(CallCase{"Silent", "_Silent", false},
                      CallCase{"TrickledAnswer", "_Trickle", true},
                      CallCase{"EndlessInformationMessages", "_FloodInfo", false},
                      CallCase{"HundredThousandErrors", "_HundredThousandErrors", false},
                      CallCase{"StallMidResult", "_StallMidResult", true},
                      CallCase{"TrickleMidResult", "_TrickleMidResult", true},
                      CallCase{"EndlessRowsRead", "_EndlessRows", true},
                      CallCase{"EndlessRowsSkipped", "_EndlessRows", false}),
    [](const auto& info) { return std::string(info.param.name); });

class OdbcFloodingPeerTest : public OdbcPeerTest {
 protected:
  void SetUp() override { StartPeerAndConnect(kCallScenario, kShortTimeouts); }
};

// A thousand error records: the first ones up to the cap are kept, one more
// entry says how many were left, and the connection stays usable. (The driver
// manager gathers them all before the call returns, in time growing with the
// square of their number: 100,000 of them end as a timeout, above.)
TEST_F(OdbcFloodingPeerTest, ErrorFloodIsReadUpToTheCap) {
  db::StoredProcedureCall call(connection(), "_ErrorFlood");
  EXPECT_THROW(call.Execute(), RunError);
  const std::vector<DbError>& errors = connection().Errors();
  ASSERT_EQ(errors.size(), db::odbc::kMaxDiagnosticRecords + 1);
  EXPECT_EQ(errors.front(), (DbError{db::kHresultServerError, "Flood 1.", "[FreeTDS][SQL Server]",
                                     "42000", 50000}));
  EXPECT_EQ(errors[db::odbc::kMaxDiagnosticRecords - 1].description, "Flood 100.");
  EXPECT_EQ(errors.back(), (DbError{db::kHresultServerError, "\xE2\x80\xA6 and 900 more",
                                    db::kOwnSource, "42000", 0}));

  db::StoredProcedureCall next(connection(), "_Quick");
  next.AddIntegerOutput();
  next.Execute();
  EXPECT_EQ(std::get<int64_t>(next.Output("out1")), 7);
}

// The server learns who is connecting, and which protocol version is spoken.
TEST_F(OdbcFloodingPeerTest, LoginNamesTheApplicationAndPinsTheProtocol) {
  const std::vector<JsonValue> events = peer().Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().at("app").get<std::string>(), "Kestrelbatch");
  EXPECT_EQ(events.front().at("tds_version").get<std::string>(), "74000004");
}

}  // namespace
}  // namespace kestrel::testing
