/*
 * Runs RequestProblemAdd against a scripted database and compares what it leaves behind: procedure
 * calls with their parameters, response lines, log lines and run state. Answers for _ZEMConnect,
 * and for _ZEMCreateRequest where its outputs matter, have to be queued before the handler is
 * called. The expectations follow the handler's path: log in, judge the handle, convert the
 * severity, run the create procedure, read its three outputs. The parameterized suites vary one
 * stage at a time and keep the others at values that succeed, so a changed result points at that
 * stage. Longer expected lists are joined with Concat from shared pieces.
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

// These lines match a log-in scripted as Session(5): handle 5 and connect error 0. A test that
// scripts another handle or error has to pass its own list to CreateLog.
const std::vector<std::string> kConnectLog = {"ConnectToZEMServer() called.", "ZEM API Handle := 5",
                                              "ZEM Connect Error := 0"};

// Gives the log up to the point where the handle is accepted: the opening line, the connect lines,
// then the acceptance line. Tests of later failures append to it, so a result equal to CreateLog()
// alone means that nothing was logged after the log-in. Runs with a refused handle cannot use it,
// because their last line differs.
std::vector<std::string> CreateLog(const std::vector<std::string>& connect_log = kConnectLog) {
  return Concat(Concat({"RequestProblemAdd() called."}, connect_log),
                {"Valid ZEM API Handle Returned."});
}

// The outputs are taken as DbValue rather than as text and number so that a case can put
// db::DbNull in any of the three places. The order is identifier, creation date, return code.
ScriptedDatabase::Answer Created(db::DbValue id, db::DbValue date, db::DbValue status) {
  return Outputs({{"out1", std::move(id)}, {"out2", std::move(date)}, {"out3", std::move(status)}});
}

TEST(RequestProblemAddTest, CreatesTheTicketWithFifteenParameters) {
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer(
      "_ZEMCreateRequest",
      Created(std::string("P-1001"), std::string("3/14/2002 2:05:09 PM"), int64_t{0}));

  RequestProblemAdd(run.state);

  // This has to be an ASSERT: the lines below index calls[0] and calls[1], which would read past
  // the end if a call were missing.
  ASSERT_EQ(run.database.calls.size(), 2u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMConnect");
  EXPECT_EQ(run.database.calls[1].procedure, "_ZEMCreateRequest");
  // The procedure takes its parameters by position, so the order is checked as well as the values:
  // twelve inputs, then three outputs. The 5 in in3 is the handle that _ZEMConnect returned.
  EXPECT_THAT(ParameterTexts(run.database.calls[1].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adInteger input 4 5", "in4 adVarChar input 100 'jdoe'",
                          "in5 adVarChar input 100 'SAP'", "in6 adVarChar input 100 'Printing'",
                          "in7 adVarChar input 100 'Toner'", "in8 adVarChar input 100 'Spool'",
                          "in9 adInteger input 4 3", "in10 adVarChar input 100 'HW01'",
                          "in11 adVarWChar input 255 '" + kDescription + "'",
                          "in12 adVarChar input 100 'Incident'", "out1 adVarChar output 20 (none)",
                          "out2 adVarChar output 50 (none)", "out3 adInteger output 4 (none)"));
  // The outputs come back out of order: out3 supplies the return code on the first line, while
  // out1 and out2 supply the last two. The date is copied as the text the procedure gave.
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|0",
                                        "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.",
                                        "REQUEST_PROBLEM_ID|1|1|P-1001",
                                        "REQUEST_DATE_CREATED|1|1|3/14/2002 2:05:09 PM"));
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(CreateLog()));
  // The handler leaves the session to the end of the run.
  EXPECT_EQ(run.state.ApiHandle, 5);
}

// An earlier answer that cannot be removed would stand for the new ticket:
// the ticket is not created, and the run says why (in the log and the
// response; standard error and the journal too).
TEST(RequestProblemAddTest, AnEarlierAnswerInTheWayStopsTheCreate) {
  TicketRun run;
  run.NameRequest();
  // The leftover answer sits at this run's output path, and the next line makes its removal fail.
  // Without that failure the handler would have no reason to stop.
  run.files.files["/work/req42.out"] = "REQUEST_PROBLEM_ID|1|1|PRB6666666\r\n";
  run.files.fail_delete = kPermissionDenied;
  run.database.AddAnswer("_ZEMConnect", Session(5));

  RequestProblemAdd(run.state);

  // Exactly one call proves that the stop comes after the log-in but before the create, so no
  // ticket exists that the response fails to mention.
  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMConnect");
  // The same sentence is expected in the log and on standard error; only the latter adds the
  // program prefix and a line end.
  const std::string told =
      "WriteOutputFile() stopped RequestProblemAdd before it changed the desk: 70 Permission "
      "denied: /work/req42.out";
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(Concat(CreateLog(), {told})));
  EXPECT_EQ(run.standard_error.str(), "Kestrelbatch: " + told + "\n");
  EXPECT_THAT(run.Output(),
              ElementsAre("REQUEST_RETURN_CODE|1|1|70", "REQUEST_ERROR_MSG|1|1|Permission denied",
                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemAdd"));
  // The refusal is also kept in the run's record under the routine's name. The ASSERT guards the
  // dereference that follows.
  ASSERT_TRUE(run.state.record.desk_change_refused.has_value());
  EXPECT_EQ(run.state.record.desk_change_refused->routine, "RequestProblemAdd");
}

TEST(RequestProblemAddTest, PassesAbsentTextFieldsAsEmptyText) {
  TicketRun run(
      TicketChanges{{"REQUEST_ITEM", std::nullopt}, {"REQUEST_DESCRIPTION", std::nullopt}});
  // No answer is queued for _ZEMCreateRequest, since only the parameters sent to it matter here.
  // The call is recorded all the same.
  run.database.AddAnswer("_ZEMConnect", Session(5));

  RequestProblemAdd(run.state);

  const auto calls = run.database.CallsOf("_ZEMCreateRequest");
  ASSERT_EQ(calls.size(), 1u);
  const auto texts = ParameterTexts(calls[0].parameters);
  // Indexes count from zero, so texts[6] is in7 and texts[10] is in11. An absent field must still
  // fill its place with an empty text, or the later parameters would shift.
  EXPECT_EQ(texts[6], "in7 adVarChar input 100 ''");
  EXPECT_EQ(texts[10], "in11 adVarWChar input 255 ''");
}

struct SeverityCase {
  const char* text;
  int64_t passed;
};

// The first two values are the ends of the sixteen-bit range and must pass unchanged. The other
// two show that halves round to the even neighbour, 2.5 to 2 and 3.5 to 4, and that blanks around
// the number are ignored. Values just outside the range are among the conversion cases further
// down.
TEST(RequestProblemAddTest, ConvertsTheSeverityToSixteenBits) {
  for (const SeverityCase c : {SeverityCase{"32767", 32767}, SeverityCase{"-32768", -32768},
                               SeverityCase{" 2.5 ", 2}, SeverityCase{"3.5", 4}}) {
    TicketRun run(TicketChanges{{"REQUEST_SEVERITY", c.text}});
    run.database.AddAnswer("_ZEMConnect", Session(5));

    RequestProblemAdd(run.state);

    const auto calls = run.database.CallsOf("_ZEMCreateRequest");
    // The text is streamed into the message because all values share one test body; without it a
    // failure would not show which severity was at fault.
    ASSERT_EQ(calls.size(), 1u) << c.text;
    EXPECT_EQ(ParameterText(calls[0].parameters[8]),
              "in9 adInteger input 4 " + std::to_string(c.passed))
        << c.text;
  }
}

struct AnswerCase {
  const char* name;
  ScriptedDatabase::Answer answer;
  std::vector<std::string> response;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CreateAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// Success is decided by the identifier alone; the return code passes through.
TEST_P(CreateAnswerTest, AnswersByTheReturnedIdentifier) {
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer("_ZEMCreateRequest", GetParam().answer);

  RequestProblemAdd(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(GetParam().response));
  // The log is the same for every case, including those that end in error 94: a failure while
  // reading the outputs is told in the response only.
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(CreateLog()));
}

// With an identifier, the code is passed on as it came: 7 stays 7 and -4 stays -4, and the blanks
// in " P-3 " are kept. With an empty identifier the procedure's own code is dropped, so both 0 and
// 55 become 100. Null differs from empty: any Null output raises error 94, even a Null code beside
// an empty identifier, which would otherwise have given 100.
INSTANTIATE_TEST_SUITE_P(
    Answers, CreateAnswerTest,
    ::testing::Values(
        AnswerCase{"CreatedWithCodeSeven",
                   Created(std::string("P-2"), std::string("14.03.2002"), int64_t{7}),
                   {"REQUEST_RETURN_CODE|1|1|7", "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.",
                    "REQUEST_PROBLEM_ID|1|1|P-2", "REQUEST_DATE_CREATED|1|1|14.03.2002"}},
        AnswerCase{"CreatedWithNegativeCodeAndEmptyDate",
                   Created(std::string(" P-3 "), std::string(), int64_t{-4}),
                   {"REQUEST_RETURN_CODE|1|1|-4", "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.",
                    "REQUEST_PROBLEM_ID|1|1| P-3 ", "REQUEST_DATE_CREATED|1|1|"}},
        AnswerCase{
            "NoIdentifierCodeZero",
            Created(std::string(), std::string("x"), int64_t{0}),
            {"REQUEST_RETURN_CODE|1|1|100", "REQUEST_ERROR_MSG|1|1|RequestProblemAdd failed."}},
        AnswerCase{
            "NoIdentifierCodeFiftyFive",
            Created(std::string(), std::string(), int64_t{55}),
            {"REQUEST_RETURN_CODE|1|1|100", "REQUEST_ERROR_MSG|1|1|RequestProblemAdd failed."}},
        // A procedure that sets no output at all: empty texts, code 0.
        AnswerCase{
            "NoOutputsSet",
            Outputs({}),
            {"REQUEST_RETURN_CODE|1|1|100", "REQUEST_ERROR_MSG|1|1|RequestProblemAdd failed."}},
        // All three outputs are read before the identifier is tested.
        AnswerCase{"NullIdentifier", Created(db::DbNull{}, std::string("d"), int64_t{0}),
                   ErrorLines(94, "Invalid use of Null", "RequestProblemAdd")},
        AnswerCase{"NullDate", Created(std::string("P-4"), db::DbNull{}, int64_t{0}),
                   ErrorLines(94, "Invalid use of Null", "RequestProblemAdd")},
        AnswerCase{"NullCodeWithoutIdentifier", Created(std::string(), std::string(), db::DbNull{}),
                   ErrorLines(94, "Invalid use of Null", "RequestProblemAdd")}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The response to Created("P-9", "d", 0), which CreateHandleTest scripts for each of its cases.
const std::vector<std::string> kCreatedP9 = {
    "REQUEST_RETURN_CODE|1|1|0", "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.",
    "REQUEST_PROBLEM_ID|1|1|P-9", "REQUEST_DATE_CREATED|1|1|d"};
// This follows the log-in's own answer, if there is one, and does not replace it. A response can
// therefore hold two return codes, the one from the log-in first.
const std::vector<std::string> kNoHandle = {
    "REQUEST_RETURN_CODE|1|1|-30000",
    "REQUEST_ERROR_MSG|1|1|RequestProblemAdd could not get ZEM API handle."};

class CreateHandleTest : public ::testing::TestWithParam<HandleCase> {};

// Any handle of 0 or more goes on; a negative one gets "-30000" after
// whatever the log-in answered.
TEST_P(CreateHandleTest, GoesOnFromHandleZero) {
  const HandleCase& c = GetParam();
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Session(c.handle, c.connect_error));
  // The create answer is queued even for handles that must be refused, so a handler that went on
  // by mistake would show a recorded call and a created ticket.
  run.database.AddAnswer("_ZEMCreateRequest",
                         Created(std::string("P-9"), std::string("d"), int64_t{0}));

  RequestProblemAdd(run.state);

  EXPECT_THAT(run.Output(),
              ElementsAreArray(Concat(c.login_answer, c.goes_on ? kCreatedP9 : kNoHandle)));
  const std::vector<std::string> connect_log = {
      "ConnectToZEMServer() called.", "ZEM API Handle := " + std::to_string(c.handle),
      "ZEM Connect Error := " + std::to_string(c.connect_error)};
  const auto calls = run.database.CallsOf("_ZEMCreateRequest");
  if (c.goes_on) {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ParameterText(calls[0].parameters[2]),
              "in3 adInteger input 4 " + std::to_string(c.handle));
    EXPECT_THAT(run.LogMessages(), ElementsAreArray(CreateLog(connect_log)));
  } else {
    // Both the missing call and the different last log line are checked. The connect lines still
    // appear, because the log-in itself ran to its end and only its handle was refused.
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(
        run.LogMessages(),
        ElementsAreArray(Concat(Concat({"RequestProblemAdd() called."}, connect_log),
                                {"RequestProblemAdd() could NOT get a valid ZEM API Handle."})));
  }
}

// Handle 0 is the lowest one accepted. The -2 case has an empty log-in answer and is still
// refused, which shows that the handler judges the handle itself and does not rely on the log-in
// having reported a failure.
INSTANTIATE_TEST_SUITE_P(Handles, CreateHandleTest,
                         ::testing::Values(HandleCase{-1, 32, false, kServerUnavailableAnswer},
                                           HandleCase{-1, 7, false, kUnknownConnectErrorAnswer},
                                           HandleCase{-2, 0, false, {}}, HandleCase{0, 0, true, {}},
                                           HandleCase{1, 0, true, {}}, HandleCase{2, 0, true, {}}));

TEST(RequestProblemAddTest, AFailedLogInIsAnsweredBeforeTheMissingHandle) {
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Failure({kRaised}));

  RequestProblemAdd(run.state);

  EXPECT_THAT(run.database.CallsOf("_ZEMCreateRequest"), IsEmpty());
  EXPECT_THAT(
      run.Output(),
      ElementsAreArray(Concat(ErrorLines(-2147217900, "Ticket text rejected", "ConnectToZEMServer"),
                              kNoHandle)));
  // The two lines with handle and connect error are absent, unlike in CreateHandleTest: the
  // procedure failed before there were values to log. The handle is then -1, which leads to the
  // usual refusal.
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("RequestProblemAdd() called.", "ConnectToZEMServer() called.",
                          "RequestProblemAdd() could NOT get a valid ZEM API Handle."));
  EXPECT_EQ(run.state.ApiHandle, -1);
}

struct ConversionCase {
  const char* name;
  TicketChanges changes;
  std::vector<std::string> response;
  std::vector<std::string> log;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class CreateConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// A failed conversion stops before the procedure runs; with an empty error
// collection it is answered in the response, and nothing is logged for it.
TEST_P(CreateConversionTest, StopsBeforeTheProcedure) {
  const ConversionCase& c = GetParam();
  TicketRun run(c.changes);
  run.database.AddAnswer("_ZEMConnect", Session(5));

  RequestProblemAdd(run.state);

  EXPECT_THAT(run.database.CallsOf("_ZEMCreateRequest"), IsEmpty());
  EXPECT_THAT(run.Output(), ElementsAreArray(c.response));
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(c.log));
}

// The log when the object id cannot be converted. The log-in stops before it has a handle to log,
// so none of the "ZEM ..." lines appear.
const std::vector<std::string> kObjectIdLog = {
    "RequestProblemAdd() called.", "ConnectToZEMServer() called.",
    "RequestProblemAdd() could NOT get a valid ZEM API Handle."};

// The expected log shows which stage failed. A bad severity is found after the handle was
// accepted, hence CreateLog(); a bad object id is found inside the log-in, hence kObjectIdLog and
// the extra kNoHandle lines. Text that is no number, empty or absent gives error 13, while 40000
// and -32769 are numbers outside -32768 to 32767 and give error 6.
INSTANTIATE_TEST_SUITE_P(
    Conversions, CreateConversionTest,
    ::testing::Values(
        ConversionCase{"SeverityNotANumber",
                       {{"REQUEST_SEVERITY", "high"}},
                       ErrorLines(13, "Type mismatch", "RequestProblemAdd"),
                       CreateLog()},
        ConversionCase{"SeverityEmpty",
                       {{"REQUEST_SEVERITY", ""}},
                       ErrorLines(13, "Type mismatch", "RequestProblemAdd"),
                       CreateLog()},
        ConversionCase{"SeverityAbsent",
                       {{"REQUEST_SEVERITY", std::nullopt}},
                       ErrorLines(13, "Type mismatch", "RequestProblemAdd"),
                       CreateLog()},
        ConversionCase{"SeverityOverSixteenBits",
                       {{"REQUEST_SEVERITY", "40000"}},
                       ErrorLines(6, "Overflow", "RequestProblemAdd"),
                       CreateLog()},
        ConversionCase{"SeverityUnderSixteenBits",
                       {{"REQUEST_SEVERITY", "-32769"}},
                       ErrorLines(6, "Overflow", "RequestProblemAdd"),
                       CreateLog()},
        // The log-in converts the object id first: its failure means no handle.
        ConversionCase{"ObjectIdNotANumber",
                       {{"REQUEST_OBJECT_ID", "12x"}},
                       Concat(ErrorLines(13, "Type mismatch", "ConnectToZEMServer"), kNoHandle),
                       kObjectIdLog},
        ConversionCase{"ObjectIdEmpty",
                       {{"REQUEST_OBJECT_ID", ""}},
                       Concat(ErrorLines(13, "Type mismatch", "ConnectToZEMServer"), kNoHandle),
                       kObjectIdLog}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) {
      return std::string(info.param.name);
    });

struct DatabaseErrorCase {
  const char* name;
  std::vector<db::DbError> records;
  std::vector<std::string> logged;
};

void PrintTo(const DatabaseErrorCase& c, std::ostream* os) { *os << c.name; }

class CreateDatabaseErrorTest : public ::testing::TestWithParam<DatabaseErrorCase> {};

// Provider errors go to the log, one line each in collection order, and
// nothing to the response.
TEST_P(CreateDatabaseErrorTest, LogsEveryRecordAndAnswersNothing) {
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer("_ZEMCreateRequest", Failure(GetParam().records));

  RequestProblemAdd(run.state);

  EXPECT_THAT(run.Output(), IsEmpty());
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(Concat(CreateLog(), GetParam().logged)));
}

// The same two records are given in both orders, so that sorting them or logging only one would
// fail a case.
INSTANTIATE_TEST_SUITE_P(
    Records, CreateDatabaseErrorTest,
    ::testing::Values(DatabaseErrorCase{"One", {kRaised}, {kRaisedLog}},
                      DatabaseErrorCase{"Two", {kRaised, kDeadlock}, {kRaisedLog, kDeadlockLog}},
                      DatabaseErrorCase{
                          "TwoOtherOrder", {kDeadlock, kRaised}, {kDeadlockLog, kRaisedLog}}),
    [](const ::testing::TestParamInfo<DatabaseErrorCase>& info) {
      return std::string(info.param.name);
    });

TEST(RequestProblemAddTest, AConversionFailureAfterAnEarlierDatabaseFailureLogsTheOldRecords) {
  TicketRun run(TicketChanges{{"REQUEST_SEVERITY", "high"}});
  // This leaves kDeadlock in the error collection before the handler starts. The request is
  // otherwise that of SeverityNotANumber, which is answered with error 13 when the collection is
  // empty; here the response stays empty and the old record is logged instead.
  FailEarlierCall(run, {kDeadlock});
  run.database.AddAnswer("_ZEMConnect", Session(5));

  RequestProblemAdd(run.state);

  // The successful log-in left the collection as it was; the branch follows
  // the collection, not the kind of error that fired the trap.
  EXPECT_THAT(run.database.CallsOf("_ZEMCreateRequest"), IsEmpty());
  EXPECT_THAT(run.Output(), IsEmpty());
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(Concat(CreateLog(), {kDeadlockLog})));
}

}  // namespace
}  // namespace kestrel::testing
