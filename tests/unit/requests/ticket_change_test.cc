// Ticket update and ticket close: the same log-in, thresholds and answers,
// told apart by their procedure, the solution that close passes and their messages.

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

// Describes one of the two handlers, so that the tests can be written once. The failure message
// goes with a status other than 0; trapped errors use their own description with the routine's
// name.
struct ChangeHandler {
  const char* routine;
  void (*run)(RunState&);
  const char* procedure;
  const char* success_message;
  const char* failure_message;
};

void PrintTo(const ChangeHandler& h, std::ostream* os) { *os << h.routine; }

const ChangeHandler kUpdate{"RequestProblemUpdate", RequestProblemUpdate, "_ZEMUpdateRequest",
                            "Problem Ticked Updated.", "RequestProblemUpdate failed."};
const ChangeHandler kClose{"RequestProblemClose", RequestProblemClose, "_ZEMCloseRequest",
                           "Problem Ticked Closed.", "RequestProblemClose failed."};

// The three messages of a log-in that got as far as a handle. The handlers log nothing themselves,
// so this is the whole log expected of a run, whether the ticket change succeeds or fails.
std::vector<std::string> ConnectLog(int64_t handle, int64_t connect_error = 0) {
  return {"ConnectToZEMServer() called.", "ZEM API Handle := " + std::to_string(handle),
          "ZEM Connect Error := " + std::to_string(connect_error)};
}

// Takes a DbValue and not an integer so that a NULL status can be scripted as well.
ScriptedDatabase::Answer Status(db::DbValue status) {
  return Outputs({{"out1", std::move(status)}});
}

// The problem id comes from the request, as the procedures return nothing but a status. The
// default matches the id in the ticket request that TicketRun sends.
std::vector<std::string> Changed(const ChangeHandler& h, const std::string& problem_id = "P-1001") {
  return {"REQUEST_RETURN_CODE|1|1|0", Line("REQUEST_ERROR_MSG", h.success_message),
          Line("REQUEST_PROBLEM_ID", problem_id)};
}

// Update passes the thirteen ticket inputs and its status output (fourteen
// parameters); close passes the solution after them (fifteen).
TEST(RequestProblemChangeTest, PassesTheTicketInputsAndCloseTheSolutionLast) {
  // The third input is the handle from the log-in, 5 here because Session(5) is scripted below.
  // The others come from the request, with the object id and the severity converted from text to
  // integers.
  const std::vector<std::string> ticket_inputs = {
      "in1 adVarChar input 4 'PRB'",
      "in2 adInteger input 4 12",
      "in3 adInteger input 4 5",
      "in4 adVarChar input 20 'P-1001'",
      "in5 adVarChar input 100 'jdoe'",
      "in6 adVarChar input 100 'SAP'",
      "in7 adVarChar input 100 'Printing'",
      "in8 adVarChar input 100 'Toner'",
      "in9 adVarChar input 100 'Spool'",
      "in10 adInteger input 4 3",
      "in11 adVarChar input 100 'HW01'",
      "in12 adVarWChar input 255 '" + kDescription + "'",
      "in13 adVarChar input 100 'Incident'"};
  const std::pair<ChangeHandler, std::vector<std::string>> cases[] = {
      {kUpdate, {"out1 adInteger output 4 (none)"}},
      {kClose, {"in14 adVarChar input 100 'Replaced toner.'", "out1 adInteger output 4 (none)"}},
  };
  for (const auto& [handler, after_inputs] : cases) {
    // Adds the handler's name to any failure message in this block, since both handlers go through
    // the same checks.
    SCOPED_TRACE(handler.routine);
    TicketRun run;
    // A change needs two calls, the log-in and then the handler's own procedure, so two answers
    // are queued. The checks below fix that order.
    run.database.AddAnswer("_ZEMConnect", Session(5));
    run.database.AddAnswer(handler.procedure, Status(int64_t{0}));

    handler.run(run.state);

    ASSERT_EQ(run.database.calls.size(), 2u);
    EXPECT_EQ(run.database.calls[0].procedure, "_ZEMConnect");
    EXPECT_EQ(run.database.calls[1].procedure, handler.procedure);
    // The lists add up to 13 + 1 = 14 parameters for update and 13 + 2 = 15 for close, with the
    // status output last in both.
    std::vector<std::string> expected = ticket_inputs;
    expected.insert(expected.end(), after_inputs.begin(), after_inputs.end());
    EXPECT_THAT(ParameterTexts(run.database.calls[1].parameters), ElementsAreArray(expected));
    EXPECT_THAT(run.Output(), ElementsAreArray(Changed(handler)));
    // No log line of their own.
    EXPECT_THAT(run.LogMessages(), ElementsAreArray(ConnectLog(5)));
  }
}

