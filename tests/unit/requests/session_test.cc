/*
 * Checks how a run opens and gives back its session through the _ZEMConnect procedure.
 * ConnectToZEMServer takes the object, user and password from the request lines, keeps the first
 * output as ApiHandle and returns it; the second output, the connect error, picks the message when
 * the handle is -1. DisConnectFromZEMServer calls the same procedure with the object and handle
 * from the run state, so ApiHandle must be set before it. Either one turns a trapped error into a
 * report in the response. The tests script the procedure's answer where it matters, then compare
 * the recorded call, the response, the log and ApiHandle.
 */
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "requests/application_server_session.h"
#include "requests/handle_case.h"
#include "requests/handler_test_support.h"
#include "support/parameter_text.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Names the same object as the state SessionRun sets up, so a run with these lines cannot show
// which of the two a function reads. Tests that need to tell them apart change one side.
const std::vector<std::string> kLogInRequest = {
    "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12", "REQUEST_USER_ID|1|1|jdoe",
    "REQUEST_PASSWORD|1|1|s3cret-Pw"};

// A connected run for object PRB 12 whose request holds `lines`.
struct SessionRun : TestRun {
  // `lines` replaces the whole request, while the run state stays at PRB 12 whatever the lines
  // say.
  explicit SessionRun(const std::vector<std::string>& lines = kLogInRequest) {
    Connect();
    state.ObjectCid = "PRB";
    state.ObjectId = "12";
    Request(lines);
  }
};

TEST(ConnectToZEMServerTest, LogsInWithTheRequestsUserAndPassword) {
  SessionRun run;
  run.database.AddAnswer("_ZEMConnect", Session(5));

  EXPECT_EQ(ConnectToZEMServer(run.state), 5);

  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMConnect");
  // The object id is converted from text to an integer, and both outputs go in without a value.
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adVarChar input 100 'jdoe'", "in4 adVarChar input 100 's3cret-Pw'",
                          "out1 adInteger output 4 (none)", "out2 adInteger output 4 (none)"));
  EXPECT_EQ(run.state.ApiHandle, 5);
  EXPECT_THAT(run.Output(), IsEmpty());
  // The connect error is logged even when it is 0.
  EXPECT_THAT(run.LogMessages(), ElementsAre("ConnectToZEMServer() called.", "ZEM API Handle := 5",
                                             "ZEM Connect Error := 0"));
}

TEST(ConnectToZEMServerTest, TakesObjectAndUserFromTheRequestLines) {
  // Surrounding blanks go (GetValueFromPair trims); an absent user id is sent as "".
  SessionRun run(
      {"REQUEST_OBJECT_CID|1|1| CHG ", "REQUEST_OBJECT_ID|1|1| 13.5 ", "REQUEST_PASSWORD|1|1|pw"});
  run.database.AddAnswer("_ZEMConnect", Session(3));

  ConnectToZEMServer(run.state);

  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'CHG'", "in2 adInteger input 4 14",
                          "in3 adVarChar input 100 ''", "in4 adVarChar input 100 'pw'",
                          "out1 adInteger output 4 (none)", "out2 adInteger output 4 (none)"));
}

// One handle and connect error the log-in procedure answers, and what the
// log-in writes to the response for them. Not a HandleCase: no handler
// follows the log-in here, so there is nothing for it to go on to.
struct ConnectCase {
  // The handle is expected back unchanged, both as the return value and in ApiHandle; an empty
  // `response` means that the log-in writes no line at all.
  int64_t handle;
  int64_t connect_error;
  std::vector<std::string> response;
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << "handle " << c.handle << ", connect error " << c.connect_error;
}

class ConnectHandleTest : public ::testing::TestWithParam<ConnectCase> {};

// Refused or not, the log-in logs both numbers, so the log is built from the case instead of being
// listed in it.
TEST_P(ConnectHandleTest, AnswersOnlyARefusedSession) {
  const ConnectCase& c = GetParam();
  SessionRun run;
  run.database.AddAnswer("_ZEMConnect", Session(c.handle, c.connect_error));

  EXPECT_EQ(ConnectToZEMServer(run.state), c.handle);

  EXPECT_EQ(run.state.ApiHandle, c.handle);
  EXPECT_THAT(run.Output(), ElementsAreArray(c.response));
  EXPECT_THAT(
      run.LogMessages(),
      ElementsAre("ConnectToZEMServer() called.", "ZEM API Handle := " + std::to_string(c.handle),
                  "ZEM Connect Error := " + std::to_string(c.connect_error)));
}

