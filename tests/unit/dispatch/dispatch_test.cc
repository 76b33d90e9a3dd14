/*
 * Checks the gate that refuses incomplete requests and the step that picks work by method and
 * type. Each case feeds request lines to a fresh TestRun, calls the function on its state and
 * reads back response lines, log lines and, for some, the recorded database calls. The first tests
 * call CheckRequiredValues directly; the later ones go through Dispatch, which sets up a connected
 * run and calls ProcessInput without that check. Expected lines are compared whole and in order,
 * so a change of wording, case or sequence in an answer shows here.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dispatch/process_input.h"
#include "dispatch/required_values.h"
#include "files/log_text.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CheckRequiredValuesTest, AcceptsACompleteRequestSilently) {
  TestRun run;
  run.Request({"REQUEST_TYPE|1|1| REQUEST_PROBLEM ", "REQUEST_METHOD|1|1|REQUEST_WHATEVER",
               "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|abc"});
  EXPECT_TRUE(CheckRequiredValues(run.state));
  // The request wrote this value with a blank on each side, so the check covers trimming as well
  // as the copy into the state.
  EXPECT_EQ(run.state.RequestType, "REQUEST_PROBLEM");
  EXPECT_EQ(run.state.RequestMethod, "REQUEST_WHATEVER");
  EXPECT_EQ(run.state.ObjectCid, "PRB");
  EXPECT_EQ(run.state.ObjectId, "abc");
  EXPECT_THAT(run.Output(), IsEmpty());
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

TEST(CheckRequiredValuesTest, RefusesWithTheMissingNamesInOrder) {
  struct Case {
    std::vector<std::string> lines;
    std::string listed;
  };
  // The missing names come in a fixed order, not that of the request: the last case gives the id
  // before the class and still lists type, then method. The third case shows that a value of
  // blanks counts as missing.
  const Case cases[] = {
      {{}, "|REQUEST_TYPE|REQUEST_METHOD|REQUEST_OBJECT_CID|REQUEST_OBJECT_ID"},
      {{"REQUEST_TYPE|1|1|T", "REQUEST_METHOD|1|1|M", "REQUEST_OBJECT_ID|1|1|1"},
       "|REQUEST_OBJECT_CID"},
      {{"REQUEST_TYPE|1|1|T", "REQUEST_METHOD|1|1|M", "REQUEST_OBJECT_CID|1|1|C",
        "REQUEST_OBJECT_ID|1|1|   "},
       "|REQUEST_OBJECT_ID"},
      {{"REQUEST_OBJECT_ID|1|1|1", "REQUEST_OBJECT_CID|1|1|C"}, "|REQUEST_TYPE|REQUEST_METHOD"},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.Request(c.lines);
    EXPECT_FALSE(CheckRequiredValues(run.state));
    // Each missing name brings its own leading bar, so the first one also follows the colon and
    // blank with a bar.
    EXPECT_THAT(
        run.Output(),
        ElementsAre("REQUEST_RETURN_CODE|1|1|50001",
                    "REQUEST_ERROR_MSG|1|1|The following required input value(s) is missing : " +
                        c.listed));
  }
}

// Runs ProcessInput for a method and type on a connection that answers nothing.
TestRun Dispatch(const std::string& method, const std::string& type) {
  TestRun run;
  run.Connect();
  run.Request({"REQUEST_TYPE|1|1|" + type, "REQUEST_METHOD|1|1|" + method,
               "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12"});
  // ProcessInput is called here without CheckRequiredValues, which fills these two fields in the
  // first test, so they are set by hand. Type and method are not, and can come only from the
  // request lines above.
  run.state.ObjectCid = "PRB";
  run.state.ObjectId = "12";
  ProcessInput(run.state);
  return run;
}

TEST(ProcessInputTest, RecognisedCombinationsWithoutActionAnswerNothing) {
  // These pairs are known but lead to no work. The last one has a method that does run a procedure
  // for REQUEST_PROBLEM; written in lower case, the type no longer matches, so types are compared
  // with their case.
  const std::pair<std::string, std::string> cases[] = {
      {"REQUEST_ADD", "REQUEST_CHANGE"},       {"REQUEST_QUERY", "REQUEST_CHANGE"},
      {"REQUEST_ENUM", "REQUEST_CHANGE"},      {"REQUEST_FIND", "REQUEST_PROBLEM"},
      {"REQUEST_SCIM", "REQUEST_PROBLEM"},     {"REQUEST_ADD", "REQUEST_INCIDENT"},
      {"REQUEST_ZEM_SCIM", "request_problem"},
  };
  for (const auto& [method, type] : cases) {
    TestRun run = Dispatch(method, type);
    EXPECT_THAT(run.Output(), IsEmpty()) << method << " " << type;
    // The entry line alone tells this outcome from an unsupported method, which logs a second line
    // and also answers with code 50000.
    EXPECT_THAT(run.LogMessages(), ElementsAre("ProcessInput() called.")) << method << " " << type;
    EXPECT_TRUE(run.database.calls.empty());
  }
}

TEST(ProcessInputTest, EachProblemMethodRunsItsHandler) {
  // The procedures each method must reach, not its full sequence of calls. REQUEST_QUERY, for
  // instance, needs both _ZEMAutoConnect and _ZEMProblemList somewhere among its calls.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"REQUEST_ADD", {"_ZEMConnect"}},
      {"REQUEST_UPDATE", {"_ZEMConnect"}},
      {"REQUEST_CLOSE", {"_ZEMConnect"}},
      {"REQUEST_QUERY", {"_ZEMAutoConnect", "_ZEMProblemList"}},
      {"REQUEST_ENUM", {"_ZEMGetEnumerations", "_GetZEMNotSupportedValues"}},
      {"REQUEST_CUSTOMER_ID", {"_GetCustomerID"}},
      {"REQUEST_OBJECT_PATH", {"_GetObjectPath"}},
      {"REQUEST_SYSTEM_CONFIGURATION", {"_GetSystemConfiguration"}},
      {"REQUEST_ZEM_SCIM", {"_GetZEMSCIM"}},
  };
  for (const auto& [method, procedures] : cases) {
    TestRun run = Dispatch(method, "REQUEST_PROBLEM");
    std::vector<std::string> called;
    for (const auto& call : run.database.calls) called.push_back(call.procedure);
    for (const std::string& p : procedures) {
      // A search through the recorded names, so extra calls and another order still pass.
      EXPECT_NE(std::find(called.begin(), called.end(), p), called.end()) << method << " " << p;
    }
  }
}

TEST(ProcessInputTest, UnsupportedMethodAnswerDoesNotDependOnTheType) {
  // A type with handlers, one without and an unknown one must give the same answer, so an
  // unsupported method is refused whatever the type.
  for (const char* type : {"REQUEST_PROBLEM", "REQUEST_CHANGE", "ANYTHING"}) {
    // REQUEST_ADD is supported, but its lower-case form is not: methods are matched with their
    // case, and the answer repeats the text as it was received.
    TestRun run = Dispatch("request_add", type);
    EXPECT_THAT(
        run.Output(),
        ElementsAre("REQUEST_RETURN_CODE|1|1|50000",
                    "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does "
                    "NOT support the request_add method.",
                    "REQUEST_METHOD|1|1|request_add"));
    EXPECT_THAT(run.LogMessages(), ElementsAre("ProcessInput() called.",
                                               "Unsupported method.|Method Value := request_add"));
  }
}

// A huge unknown method is echoed by its first kEchoedValueMaxBytes and a
// count of the rest, in the log line and in both response lines; up to the
// bound it is echoed byte for byte.
TEST(ProcessInputTest, UnsupportedMethodEchoIsBounded) {
  const size_t bound = kEchoedValueMaxBytes;
  // The echo marks its cut with this one character, U+2026, while CutToBound writes three full
  // stops. A log line that is cut twice can therefore hold both marks.
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
  struct Case {
    std::string method;
    std::string echo;
  };
  // The count is the method's size less the bytes kept: 4 * bound gives 3 * bound. In the last
  // case the method has bound + 3 bytes; a cut at the bound would keep two of the euro sign's
  // three, so it moves back to bound - 2 and leaves 3 + 2 = 5.
  const Case cases[] = {
      {std::string(bound, 'm'), std::string(bound, 'm')},
      {std::string(bound + 1, 'm'), std::string(bound, 'm') + ellipsis + " (1 more bytes)"},
      {std::string(4 * bound, 'm'),
       std::string(bound, 'm') + ellipsis + " (" + std::to_string(3 * bound) + " more bytes)"},
      // The cut falls inside the euro sign: the whole sign goes to the rest.
      {std::string(bound - 2, 'm') + euro + "xy",
       std::string(bound - 2, 'm') + ellipsis + " (5 more bytes)"},
  };
  for (const Case& c : cases) {
    TestRun run = Dispatch(c.method, "REQUEST_PROBLEM");
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|50000",
                            "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } "
                            "does NOT support the " +
                                c.echo + " method.",
                            "REQUEST_METHOD|1|1|" + c.echo))
        << c.method.size();
    // The log writer bounds the whole line again, more tightly.
    EXPECT_THAT(run.LogMessages(),
                ElementsAre("ProcessInput() called.",
                            CutToBound("Unsupported method.|Method Value := " + c.echo,
                                       kLogMessageMaxBytes)));
  }
}

}  // namespace
}  // namespace kestrel::testing
