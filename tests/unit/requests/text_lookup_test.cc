// The three lookups whose procedure answers one text output: customer id,
// object path and SCIM item. They share their answers and their error path.

#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "requests/handler_test_support.h"
#include "requests/request_handlers.h"
#include "support/parameter_text.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Holds what differs between the three handlers, so that one test body can run them all. The
// parameters are listed in call order as ParameterTexts prints them, and the output comes last,
// shown as (none) because it has no value before the call.
struct TextLookup {
  const char* routine;
  void (*run)(RunState&);
  const char* procedure;
  const char* answer_name;
  std::vector<std::string> parameters;  // for object PRB 12 and SCIM item "Owner"
};

void PrintTo(const TextLookup& l, std::ostream* os) { *os << l.routine; }

// The request built below also carries a SCIM item, yet this list and the one for the object path
// have no place for it. A handler that passed it on would fail the parameter check.
const TextLookup kCustomerId{"RequestProblemCustomerID",
                             RequestProblemCustomerID,
                             "_GetCustomerID",
                             "ZEM_CUSTOMER_ID",
                             {"in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                              "out1 adVarChar output 255 (none)"}};
const TextLookup kObjectPath{"RequestProblemObjectPath",
                             RequestProblemObjectPath,
                             "_GetObjectPath",
                             "OBJECT_PATH",
                             {"in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                              "out1 adVarChar output 255 (none)"}};
// The SCIM value is answered under the object path's NAME.
const TextLookup kScim{"RequestProblemZEMSCIM",
                       RequestProblemZEMSCIM,
                       "_GetZEMSCIM",
                       "OBJECT_PATH",
                       {"in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                        "in3 adVarChar input 50 'Owner'", "out1 adVarChar output 50 (none)"}};

// All three lookups get the same request, so a single fixture serves them. The id is a parameter
// because the error cases need values that don't convert.
std::vector<std::string> LookupRequest(const std::string& object_id = "12") {
  return {"REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|" + object_id,
          "REQUEST_SCIM_ITEM|1|1|Owner"};
}

// Gives a run that is ready for the handler, with the object fields filled in beforehand. With
// open set to false the state still holds a connection object, so the error comes from using a
// closed connection and not from a missing one.
struct LookupRun : TestRun {
  explicit LookupRun(const std::string& object_id = "12", bool open = true) {
    if (open) {
      Connect();
    } else {
      // A connection that was never opened: its own error, no provider records.
      state.DbConnection = std::make_unique<db::Connection>(state.services.open_database);
    }
    Request(LookupRequest(object_id));
    state.ObjectCid = "PRB";
    state.ObjectId = object_id;
  }
};

// The customer-id procedure returns a record set ahead of its output.
ScriptedDatabase::Answer TextAnswer(db::DbValue value) {
  // The tests give this shape to all three lookups, so the object path and SCIM handlers must also
  // find their output behind a record set.
  return ResultSets({Rows({"Ignored"}, {{std::string("row")}})}, {{"out1", std::move(value)}});
}

// Runs once for each lookup; the values to try are looped over inside the tests.
class TextLookupTest : public ::testing::TestWithParam<TextLookup> {};

TEST_P(TextLookupTest, AnswersTheValueUnchanged) {
  const TextLookup& l = GetParam();
  // The padded path must come back with its blanks, since these handlers don't trim the answer.
  // The single blank marks the border with the next test: " " is a value and succeeds, while text
  // of length zero counts as a failure.
  for (const std::string value : {"C-0042", "  /Root/Site A/PC 7  ", " "}) {
    // A new run for each value starts with empty call, response and log records, which the exact
    // comparisons below depend on.
    LookupRun run;
    run.database.AddAnswer(l.procedure, TextAnswer(value));

    l.run(run.state);

    ASSERT_EQ(run.database.calls.size(), 1u);
    EXPECT_EQ(run.database.calls[0].procedure, l.procedure);
    EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters), ElementsAreArray(l.parameters));
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|0",
                            Line("REQUEST_ERROR_MSG",
                                 std::string(l.procedure) + " completed without error."),
                            Line(l.answer_name, value)));
    EXPECT_THAT(run.LogMessages(), ElementsAre(std::string(l.routine) + "() called."));
  }
}

TEST_P(TextLookupTest, AnEmptyValueIsMinusThirtyThousand) {
  const TextLookup& l = GetParam();
  // Empty text and an output that was left unset lead to the same answer. NULL isn't in this list
  // because it raises error 94, which the error cases cover.
  for (const db::DbValue& value : {db::DbValue(std::string()), db::DbValue(db::DbEmpty{})}) {
    LookupRun run;
    run.database.AddAnswer(l.procedure, TextAnswer(value));

    l.run(run.state);

    // The message names the procedure, not the routine, and no value line follows it. This is an
    // ordinary answer and not a trapped error, so the log gains nothing either.
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|-30000",
                            Line("REQUEST_ERROR_MSG", std::string(l.procedure) + " failed.")));
    EXPECT_THAT(run.LogMessages(), ElementsAre(std::string(l.routine) + "() called."));
  }
}