TEST(RequestProblemCloseTest, AnAbsentSolutionIsPassedAsEmptyText) {
  // A change to std::nullopt takes the line out of the request, which is not the same as sending
  // it with an empty value.
  TicketRun run(TicketChanges{{"REQUEST_PROBLEM_SOLUTION", std::nullopt}});
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer("_ZEMCloseRequest", Status(int64_t{0}));

  RequestProblemClose(run.state);

  const auto calls = run.database.CallsOf("_ZEMCloseRequest");
  ASSERT_EQ(calls.size(), 1u);
  // Index 13 is in14, the solution. Leaving it out doesn't stop the close, whereas a missing
  // severity does, because text can be empty and a number can't.
  EXPECT_EQ(ParameterText(calls[0].parameters[13]), "in14 adVarChar input 100 ''");
  EXPECT_THAT(run.Output(), ElementsAreArray(Changed(kClose)));
}

// Pairs both handlers with the log-in results around the threshold. The HandleCase says what the
// log-in itself answers and whether the handler is expected to continue.
class ChangeHandleTest : public ::testing::TestWithParam<std::tuple<ChangeHandler, HandleCase>> {};

// Both go on from a handle of 1 (a live session); below it they add nothing
// to what the log-in answered. ApiHandle keeps the handle for the run's end.
TEST_P(ChangeHandleTest, GoesOnFromHandleOne) {
  const auto& [h, c] = GetParam();
  TicketRun run;
  run.database.AddAnswer("_ZEMConnect", Session(c.handle, c.connect_error));
  // Queued for low handles too, so that a handler which wrongly went on would leave a recorded
  // call and fail the IsEmpty check below.
  run.database.AddAnswer(h.procedure, Status(int64_t{0}));

  h.run(run.state);

  // Holds for handles below the threshold as well, so the state keeps the number even when the
  // ticket is left untouched.
  EXPECT_EQ(run.state.ApiHandle, c.handle);
  const auto calls = run.database.CallsOf(h.procedure);
  if (c.goes_on) {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ParameterText(calls[0].parameters[2]),
              "in3 adInteger input 4 " + std::to_string(c.handle));
    // The log-in's lines come first and the handler adds its own after them; neither replaces the
    // other.
    EXPECT_THAT(run.Output(), ElementsAreArray(Concat(c.login_answer, Changed(h))));
  } else {
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(run.Output(), ElementsAreArray(c.login_answer));
  }
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(ConnectLog(c.handle, c.connect_error)));
}

// Six log-in results for two handlers give 12 tests, with 0 and 1 on either side of the threshold.
// The two cases with -1 differ in connect error and so in the log-in's answer. For -2 and 0 the
// log-in answers nothing and the handler adds nothing, so the response stays empty.
INSTANTIATE_TEST_SUITE_P(
    Handles, ChangeHandleTest,
    ::testing::Combine(::testing::Values(kUpdate, kClose),
                       ::testing::Values(HandleCase{-1, 32, false, kServerUnavailableAnswer},
                                         HandleCase{-1, 7, false, kUnknownConnectErrorAnswer},
                                         HandleCase{-2, 0, false, {}}, HandleCase{0, 0, false, {}},
                                         HandleCase{1, 0, true, {}}, HandleCase{2, 0, true, {}})),
    [](const auto& info) {
      // A test name can't contain a minus sign, so -1 is written as Minus1. The connect error is
      // added because -1 occurs twice and names must be unique, giving for example
      // RequestProblemUpdateHandleMinus1Code32.
      const int64_t handle = std::get<1>(info.param).handle;
      return std::string(std::get<0>(info.param).routine) + "Handle" +
             (handle < 0 ? "Minus" + std::to_string(-handle) + "Code" +
                               std::to_string(std::get<1>(info.param).connect_error)
                         : std::to_string(handle));
    });

