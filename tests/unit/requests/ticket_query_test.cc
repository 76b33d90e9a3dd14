/*
 * Runs RequestProblemQuery against a scripted database and checks the calls it makes, the handle
 * it stores and the lines it answers. The handler first opens a session through _ZEMAutoConnect,
 * then passes the handle and the search values to _ZEMProblemList and turns the record set into
 * response lines row by row. Lines are written while the rows are read, so a failure midway adds
 * its error lines after those already there. Both procedures need a queued answer before the
 * handler is called.
 */
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "requests/handle_case.h"
#include "requests/handler_test_support.h"
#include "requests/request_handlers.h"
#include "requests/ticket_request.h"
#include "support/parameter_text.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The return code is 0 here as well as in kFound, so an empty result is not an error; only the
// second line tells the two apart.
const std::vector<std::string> kNoTicket = {"REQUEST_RETURN_CODE|1|1|0",
                                            "REQUEST_ERROR_MSG_CODE|1|1|No Ticket(s) found."};
// These two lines stand once, ahead of all ticket lines, and stay in place even if reading the
// rows fails later.
const std::vector<std::string> kFound = {
    "REQUEST_RETURN_CODE|1|1|0", "REQUEST_ERROR_MSG|1|1|Problem Query completed without error."};

// Scripts a search that returns a single record set. Values belong to columns by position, so a
// row shorter than the column list makes reading the missing column fail. With no rows the handler
// answers kNoTicket.
ScriptedDatabase::Answer Tickets(std::vector<std::string> columns,
                                 std::vector<std::vector<db::DbValue>> rows) {
  return ResultSets({Rows(std::move(columns), std::move(rows))});
}

// The query opens its own session and writes no log line on any path.
TEST(RequestProblemQueryTest, ConnectsItselfThenSearchesWithTheSixValues) {
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  run.database.AddAnswer("_ZEMProblemList", Tickets({"ProblemID"}, {}));

  RequestProblemQuery(run.state);

  ASSERT_EQ(run.database.calls.size(), 2u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMAutoConnect");
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "out1 adInteger output 4 (none)", "out2 adInteger output 4 (none)"));
  EXPECT_EQ(run.database.calls[1].procedure, "_ZEMProblemList");
  // The object id pair is sent again, followed by the handle from the first call and the six
  // search values in4 to in9. The ticket number in in4 has size 20, the other five have size 100.
  EXPECT_THAT(ParameterTexts(run.database.calls[1].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adInteger input 4 5", "in4 adVarChar input 20 'P-1001'",
                          "in5 adVarChar input 100 'SAP'", "in6 adVarChar input 100 'Printing'",
                          "in7 adVarChar input 100 'Toner'", "in8 adVarChar input 100 'Spool'",
                          "in9 adVarChar input 100 'HW01'"));
  EXPECT_EQ(run.state.ApiHandle, 5);
  EXPECT_THAT(run.Output(), ElementsAreArray(kNoTicket));
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

TEST(RequestProblemQueryTest, PassesAbsentSearchValuesAsEmptyTexts) {
  // A TicketRun would bring the six search values with it. This run is built by hand so that it
  // carries the object id pair and nothing else.
  TestRun run;
  run.Connect();
  run.Request({"REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12"});
  run.state.ObjectCid = "PRB";
  run.state.ObjectId = "12";
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  run.database.AddAnswer("_ZEMProblemList", Tickets({"ProblemID"}, {}));

  RequestProblemQuery(run.state);

  const auto calls = run.database.CallsOf("_ZEMProblemList");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(ParameterTexts(calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adInteger input 4 5", "in4 adVarChar input 20 ''",
                          "in5 adVarChar input 100 ''", "in6 adVarChar input 100 ''",
                          "in7 adVarChar input 100 ''", "in8 adVarChar input 100 ''",
                          "in9 adVarChar input 100 ''"));
}

class QueryHandleTest : public ::testing::TestWithParam<HandleCase> {};