// Whether logged is empty decides which half of the struct counts. The database error cases
// therefore fill number and description with 0 and "", which the test doesn't read.
struct ErrorCase {
  const char* name;
  std::string object_id;
  bool connection_open;
  ScriptedDatabase::Answer answer;
  size_t calls;
  // Answered in the response (empty error collection) ...
  int32_t number;
  const char* description;
  // ... or logged (provider records), with nothing in the response.
  std::vector<std::string> logged;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Pairs each lookup with each error case, so a new case is checked against all three handlers
// without further code.
class TextLookupErrorTest : public ::testing::TestWithParam<std::tuple<TextLookup, ErrorCase>> {};

TEST_P(TextLookupErrorTest, ReportsThroughTheAdoErrorReport) {
  const auto& [l, c] = GetParam();
  LookupRun run(c.object_id, c.connection_open);
  // The answer is queued even for cases that stop early. There the count of 0 shows that the
  // handler gave up before the call, although an answer was waiting.
  run.database.AddAnswer(l.procedure, c.answer);

  l.run(run.state);

  EXPECT_EQ(run.database.calls.size(), c.calls);
  // The two ways of reporting exclude each other: an error is either answered under the routine's
  // name or logged from the provider records with an empty response.
  if (c.logged.empty()) {
    EXPECT_THAT(run.Output(), ElementsAreArray(ErrorLines(c.number, c.description, l.routine)));
  } else {
    EXPECT_THAT(run.Output(), IsEmpty());
  }
  // The "called." line is expected in every case, even with a closed connection, so it has to be
  // written before anything that can fail.
  EXPECT_THAT(run.LogMessages(),
              ElementsAreArray(Concat({std::string(l.routine) + "() called."}, c.logged)));
}

// Three lookups and six cases give 18 tests. The two bad ids fail differently: "1x" is not a
// number and gives 13, while 99999999999 is a number but exceeds the 32-bit limit of 2147483647
// and gives 6. With two provider records, the log keeps the order in which the database returned
// them.
INSTANTIATE_TEST_SUITE_P(
    Errors, TextLookupErrorTest,
    ::testing::Combine(
        ::testing::Values(kCustomerId, kObjectPath, kScim),
        ::testing::Values(
            // NULL is not the empty answer.
            ErrorCase{"NullValue",
                      "12",
                      true,
                      TextAnswer(db::DbNull{}),
                      1,
                      94,
                      "Invalid use of Null",
                      {}},
            ErrorCase{"ObjectIdNotANumber",
                      "1x",
                      true,
                      TextAnswer(std::string("v")),
                      0,
                      13,
                      "Type mismatch",
                      {}},
            ErrorCase{"ObjectIdOverflow",
                      "99999999999",
                      true,
                      TextAnswer(std::string("v")),
                      0,
                      6,
                      "Overflow",
                      {}},
            ErrorCase{"ConnectionNotOpen",
                      "12",
                      false,
                      TextAnswer(std::string("v")),
                      0,
                      -2146824584,
                      "Operation is not allowed when the object is closed.",
                      {}},
            ErrorCase{"OneDatabaseError", "12", true, Failure({kRaised}), 1, 0, "", {kRaisedLog}},
            ErrorCase{"TwoDatabaseErrors",
                      "12",
                      true,
                      Failure({kDeadlock, kRaised}),
                      1,
                      0,
                      "",
                      {kDeadlockLog, kRaisedLog}})),
    [](const auto& info) {
      // GoogleTest needs unique names made of letters, digits and underscores. Joining the two
      // parts gives, for example, RequestProblemCustomerIDNullValue.
      return std::string(std::get<0>(info.param).routine) + std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(Lookups, TextLookupTest,
                         ::testing::Values(kCustomerId, kObjectPath, kScim),
                         [](const auto& info) { return std::string(info.param.routine); });

TEST(RequestProblemCustomerIDTest, SetsObjectCidAndIdFromTheRequest) {
  LookupRun run;
  // The fixture has already filled both fields. Without clearing them the checks at the end would
  // pass even if the handler left the state alone.
  run.state.ObjectCid.clear();
  run.state.ObjectId.clear();
  run.database.AddAnswer("_GetCustomerID", TextAnswer(std::string("C-1")));

  RequestProblemCustomerID(run.state);

  EXPECT_EQ(run.state.ObjectCid, "PRB");
  EXPECT_EQ(run.state.ObjectId, "12");
  EXPECT_THAT(run.Output(),
              ElementsAre("REQUEST_RETURN_CODE|1|1|0",
                          "REQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.",
                          "ZEM_CUSTOMER_ID|1|1|C-1"));
}

// The output is read only after stepping past the record set that comes
// first; a call that returns no record set fails at that step.
TEST(RequestProblemCustomerIDTest, FailsWhenNoRecordSetPrecedesTheOutput) {
  // The value "C-1" is present in the output, so the missing record set is the sole reason for the
  // failure. There are no provider records, which is why the error appears in the response.
  LookupRun run;
  run.database.AddAnswer("_GetCustomerID", Outputs({{"out1", std::string("C-1")}}));

  RequestProblemCustomerID(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(ErrorLines(
                                -2146824584, "Operation is not allowed when the object is closed.",
                                "RequestProblemCustomerID")));
}

// Builds its run from TestRun directly, because the shared lookup request contains a fixed SCIM
// item that this test has to vary or leave out.
TEST(RequestProblemZEMSCIMTest, PassesTheItemAsLookedUpAndAnAbsentOneAsEmptyText) {
  struct Case {
    std::vector<std::string> item_line;
    std::string passed;
  };
  // "  Asset Tag  " loses its outer blanks and keeps the inner one. A missing line is not an
  // error: the procedure is called with empty text and its answer is reported as usual.
  for (const Case& c : {Case{{"REQUEST_SCIM_ITEM|1|1|  Asset Tag  "}, "Asset Tag"}, Case{{}, ""}}) {
    TestRun run;
    run.Connect();
    run.Request(Concat({"REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12"}, c.item_line));
    run.state.ObjectCid = "PRB";
    run.state.ObjectId = "12";
    run.database.AddAnswer("_GetZEMSCIM", TextAnswer(std::string("v")));

    RequestProblemZEMSCIM(run.state);

    ASSERT_EQ(run.database.calls.size(), 1u);
    // Index 2 is in3, the item; the two before it are the object's type and id.
    EXPECT_EQ(ParameterText(run.database.calls[0].parameters[2]),
              "in3 adVarChar input 50 '" + c.passed + "'");
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|0",
                            "REQUEST_ERROR_MSG|1|1|_GetZEMSCIM completed without error.",
                            "OBJECT_PATH|1|1|v"));
  }
}

}  // namespace
}  // namespace kestrel::testing
