// RequestProblemEnum and AddZEMNotSupported: the two routines that answer an
// enumeration request, always run in this order.

#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dispatch/process_input.h"
#include "requests/handler_test_support.h"
#include "requests/request_handlers.h"
#include "run/response_file.h"
#include "support/parameter_text.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A connected run that holds an enumeration request for a PRB object. The object id goes into both
// the request lines and the run state, so the two agree for whatever id a test passes, such as
// "abc" for the failing conversion.
struct EnumRun : TestRun {
  explicit EnumRun(const std::string& object_id = "12") {
    Connect();
    Request({"REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|REQUEST_ENUM",
             "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|" + object_id,
             "REQUEST_PROBLEM_CODE|1|1|HW01"});
    state.ObjectCid = "PRB";
    state.ObjectId = object_id;
  }
  // The dispatcher runs both routines for an enumeration request.
  void AnswerEnumeration() { ProcessInput(state); }
};

// Answers _ZEMGetEnumerations with one record set and the status in out1. The status is a DbValue,
// not a number, so that a case can also pass NULL.
ScriptedDatabase::Answer Enumerations(db::DbValue status,
                                      std::vector<std::vector<db::DbValue>> rows) {
  return ResultSets({Rows({"Enumeration", "Value"}, std::move(rows))},
                    {{"out1", std::move(status)}});
}

// Answers _GetZEMNotSupportedValues with rows alone: this procedure has no status output. The
// first column's text never shows in the expected lines, so a row {"x", "NET01"} comes out as
// "PROBLEM_CODE,NET01".
ScriptedDatabase::Answer NotSupported(std::vector<std::vector<db::DbValue>> rows) {
  return ResultSets({Rows({"Enumeration", "Value"}, std::move(rows))});
}

