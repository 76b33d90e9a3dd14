/*
 * Runs RequestProblemSystemConfiguration against a scripted database and compares three records of
 * the run: the procedure call with its parameters, the response lines and the log messages. A
 * fixture sets up the connection, the request lines and the object fields of the state; a test
 * then queues an answer, calls the handler and reads the records back. The answer has to be queued
 * before the handler runs, because the handler makes its database call straight away. Successful
 * and empty answers have tests of their own, while failures run through one table-driven test that
 * tells errors answered in the response from those sent to the log.
 */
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

// Expected as the first message wherever these tests check the log, ahead of any provider records.
const char* const kCalled = "RequestProblemSystemConfiguration() called.";
// These two lines go out before the first row is read. That is why a run that fails on a later row
// still shows return code 0 at the top, followed by its error lines.
const std::vector<std::string> kFound = {
    "REQUEST_RETURN_CODE|1|1|0",
    "REQUEST_ERROR_MSG|1|1|_GetSystemConfiguration completed without error."};

// The default group line carries blanks around "Mail Out" so that the ordinary tests also show the
// name being trimmed. An empty group_line leaves the group out of the request altogether.
struct ConfigurationRun : TestRun {
  explicit ConfigurationRun(
      std::vector<std::string> group_line = {"REQUEST_CONFIG_GROUPNAME|1|1| Mail Out "},
      const std::string& object_id = "12") {
    Connect();
    Request(
        Concat({"REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|" + object_id}, group_line));
    // The same object values go into the request and into the state, so a case with a bad id such
    // as "abc" is bad in both places.
    state.ObjectCid = "PRB";
    state.ObjectId = object_id;
  }
};

// Entries as the procedure returns them: two leading columns the handler
// never reads, then name and value, and a fifth it ignores too.
db::DbValue Text(const char* text) { return std::string(text); }
// Position matters here, not the column title: the name sits at index 2 and the value at index 3.
// Both are DbValue so that a test can put an integer or a NULL in either place.
std::vector<db::DbValue> Entry(db::DbValue name, db::DbValue value) {
  return {int64_t{1}, Text("Mail Out"), std::move(name), std::move(value), Text("ignored")};
}
// Entries({}) is a record set with columns but no rows, which the handler answers with -30000. It
// differs from Outputs({}), which has no record set and ends in an error.
ScriptedDatabase::Answer Entries(std::vector<std::vector<db::DbValue>> rows) {
  return ResultSets({Rows({"Id", "GroupName", "Name", "Value", "Note"}, std::move(rows))});
}

TEST(RequestProblemSystemConfigurationTest, WritesOneTrimmedLinePerEntryInRowOrder) {
  ConfigurationRun run;
  // The padding shows where trimming stops: "  Service  Desk " loses its outer blanks but keeps
  // the two in the middle. The integer 3 checks that a value that isn't text is written as text.
  run.database.AddAnswer("_GetSystemConfiguration",
                         Entries({Entry(Text("  SMTP_HOST "), Text(" mail.example.org  ")),
                                  Entry(Text("FROM NAME"), Text("  Service  Desk ")),
                                  Entry(Text("RETRIES"), int64_t{3})}));

  RequestProblemSystemConfiguration(run.state);

  ASSERT_EQ(run.database.calls.size(), 1u);
  EXPECT_EQ(run.database.calls[0].procedure, "_GetSystemConfiguration");
  // The object id arrives as the text "12" and must leave as an integer parameter, so a conversion
  // lies between the request and the call.
  EXPECT_THAT(ParameterTexts(run.database.calls[0].parameters),
              ElementsAre("in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
                          "in3 adVarChar input 255 'Mail Out'"));
  EXPECT_THAT(run.Output(),
              ElementsAreArray(Concat(kFound, {"SMTP_HOST|1|1|mail.example.org",
                                               "FROM NAME|1|1|Service  Desk", "RETRIES|1|1|3"})));
  EXPECT_THAT(run.LogMessages(), ElementsAre(kCalled));
}

// Names come from the data unchecked: a duplicate, even of a status NAME, is
// written again.
TEST(RequestProblemSystemConfigurationTest, WritesDuplicateNamesAsTheyCome) {
  ConfigurationRun run;
  // The first entry reuses the name of a status line. The response then holds REQUEST_RETURN_CODE
  // twice, 0 from the handler and 5 from the data, and a client that takes the last match would
  // read 5.
  run.database.AddAnswer("_GetSystemConfiguration",
                         Entries({Entry(Text("REQUEST_RETURN_CODE"), Text("5")),
                                  Entry(Text("A"), Text("1")), Entry(Text("A"), Text("2"))}));

  RequestProblemSystemConfiguration(run.state);

  EXPECT_THAT(run.Output(), ElementsAreArray(Concat(
                                kFound, {"REQUEST_RETURN_CODE|1|1|5", "A|1|1|1", "A|1|1|2"})));
}