// Only -1 gets a message, and connect error 32 chooses which one: -1 with 7 or even 0 gives the
// unknown-error text, while -2 with 32 gives none. The last row takes the largest 32-bit handle,
// and its connect error -5 shows up in the log alone.
INSTANTIATE_TEST_SUITE_P(Handles, ConnectHandleTest,
                         ::testing::Values(ConnectCase{-1, 32, kServerUnavailableAnswer},
                                           ConnectCase{-1, 7, kUnknownConnectErrorAnswer},
                                           ConnectCase{-1, 0, kUnknownConnectErrorAnswer},
                                           // no session, but no message either
                                           ConnectCase{-2, 32, {}}, ConnectCase{0, 0, {}},
                                           ConnectCase{1, 0, {}}, ConnectCase{2, 0, {}},
                                           ConnectCase{2147483647, -5, {}}));

TEST(ConnectToZEMServerTest, NeverLogsOrAnswersTheUserOrPassword) {
  // Handle -1 with connect error 32 also writes the server-unavailable answer, so the response
  // loop has text to search and not just the log loop.
  for (int64_t handle : {5, -1}) {
    SessionRun run;
    run.database.AddAnswer("_ZEMConnect", Session(handle, 32));
    ConnectToZEMServer(run.state);
    for (const std::string& text : run.LogMessages()) {
      EXPECT_THAT(text, Not(HasSubstr("s3cret-Pw")));
      EXPECT_THAT(text, Not(HasSubstr("jdoe")));
    }
    for (const std::string& text : run.Output()) {
      EXPECT_THAT(text, Not(HasSubstr("s3cret-Pw")));
      EXPECT_THAT(text, Not(HasSubstr("jdoe")));
    }
  }
}

// One way for the log-in to fail with a trapped error. `procedure_runs` tells a failure before the
// database call from one in the call or in reading its outputs.
struct TrappedCase {
  const char* name;
  // A list, so that an empty one leaves the object id line out of the request altogether.
  std::vector<std::string> request_object_id;  // request line(s) for the object id
  ScriptedDatabase::Answer answer;
  bool procedure_runs;
  std::vector<std::string> response;
};

void PrintTo(const TrappedCase& c, std::ostream* os) { *os << c.name; }

class ConnectTrappedErrorTest : public ::testing::TestWithParam<TrappedCase> {};

// A trapped error gives -1 and the direct error report; no "600" answer, and
// the connection's error collection is not logged.
TEST_P(ConnectTrappedErrorTest, ReportsDirectlyAndReturnsMinusOne) {
  const TrappedCase& c = GetParam();
  // The run state holds a valid id of 12 in these cases too, so a type mismatch shows that the id
  // was taken from the request.
  SessionRun run(Concat(
      c.request_object_id,
      {"REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_USER_ID|1|1|jdoe", "REQUEST_PASSWORD|1|1|pw"}));
  run.database.AddAnswer("_ZEMConnect", c.answer);

  EXPECT_EQ(ConnectToZEMServer(run.state), -1);

  EXPECT_EQ(run.state.ApiHandle, -1);
  EXPECT_EQ(run.database.CallsOf("_ZEMConnect").size(), c.procedure_runs ? 1u : 0u);
  EXPECT_THAT(run.Output(), ElementsAreArray(c.response));
  // The handle and connect error lines are absent even in NullConnectError, where the handle
  // itself was a good 5. Both outputs must therefore be converted before either is logged, and the
  // 5 does not stay in ApiHandle.
  EXPECT_THAT(run.LogMessages(), ElementsAre("ConnectToZEMServer() called."));
}