// The field changed picks which of the last two fields counts: problem_id for a success,
// failure_code for a failure. The other is left empty.
struct StatusCase {
  const char* name;
  TicketChanges changes;
  ScriptedDatabase::Answer answer;
  bool changed;  // expect the success lines, with `problem_id`
  std::string problem_id;
  std::string failure_code;  // otherwise the failure lines with this code
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

// Covers statuses that the procedure returns normally; errors raised on the way belong to
// ChangeTrappedErrorTest.
class ChangeStatusTest : public ::testing::TestWithParam<std::tuple<ChangeHandler, StatusCase>> {};

TEST_P(ChangeStatusTest, AnswersByTheProcedureStatus) {
  const auto& [h, c] = GetParam();
  TicketRun run(c.changes);
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer(h.procedure, c.answer);

  h.run(run.state);

  if (c.changed) {
    EXPECT_THAT(run.Output(), ElementsAreArray(Changed(h, c.problem_id)));
  } else {
    // A failed change answers two lines and leaves out the problem id. The status goes out as the
    // return code without translation, so 12 becomes "12" and -3 becomes "-3".
    EXPECT_THAT(run.Output(), ElementsAre(Line("REQUEST_RETURN_CODE", c.failure_code),
                                          Line("REQUEST_ERROR_MSG", h.failure_message)));
  }
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(ConnectLog(5)));
}

// Zero alone means success, and both signs are tried because a check for negative numbers would
// let 12 through. Five cases for two handlers make 10 tests.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ChangeStatusTest,
    ::testing::Combine(
        ::testing::Values(kUpdate, kClose),
        ::testing::Values(StatusCase{"Zero", {}, Status(int64_t{0}), true, "P-1001", ""},
                          // The request's identifier is echoed, even an empty one.
                          StatusCase{"ZeroWithoutProblemId",
                                     {{"REQUEST_PROBLEM_ID", std::nullopt}},
                                     Status(int64_t{0}),
                                     true,
                                     "",
                                     ""},
                          // An output the procedure left unset reads as 0.
                          StatusCase{"Unset", {}, Outputs({}), true, "P-1001", ""},
                          StatusCase{"MinusThree", {}, Status(int64_t{-3}), false, "", "-3"},
                          StatusCase{"Twelve", {}, Status(int64_t{12}), false, "", "12"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).routine) + std::get<1>(info.param).name;
    });

// The field procedure_runs tells errors found while the inputs are converted, before the call,
// from those that come out of the call itself.
struct TrapCase {
  const char* name;
  TicketChanges changes;
  ScriptedDatabase::Answer answer;
  bool procedure_runs;
  int32_t number;
  const char* description;
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }

class ChangeTrappedErrorTest
    : public ::testing::TestWithParam<std::tuple<ChangeHandler, TrapCase>> {};

// Every trapped error, provider errors included, is answered in the response
// under the handler's name; the error collection is never logged.
TEST_P(ChangeTrappedErrorTest, AnswersInTheResponse) {
  const auto& [h, c] = GetParam();
  TicketRun run(c.changes);
  run.database.AddAnswer("_ZEMConnect", Session(5));
  run.database.AddAnswer(h.procedure, c.answer);

  h.run(run.state);

  // Counts the handler's own procedure only, since the log-in has already made a call by the time
  // any of these errors occurs.
  EXPECT_EQ(run.database.CallsOf(h.procedure).size(), c.procedure_runs ? 1u : 0u);
  // The error lines are the entire response, so no success or failure line may be written before
  // the status has been read.
  EXPECT_THAT(run.Output(), ElementsAreArray(ErrorLines(c.number, c.description, h.routine)));
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(ConnectLog(5)));
}