// Only -1 stops the query; every other handle, negative ones included, is
// passed to the search as it came.
TEST_P(QueryHandleTest, StopsOnlyAtMinusOne) {
  const HandleCase& c = GetParam();
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(c.handle, c.connect_error));
  run.database.AddAnswer("_ZEMProblemList", Tickets({"ProblemID"}, {}));

  RequestProblemQuery(run.state);

  EXPECT_EQ(run.state.ApiHandle, c.handle);
  // With a handle that goes on, the log-in answer and the search result stand one after the other;
  // otherwise the log-in answer is the whole response, with no extra lines about a missing handle.
  EXPECT_THAT(run.Output(),
              ElementsAreArray(c.goes_on ? Concat(c.login_answer, kNoTicket) : c.login_answer));
  const auto calls = run.database.CallsOf("_ZEMProblemList");
  if (c.goes_on) {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ParameterText(calls[0].parameters[2]),
              "in3 adInteger input 4 " + std::to_string(c.handle));
  } else {
    EXPECT_THAT(calls, IsEmpty());
  }
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

// With handle -1 the connect error chooses the answer: 32 means the server is unavailable, while 7
// and even 0 count as unknown. With handle -2 the same error 32 is not reported and the search
// runs, whereas the create tests expect -2 to be refused.
INSTANTIATE_TEST_SUITE_P(Handles, QueryHandleTest,
                         ::testing::Values(HandleCase{-1, 32, false, kServerUnavailableAnswer},
                                           HandleCase{-1, 7, false, kUnknownConnectErrorAnswer},
                                           HandleCase{-1, 0, false, kUnknownConnectErrorAnswer},
                                           HandleCase{-2, 32, true, {}}, HandleCase{0, 0, true, {}},
                                           HandleCase{1, 0, true, {}}, HandleCase{2, 0, true, {}}));

// An afternoon time, so that the 12-hour form is tested: 14:05:09 must come out as "2:05:09 PM",
// with no leading zero on the hour.
const DateTime kEntered{2002, 3, 14, 14, 5, 9};
// A time of exactly midnight is left out of the text, so this value is expected as "3/15/2002"
// alone.
const DateTime kUpdatedMidnight{2002, 3, 15, 0, 0, 0};

// The twelve lines of one ticket, in the order of the record set below.
std::vector<std::string> TicketLines(const std::string& description, const std::string& id,
                                     const std::string& severity, const std::string& updated) {
  return {Line("REQUEST_DESCRIPTION", description),
          Line("REQUEST_PROBLEM_ID", id),
          Line("REQUEST_SEVERITY", severity),
          Line("REQUEST_USER_ID", "jdoe"),
          Line("REQUEST_SYSTEM", "SAP"),
          Line("REQUEST_COMPONENT", "Printing"),
          Line("REQUEST_ITEM", "Toner"),
          Line("REQUEST_MODULE", "Spool"),
          Line("REQUEST_PROBLEM_TYPE", "Incident"),
          Line("REQUEST_DATE_CREATED", "3/14/2002 2:05:09 PM"),
          Line("REQUEST_DATE_UPDATED", updated),
          Line("REQUEST_PROBLEM_CODE", "HW01")};
}