// The id must convert as a whole: "12a" is not read as 12, and an absent id is a mismatch, not 0.
// 2147483648 is a number but one more than a 32-bit integer holds, so it gives error 6 instead of
// 13. ProcedureFails raises two provider records and the first one is reported.
INSTANTIATE_TEST_SUITE_P(
    Errors, ConnectTrappedErrorTest,
    ::testing::Values(TrappedCase{"NonNumericObjectId",
                                  {"REQUEST_OBJECT_ID|1|1|12a"},
                                  Session(5),
                                  false,
                                  ErrorLines(13, "Type mismatch", "ConnectToZEMServer")},
                      TrappedCase{"AbsentObjectId",
                                  {},
                                  Session(5),
                                  false,
                                  ErrorLines(13, "Type mismatch", "ConnectToZEMServer")},
                      TrappedCase{"ObjectIdOverflow",
                                  {"REQUEST_OBJECT_ID|1|1|2147483648"},
                                  Session(5),
                                  false,
                                  ErrorLines(6, "Overflow", "ConnectToZEMServer")},
                      TrappedCase{
                          "ProcedureFails",
                          {"REQUEST_OBJECT_ID|1|1|12"},
                          Failure({kRaised, kDeadlock}),
                          true,
                          ErrorLines(-2147217900, "Ticket text rejected", "ConnectToZEMServer")},
                      TrappedCase{"NullHandle",
                                  {"REQUEST_OBJECT_ID|1|1|12"},
                                  Outputs({{"out1", db::DbNull{}}, {"out2", int64_t{0}}}),
                                  true,
                                  ErrorLines(94, "Invalid use of Null", "ConnectToZEMServer")},
                      TrappedCase{"NullConnectError",
                                  {"REQUEST_OBJECT_ID|1|1|12"},
                                  Outputs({{"out1", int64_t{5}}, {"out2", db::DbNull{}}}),
                                  true,
                                  ErrorLines(94, "Invalid use of Null", "ConnectToZEMServer")}),
    [](const ::testing::TestParamInfo<TrappedCase>& info) { return std::string(info.param.name); });

// The log-out is told from the log-in by its parameters: the handle comes third, and there is no
// user, password or output. ApiHandle keeps its 5 afterwards, so its value does not show that the
// session has ended.
TEST(DisConnectFromZEMServerTest, GivesTheHandleBackWithThreeInputs) {
  SessionRun run;
  run.state.ApiHandle = 5;

  DisConnectFromZEMServer(run.state);

  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMConnect");
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adInteger input 4 5"));
  EXPECT_EQ(run.state.ApiHandle, 5);
  EXPECT_THAT(run.Output(), IsEmpty());
  EXPECT_THAT(run.LogMessages(), ElementsAre("DisConnectFromZEMServer() called."));
}

// The reverse of the log-in: the request lines still name PRB 12, but CHG 77 from the run state is
// sent.
TEST(DisConnectFromZEMServerTest, UsesTheRunStateNotTheRequestLines) {
  SessionRun run;
  run.state.ObjectCid = "CHG";
  run.state.ObjectId = "77";
  run.state.ApiHandle = 9;

  DisConnectFromZEMServer(run.state);

  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'CHG'", "in2 adInteger input 4 77",
                          "in3 adInteger input 4 9"));
}

// The reported source ends in "Error", unlike the name in the log entry, so the two texts must not
// be built from one constant. The provider record is not logged, and the handle stays as it was.
TEST(DisConnectFromZEMServerTest, ReportsAFailureUnderItsOwnSourceName) {
  SessionRun run;
  run.state.ApiHandle = 5;
  run.database.AddAnswer("_ZEMConnect", Failure({kRaised}));

  DisConnectFromZEMServer(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(ErrorLines(-2147217900, "Ticket text rejected",
                                                        "DisConnectFromZEMServerError")));
  EXPECT_THAT(run.LogMessages(), ElementsAre("DisConnectFromZEMServer() called."));
  EXPECT_EQ(run.state.ApiHandle, 5);
}

// The request lines still hold the valid id 12, so the mismatch comes from the "x" in the run
// state. The conversion runs before the call, which is why no call is recorded.
TEST(DisConnectFromZEMServerTest, ANonNumericObjectIdStopsBeforeTheCall) {
  SessionRun run;
  run.state.ObjectId = "x";
  run.state.ApiHandle = 5;

  DisConnectFromZEMServer(run.state);

  EXPECT_THAT(run.database.calls, IsEmpty());
  EXPECT_THAT(run.Output(),
              ElementsAreArray(ErrorLines(13, "Type mismatch", "DisConnectFromZEMServerError")));
}

}  // namespace
}  // namespace kestrel::testing