TEST(RequestProblemSystemConfigurationTest, AnEmptyGroupNamesTheGroupInTheMessage) {
  struct Case {
    std::vector<std::string> group_line;
    std::string passed;
    std::string message;
  };
  // The second case sends no group line at all. The procedure is still called, with empty text,
  // and the message ends in "= ." because nothing stands between the equals sign and the full
  // stop.
  for (const Case& c :
       {Case{{"REQUEST_CONFIG_GROUPNAME|1|1|  No Such Group "},
             "No Such Group",
             "_GetSystemConfiguration did NOT return any values for GroupName = No Such Group."},
        Case{{}, "", "_GetSystemConfiguration did NOT return any values for GroupName = ."}}) {
    ConfigurationRun run(c.group_line);
    run.database.AddAnswer("_GetSystemConfiguration", Entries({}));

    RequestProblemSystemConfiguration(run.state);

    ASSERT_EQ(run.database.calls.size(), 1u);
    EXPECT_EQ(ParameterText(run.database.calls[0].parameters[2]),
              "in3 adVarChar input 255 '" + c.passed + "'");
    // None of the success lines appear, so the handler must know that there are no rows before it
    // writes its first status line.
    EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|-30000",
                                          Line("REQUEST_ERROR_MSG", c.message)));
    EXPECT_THAT(run.LogMessages(), ElementsAre(kCalled));
  }
}

// One failing run. The field calls is 0 where the handler stops before reaching the procedure, and
// response includes whatever was written before the failure.
struct ErrorCase {
  const char* name;
  std::string object_id;
  ScriptedDatabase::Answer answer;
  std::vector<db::DbError> earlier_failure;  // left in the error collection beforehand
  size_t calls;
  std::vector<std::string> response;
  std::vector<std::string> logged;  // after the "called." line
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class SystemConfigurationErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Lines appended before the error stay. An empty error collection answers in
// the response; provider records go to the log only.
TEST_P(SystemConfigurationErrorTest, KeepsThePartialAnswerThenReports) {
  const ErrorCase& c = GetParam();
  ConfigurationRun run({"REQUEST_CONFIG_GROUPNAME|1|1|Mail Out"}, c.object_id);
  // This has to come before the handler runs: it fills the connection's error collection, and that
  // decides whether a later error is answered or logged.
  if (!c.earlier_failure.empty()) FailEarlierCall(run, c.earlier_failure);
  run.database.AddAnswer("_GetSystemConfiguration", c.answer);

  RequestProblemSystemConfiguration(run.state);

  // Counting by procedure name keeps the call that FailEarlierCall makes out of the total.
  EXPECT_EQ(run.database.CallsOf("_GetSystemConfiguration").size(), c.calls);
  EXPECT_THAT(run.Output(), ElementsAreArray(c.response));
  EXPECT_THAT(run.LogMessages(), ElementsAreArray(Concat({kCalled}, c.logged)));
}

// Row A is written, row B fails on its NULL value and row C is never reached. Two cases share
// these rows and differ in what the error collection held beforehand.
const auto kThreeRowsSecondValueNull = Entries(
    {Entry(Text("A"), Text("1")), Entry(Text("B"), db::DbNull{}), Entry(Text("C"), Text("3"))});

// The cases fix how far the handler gets. Without a record set it fails before the status lines,
// so the error lines stand alone. With three columns the name "A" is there but the value isn't,
// and no line for A appears, so a line is added only once both parts are read. With a record left
// over from an earlier failure, the NULL error itself goes unreported and the old record is logged
// instead.
INSTANTIATE_TEST_SUITE_P(
    Errors, SystemConfigurationErrorTest,
    ::testing::Values(
        ErrorCase{
            "NullValueInSecondOfThreeRows",
            "12",
            kThreeRowsSecondValueNull,
            {},
            1,
            Concat(Concat(kFound, {"A|1|1|1"}),
                   ErrorLines(94, "Invalid use of Null", "RequestProblemSystemConfiguration")),
            {}},
        ErrorCase{"NullValueWithRecordsInTheCollection",
                  "12",
                  kThreeRowsSecondValueNull,
                  {kDeadlock},
                  1,
                  Concat(kFound, {"A|1|1|1"}),
                  {kDeadlockLog}},
        ErrorCase{"NullNameInFirstRow",
                  "12",
                  Entries({Entry(db::DbNull{}, Text("1")), Entry(Text("B"), Text("2"))}),
                  {},
                  1,
                  Concat(kFound, ErrorLines(94, "Invalid use of Null",
                                            "RequestProblemSystemConfiguration")),
                  {}},
        ErrorCase{
            "RowsOfThreeColumns",
            "12",
            ResultSets({Rows({"Id", "GroupName", "Name"}, {{int64_t{1}, Text("G"), Text("A")}})}),
            {},
            1,
            Concat(kFound, ErrorLines(-2146825023,
                                      "Item cannot be found in the collection corresponding to the "
                                      "requested name or ordinal.",
                                      "RequestProblemSystemConfiguration")),
            {}},
        ErrorCase{"NoRecordSet",
                  "12",
                  Outputs({}),
                  {},
                  1,
                  ErrorLines(-2146824584, "Operation is not allowed when the object is closed.",
                             "RequestProblemSystemConfiguration"),
                  {}},
        ErrorCase{"ObjectIdNotANumber",
                  "abc",
                  Entries({}),
                  {},
                  0,
                  ErrorLines(13, "Type mismatch", "RequestProblemSystemConfiguration"),
                  {}},
        ErrorCase{"OneDatabaseError", "12", Failure({kRaised}), {}, 1, {}, {kRaisedLog}},
        ErrorCase{"TwoDatabaseErrors",
                  "12",
                  Failure({kRaised, kDeadlock}),
                  {},
                  1,
                  {},
                  {kRaisedLog, kDeadlockLog}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