TEST(RequestProblemQueryTest, WritesEveryTicketInColumnAndRowOrder) {
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  // Column order differs from the order of the name map: the record set's order rules.
  const std::vector<std::string> columns = {
      "Description", "ProblemID", "Severity",    "User",        "System",      "Component",
      "Item",        "Module",    "ProblemType", "DateEntered", "DateUpdated", "ProblemCode"};
  // Only these four values vary between rows. Three of them are DbValue so that a row can hold
  // Null or a fraction; the rest are the constants that TicketLines expects.
  auto row = [](db::DbValue description, std::string id, db::DbValue severity,
                db::DbValue updated) {
    return std::vector<db::DbValue>{std::move(description),  std::move(id),
                                    std::move(severity),     std::string("jdoe"),
                                    std::string("SAP"),      std::string("Printing"),
                                    std::string("Toner"),    std::string("Spool"),
                                    std::string("Incident"), kEntered,
                                    std::move(updated),      std::string("HW01")};
  };
  // The rows cover the text forms together: whole, fractional and negative numbers, blanks that
  // must be kept, and Null, which becomes an empty value while its line is still written.
  run.database.AddAnswer("_ZEMProblemList",
                         Tickets(columns, {row(kDescription, "P-1", int64_t{3}, kUpdatedMidnight),
                                           row(std::string("  padded  "), "P-2", 2.5, db::DbNull{}),
                                           row(db::DbNull{}, "P-3", int64_t{-7}, kEntered)}));

  RequestProblemQuery(run.state);

  std::vector<std::string> expected = kFound;
  expected = Concat(expected, TicketLines(kDescription, "P-1", "3", "3/15/2002"));
  expected = Concat(expected, TicketLines("  padded  ", "P-2", "2.5", ""));
  expected = Concat(expected, TicketLines("", "P-3", "-7", "3/14/2002 2:05:09 PM"));
  // Two heading lines and three tickets of twelve lines make 2 + 3 * 12 = 38. This checks the
  // expected list itself before it is compared.
  ASSERT_EQ(expected.size(), 38u);
  EXPECT_THAT(run.Output(), ElementsAreArray(expected));
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

// Of the five columns, "  Severity " matches once its blanks are trimmed, and "Item" matches as it
// is. "severity" and "PROBLEMCODE" differ in case and "Extra" is unknown, so their values 4, "x"
// and "HW" must not appear. Each row therefore gives two lines, and the Null item gives an empty
// one.
TEST(RequestProblemQueryTest, MatchesTrimmedColumnNamesExactlyAndSkipsOthers) {
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  // No "ProblemID" column: the other recognised fields are still written.
  run.database.AddAnswer(
      "_ZEMProblemList",
      Tickets({"  Severity ", "severity", "Extra", "PROBLEMCODE", "Item"},
              {{int64_t{3}, int64_t{4}, std::string("x"), std::string("HW"), std::string("Toner")},
               {int64_t{1}, int64_t{2}, std::string("y"), std::string("SW"), db::DbNull{}}}));

  RequestProblemQuery(run.state);

  EXPECT_THAT(run.Output(),
              ElementsAreArray(Concat(kFound, {"REQUEST_SEVERITY|1|1|3", "REQUEST_ITEM|1|1|Toner",
                                               "REQUEST_SEVERITY|1|1|1", "REQUEST_ITEM|1|1|"})));
}

TEST(RequestProblemQueryTest, KeepsTheLinesOfRowsReadBeforeAFailure) {
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  // The second row lacks its second column.
  run.database.AddAnswer(
      "_ZEMProblemList",
      Tickets({"ProblemID", "Severity"}, {{std::string("P-1"), int64_t{3}}, {std::string("P-2")}}));

  RequestProblemQuery(run.state);

  // The second row's identifier is written before its severity is found missing, so the response
  // ends with half a ticket and then the error. Whoever reads it cannot take the last ticket as
  // complete when error lines follow.
  EXPECT_THAT(
      run.Output(),
      ElementsAreArray(
          Concat(Concat(kFound, {"REQUEST_PROBLEM_ID|1|1|P-1", "REQUEST_SEVERITY|1|1|3",
                                 "REQUEST_PROBLEM_ID|1|1|P-2"}),
                 ErrorLines(-2146825023,
                            "Item cannot be found in the collection corresponding to the requested "
                            "name or ordinal.",
                            "RequestProblemQuery"))));
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

// A server error sent after some rows: the rows read before it stay answered.
TEST(RequestProblemQueryTest, KeepsTheRowsReadBeforeAServerErrorAfterThem) {
  TicketRun run;
  run.database.AddAnswer("_ZEMAutoConnect", Session(5));
  ScriptedRows tickets = Rows({"ProblemID"}, {{std::string("P-1")}, {std::string("P-2")}});
  // The script delivers both rows first and raises the error only when the handler moves past
  // them, so the failure comes from the move to the next row and not from opening the search.
  tickets.failure_after_rows = {kRaised};
  run.database.AddAnswer("_ZEMProblemList", ResultSets({tickets}));

  RequestProblemQuery(run.state);

  EXPECT_THAT(run.Output(),
              ElementsAreArray(Concat(
                  Concat(kFound, {"REQUEST_PROBLEM_ID|1|1|P-1", "REQUEST_PROBLEM_ID|1|1|P-2"}),
                  ErrorLines(kRaised.number, kRaised.description, "RequestProblemQuery"))));
  // The handler reports the record but does not clear it: the connection's collection still holds
  // it after the run.
  EXPECT_EQ(run.state.DbConnection->Errors(), std::vector<db::DbError>{kRaised});
}

struct ErrorCase {
  const char* name;
  std::string object_id;
  ScriptedDatabase::Answer connect_answer;
  ScriptedDatabase::Answer list_answer;
  // The number of procedure calls shows how far the run came: 0 when the object id fails to
  // convert, 1 when the session step fails, 2 when the search was sent.
  size_t calls;
  int32_t api_handle;  // afterwards
  std::vector<std::string> response;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class QueryErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every trapped error is answered directly under "RequestProblemQuery";
// provider errors are not logged.
TEST_P(QueryErrorTest, AnswersInTheResponseOnly) {
  const ErrorCase& c = GetParam();
  TicketRun run(TicketChanges{{"REQUEST_OBJECT_ID", c.object_id}});
  run.database.AddAnswer("_ZEMAutoConnect", c.connect_answer);
  // The search answer is queued for every case, including those that must stop earlier; the call
  // count then shows whether it was used.
  run.database.AddAnswer("_ZEMProblemList", c.list_answer);

  RequestProblemQuery(run.state);

  EXPECT_EQ(run.database.calls.size(), c.calls);
  EXPECT_EQ(run.state.ApiHandle, c.api_handle);
  EXPECT_THAT(run.Output(), ElementsAreArray(c.response));
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

// The stored handle also marks the stage: it stays 0 until out1 has been read and is 5 from then
// on, even if a later step fails. When the provider gives two records, as in AutoConnectFails,
// only the first, the deadlock, is answered. A search that returns no record set is an error,
// unlike one that returns an empty set.
INSTANTIATE_TEST_SUITE_P(
    Errors, QueryErrorTest,
    ::testing::Values(
        ErrorCase{"ObjectIdNotANumber", "1a2", Session(5), Tickets({"ProblemID"}, {}), 0, 0,
                  ErrorLines(13, "Type mismatch", "RequestProblemQuery")},
        ErrorCase{"NullHandle", "12", Outputs({{"out1", db::DbNull{}}, {"out2", int64_t{0}}}),
                  Tickets({"ProblemID"}, {}), 1, 0,
                  ErrorLines(94, "Invalid use of Null", "RequestProblemQuery")},
        // The handle is stored before the error code is read.
        ErrorCase{"NullConnectError", "12", Outputs({{"out1", int64_t{5}}, {"out2", db::DbNull{}}}),
                  Tickets({"ProblemID"}, {}), 1, 5,
                  ErrorLines(94, "Invalid use of Null", "RequestProblemQuery")},
        ErrorCase{"AutoConnectFails", "12", Failure({kDeadlock, kRaised}),
                  Tickets({"ProblemID"}, {}), 1, 0,
                  ErrorLines(-2147467259, "Transaction was deadlocked", "RequestProblemQuery")},
        ErrorCase{"SearchFails", "12", Session(5), Failure({kRaised}), 2, 5,
                  ErrorLines(-2147217900, "Ticket text rejected", "RequestProblemQuery")},
        ErrorCase{"SearchWithoutRecordSet", "12", Session(5), Outputs({}), 2, 5,
                  ErrorLines(-2146824584, "Operation is not allowed when the object is closed.",
                             "RequestProblemQuery")}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