// 2147483648 is one more than a 32-bit integer can hold and gives error 6, while text that isn't a
// number gives 13. An absent severity behaves like an empty one. A NULL status raises error 94,
// unlike an unset status, which reads as 0 and counts as success.
INSTANTIATE_TEST_SUITE_P(
    Errors, ChangeTrappedErrorTest,
    ::testing::Combine(
        ::testing::Values(kUpdate, kClose),
        ::testing::Values(
            TrapCase{"SeverityNotANumber",
                     {{"REQUEST_SEVERITY", "high"}},
                     Status(int64_t{0}),
                     false,
                     13,
                     "Type mismatch"},
            TrapCase{"SeverityEmpty",
                     {{"REQUEST_SEVERITY", ""}},
                     Status(int64_t{0}),
                     false,
                     13,
                     "Type mismatch"},
            TrapCase{"SeverityAbsent",
                     {{"REQUEST_SEVERITY", std::nullopt}},
                     Status(int64_t{0}),
                     false,
                     13,
                     "Type mismatch"},
            TrapCase{"SeverityOverThirtyTwoBits",
                     {{"REQUEST_SEVERITY", "2147483648"}},
                     Status(int64_t{0}),
                     false,
                     6,
                     "Overflow"},
            TrapCase{"NullStatus", {}, Status(db::DbNull{}), true, 94, "Invalid use of Null"},
            TrapCase{"OneDatabaseError",
                     {},
                     Failure({kRaised}),
                     true,
                     -2147217900,
                     "Ticket text rejected"},
            // The response carries the first record; none is logged.
            TrapCase{"TwoDatabaseErrors",
                     {},
                     Failure({kDeadlock, kRaised}),
                     true,
                     -2147467259,
                     "Transaction was deadlocked"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).routine) + std::get<1>(info.param).name;
    });

// Takes the handler alone as its parameter; the values to try are looped over inside each test.
class ChangeSeverityTest : public ::testing::TestWithParam<ChangeHandler> {};

// Unlike ticket create, the severity is converted to 32 bits.
TEST_P(ChangeSeverityTest, PassesSeveritiesBeyondSixteenBits) {
  const ChangeHandler& h = GetParam();
  // 40000 is above the 16-bit limit of 32767, and the other two are the lowest and highest 32-bit
  // values. All three must reach the procedure unchanged.
  for (const char* severity : {"40000", "-2147483648", "2147483647"}) {
    TicketRun run(TicketChanges{{"REQUEST_SEVERITY", severity}});
    run.database.AddAnswer("_ZEMConnect", Session(5));
    run.database.AddAnswer(h.procedure, Status(int64_t{0}));

    h.run(run.state);

    const auto calls = run.database.CallsOf(h.procedure);
    ASSERT_EQ(calls.size(), 1u) << severity;
    // Index 9 is in10, the severity. The expected text reuses the request's string, so any change
    // of sign or digits would show.
    EXPECT_EQ(ParameterText(calls[0].parameters[9]),
              std::string("in10 adInteger input 4 ") + severity);
    EXPECT_THAT(run.Output(), ElementsAreArray(Changed(h)));
  }
}

// The log-in converts the object id first: a failure there is its own answer,
// and the handler adds nothing.
TEST_P(ChangeSeverityTest, ANonNumericObjectIdIsAnsweredByTheLogInAlone) {
  const ChangeHandler& h = GetParam();
  // Empty text fails in the same way as "12x", so an empty id is not taken for 0.
  for (const char* object_id : {"12x", ""}) {
    TicketRun run(TicketChanges{{"REQUEST_OBJECT_ID", object_id}});
    run.database.AddAnswer("_ZEMConnect", Session(5));

    h.run(run.state);

    // Not even the log-in procedure is called, because the id is converted before the database is
    // used. The scripted session stays unused.
    EXPECT_THAT(run.database.calls, IsEmpty()) << object_id;
    EXPECT_THAT(run.Output(),
                ElementsAreArray(ErrorLines(13, "Type mismatch", "ConnectToZEMServer")));
    // The handle and connect error messages are missing because the log-in stops before it has
    // either to report.
    EXPECT_THAT(run.LogMessages(), ElementsAre("ConnectToZEMServer() called."));
    // A handle of -1 lies below the threshold of 1, so the handler stops here just as it does
    // after a refused log-in.
    EXPECT_EQ(run.state.ApiHandle, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, ChangeSeverityTest, ::testing::Values(kUpdate, kClose),
                         [](const auto& info) { return std::string(info.param.routine); });

}  // namespace
}  // namespace kestrel::testing