// Follows one request from the dispatcher to the bytes of the response file. The lines keep the
// order of the two routines: status and message, the enumeration's rows, then the not-supported
// values. The integer 3 in the second row is written as the text "3".
TEST(EnumerationRequestTest, WritesExactlyTheFiveLinesToTheResponseFile) {
  EnumRun run;
  run.database.AddAnswer(
      "_ZEMGetEnumerations",
      Enumerations(int64_t{0}, {{std::string("PROBLEM_CODE"), std::string("HW01")},
                                {std::string("SEVERITY"), int64_t{3}}}));
  run.database.AddAnswer("_GetZEMNotSupportedValues",
                         NotSupported({{std::string("x"), std::string("NET01")}}));

  run.AnswerEnumeration();

  run.NameRequest();
  WriteOutputFile(run.state);

  // Compared as one string, so the CRLF after the last line counts too.
  EXPECT_EQ(run.files.files["/work/req42.out"],
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations completed without error.\r\n"
            "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,HW01\r\n"
            "REQUEST_ENUM_VALUE|1|1|SEVERITY,3\r\n"
            "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET01\r\n");
  // ElementsAre is exact: a successful run logs the calls and nothing about the rows or the
  // status.
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ProcessInput() called.", "RequestProblemEnum() called.",
                          "AddZEMNotSupported() called.", "WriteOutputFile() called."));
  // An ASSERT, because calls[0] and calls[1] below would read past the end if a call were absent.
  ASSERT_EQ(run.database.calls.size(), 2u);
  EXPECT_EQ(run.database.calls[0].procedure, "_ZEMGetEnumerations");
  // The object id is the text "12" in the run but is sent as an integer; out1 carries no value
  // into the call.
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "out1 adInteger output 4 (none)"));
  // The third input is always PROBLEM_CODE, whatever the request holds.
  EXPECT_EQ(run.database.calls[1].procedure, "_GetZEMNotSupportedValues");
  // Inputs only, which is why NotSupported() scripts no outputs.
  EXPECT_THAT(ParameterTexts(run.database.calls[1].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adVarChar input 50 'PROBLEM_CODE'"));
}

// One answer of _ZEMGetEnumerations and the complete response RequestProblemEnum must write for
// it.
struct EnumCase {
  const char* name;
  ScriptedDatabase::Answer answer;
  std::vector<std::string> response;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EnumCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.name; }

class RequestProblemEnumTest : public ::testing::TestWithParam<EnumCase> {};

// Calls the routine directly instead of through ProcessInput, so the response and the log hold its
// own lines alone. The single log entry is expected in every case, failures included.
TEST_P(RequestProblemEnumTest, AnswersByTheStatus) {
  EnumRun run;
  run.database.AddAnswer("_ZEMGetEnumerations", GetParam().answer);

  RequestProblemEnum(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(GetParam().response));
  EXPECT_THAT(run.LogMessages(), ElementsAre("RequestProblemEnum() called."));
}

// The opening lines for a status that counts as 0. They are written before the record set is read,
// so in NoRecordSetStatusZero they stay in the response and the error report follows them.
const std::vector<std::string> kEnumOk = {
    "REQUEST_RETURN_CODE|1|1|0",
    "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations completed without error."};

// The status decides first: 0 or unset goes on to the rows, while 7 and -2 are passed through as
// the return code with the failure message. NULL is neither; it ends in run-time error 94. When
// the provider raises two records, as in DatabaseErrors, the response reports the first, kRaised,
// and not kDeadlock.
INSTANTIATE_TEST_SUITE_P(
    Answers, RequestProblemEnumTest,
    ::testing::Values(
        EnumCase{"EmptyRecordSet", Enumerations(int64_t{0}, {}), kEnumOk},
        // An unset status counts as 0.
        EnumCase{"UnsetStatus",
                 ResultSets({Rows({"E", "V"}, {{std::string("A"), std::string("1")}})}),
                 Concat(kEnumOk, {"REQUEST_ENUM_VALUE|1|1|A,1"})},
        // NULL columns give empty text; commas are not escaped; extra columns unread.
        EnumCase{"NullAndCommaColumns",
                 ResultSets({Rows({"E", "V", "Extra"},
                                  {{std::string("SEVERITY"), db::DbNull{}, std::string("z")},
                                   {db::DbNull{}, std::string("a,b"), std::string("z")},
                                   {std::string("RATE"), 1.5, std::string("z")}})},
                            {{"out1", int64_t{0}}}),
                 Concat(kEnumOk, {"REQUEST_ENUM_VALUE|1|1|SEVERITY,", "REQUEST_ENUM_VALUE|1|1|,a,b",
                                  "REQUEST_ENUM_VALUE|1|1|RATE,1.5"})},
        // A failure status leaves the rows unread.
        EnumCase{"StatusSevenWithRows",
                 Enumerations(int64_t{7}, {{std::string("PROBLEM_CODE"), std::string("HW01")}}),
                 {"REQUEST_RETURN_CODE|1|1|7", "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations failed."}},
        EnumCase{
            "NegativeStatus",
            Enumerations(int64_t{-2}, {}),
            {"REQUEST_RETURN_CODE|1|1|-2", "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations failed."}},
        EnumCase{"NullStatus", Enumerations(db::DbNull{}, {{std::string("A"), std::string("1")}}),
                 ErrorLines(94, "Invalid use of Null", "RequestProblemEnum")},
        // Provider errors are answered directly, never logged.
        EnumCase{"DatabaseErrors", Failure({kRaised, kDeadlock}),
                 ErrorLines(-2147217900, "Ticket text rejected", "RequestProblemEnum")},
        EnumCase{"NoRecordSetStatusZero", Outputs({{"out1", int64_t{0}}}),
                 Concat(kEnumOk, ErrorLines(-2146824584,
                                            "Operation is not allowed when the object is closed.",
                                            "RequestProblemEnum"))}),
    [](const ::testing::TestParamInfo<EnumCase>& info) { return std::string(info.param.name); });

// Unlike EnumCase this also lists log lines, because AddZEMNotSupported sends provider errors to
// the log and leaves the response without them.
struct NotSupportedCase {
  const char* name;
  ScriptedDatabase::Answer answer;
  std::vector<std::string> response;
  std::vector<std::string> log;
};

void PrintTo(const NotSupportedCase& c, std::ostream* os) { *os << c.name; }

class AddZEMNotSupportedTest : public ::testing::TestWithParam<NotSupportedCase> {};

// The case's log lines come after the routine's own call entry, so an empty `log` still expects
// that one entry.
TEST_P(AddZEMNotSupportedTest, AppendsOnlyEnumerationValues) {
  EnumRun run;
  run.database.AddAnswer("_GetZEMNotSupportedValues", GetParam().answer);

  AddZEMNotSupported(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(GetParam().response));
  EXPECT_THAT(run.LogMessages(),
              ElementsAreArray(Concat({"AddZEMNotSupported() called."}, GetParam().log)));
}

// An empty record set adds no line, but a row whose value is NULL still adds one, ending in the
// comma. Provider errors leave the response empty and log each record in order, so
// TwoDatabaseErrors expects two log lines where RequestProblemEnum would report one error.
INSTANTIATE_TEST_SUITE_P(
    Answers, AddZEMNotSupportedTest,
    ::testing::Values(
        NotSupportedCase{"TwoRows",
                         NotSupported({{std::string("x"), std::string("NET01")},
                                       {std::string("y"), std::string("NET02")}}),
                         {"REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET01",
                          "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET02"},
                         {}},
        NotSupportedCase{"EmptyRecordSet", NotSupported({}), {}, {}},
        NotSupportedCase{"NullValue",
                         NotSupported({{std::string("x"), db::DbNull{}}}),
                         {"REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,"},
                         {}},
        NotSupportedCase{"OneDatabaseError", Failure({kRaised}), {}, {kRaisedLog}},
        NotSupportedCase{
            "TwoDatabaseErrors", Failure({kRaised, kDeadlock}), {}, {kRaisedLog, kDeadlockLog}},
        // Raised by the record set, not the provider: the collection is empty.
        NotSupportedCase{
            "NoRecordSet",
            Outputs({}),
            ErrorLines(-2146824584, "Operation is not allowed when the object is closed.",
                       "AddZEMNotSupported"),
            {}}),
    [](const ::testing::TestParamInfo<NotSupportedCase>& info) {
      // GoogleTest needs these names to be unique in the suite and made of letters, digits and
      // underscores, so a new case must keep to that.
      return std::string(info.param.name);
    });

// The second routine does not depend on the first one's status: after a 7 its values are still
// appended, below the failure message.
TEST(EnumerationRequestTest, NotSupportedValuesFollowAFailureStatus) {
  EnumRun run;
  run.database.AddAnswer("_ZEMGetEnumerations", Enumerations(int64_t{7}, {}));
  run.database.AddAnswer("_GetZEMNotSupportedValues",
                         NotSupported({{std::string("x"), std::string("NET01")}}));

  run.AnswerEnumeration();

  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|7",
                                        "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations failed.",
                                        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET01"));
}

// Both answers are scripted, yet no call is recorded: each routine converts the object id before
// it reaches the database. Since each traps its own error, the response holds two reports that
// differ only in the source.
TEST(EnumerationRequestTest, ANonNumericObjectIdIsReportedByBothRoutinesWithoutACall) {
  EnumRun run("abc");
  run.database.AddAnswer("_ZEMGetEnumerations", Enumerations(int64_t{0}, {}));
  run.database.AddAnswer("_GetZEMNotSupportedValues", NotSupported({}));

  run.AnswerEnumeration();

  EXPECT_THAT(run.database.calls, IsEmpty());
  EXPECT_THAT(run.Output(),
              ElementsAreArray(Concat(ErrorLines(13, "Type mismatch", "RequestProblemEnum"),
                                      ErrorLines(13, "Type mismatch", "AddZEMNotSupported"))));
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ProcessInput() called.", "RequestProblemEnum() called.",
                          "AddZEMNotSupported() called."));
}

// The enumeration's provider failure leaves its records in the collection; a
// later non-provider failure of the not-supported routine logs those records.
TEST(EnumerationRequestTest, ALaterNonProviderFailureLogsTheEarlierRecords) {
  // The second routine fails here just as in the NoRecordSet case above, but with a different
  // result. There the error collection is empty and the error goes to the response; here it still
  // holds kDeadlock, so that record is logged and the response gets nothing from
  // AddZEMNotSupported.
  EnumRun run;
  run.database.AddAnswer("_ZEMGetEnumerations", Failure({kDeadlock}));
  run.database.AddAnswer("_GetZEMNotSupportedValues", Outputs({}));  // no record set

  run.AnswerEnumeration();

  // The one report comes from RequestProblemEnum, which answers its provider error without logging
  // it.
  EXPECT_THAT(run.Output(), ElementsAreArray(ErrorLines(-2147467259, "Transaction was deadlocked",
                                                        "RequestProblemEnum")));
  // The deadlock record therefore appears after the second routine's call entry, not after the
  // first's.
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ProcessInput() called.", "RequestProblemEnum() called.",
                          "AddZEMNotSupported() called.", kDeadlockLog));
}

}  // namespace
}  // namespace kestrel::testing
