#include <gtest/gtest.h>

#include "common/caller_check_cases.h"
#include "db/db_error.h"
#include "db/stored_procedure_call.h"
#include "platform/run_error.h"
#include "support/odbc_peer_test.h"

namespace kestrel::testing {
namespace {

using db::DbError;

constexpr char kScenario[] = R"({
  "procedures": {
    "_ZEMCloseRequest": {"errors": [
      {"number": 50000, "state": 1, "class": 16, "message": "Ticket P-1001 is already closed.",
       "procedure": "_ZEMCloseRequest", "line": 12}]},
    "_GetZEMSCIM": {"errors": [
      {"number": 547, "state": 0, "class": 16,
       "message": "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_scim\".",
       "procedure": "_GetZEMSCIM", "line": 3},
      {"number": 3621, "state": 0, "class": 16, "message": "The statement has been terminated.",
       "procedure": "_GetZEMSCIM", "line": 3}]},
    "_GetZEMNotSupportedValues": {"result_sets": []},
    "_ZEMAutoConnect": {"behaviour": "drop"},
    "_GetSystemConfiguration": {"behaviour": "silent"}
  }
})";

constexpr char kServerSource[] = "[FreeTDS][SQL Server]";

class OdbcFailureTest : public OdbcPeerTest {
 protected:
  void SetUp() override { StartPeerAndConnect(kScenario); }

  // Calls `procedure` with the usual first two inputs; returns the RunError.
  RunError CallExpectingFailure(const std::string& procedure) {
    db::StoredProcedureCall call = ProblemCall(procedure);
    call.AddTextInput(50, "item");
    try {
      call.Execute();
    } catch (const RunError& error) {
      return error;
    }
    ADD_FAILURE() << procedure << " succeeded";
    return RunError(0, "");
  }
};

TEST_F(OdbcFailureTest, OneServerErrorGivesOneEntry) {
  const RunError error = CallExpectingFailure("_ZEMCloseRequest");
  EXPECT_EQ(error.number(), db::kHresultServerError);
  EXPECT_EQ(error.description(), "Ticket P-1001 is already closed.");
  ASSERT_EQ(connection().Errors().size(), 1u);
  EXPECT_EQ(connection().Errors()[0],
            (DbError{db::kHresultServerError, "Ticket P-1001 is already closed.", kServerSource,
                     "42000", 50000}));
}

TEST_F(OdbcFailureTest, TwoServerErrorsGiveTwoEntriesInOrder) {
  CallExpectingFailure("_GetZEMSCIM");
  const std::vector<DbError>& errors = connection().Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            (DbError{db::kHresultServerError,
                     "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_scim\".",
                     kServerSource, "23000", 547}));
  EXPECT_EQ(errors[1].number, db::kHresultServerError);
  EXPECT_EQ(errors[1].description, "The statement has been terminated.");
  EXPECT_EQ(errors[1].source, kServerSource);
  EXPECT_EQ(errors[1].native_error, 3621);
  EXPECT_EQ(errors[1].sql_state.size(), 5u);
}

TEST_F(OdbcFailureTest, UnknownProcedureIsServerError2812) {
  const RunError error = CallExpectingFailure("_NoSuchProcedure");
  EXPECT_EQ(error.number(), db::kHresultServerError);
  ASSERT_EQ(connection().Errors().size(), 1u);
  EXPECT_EQ(connection().Errors()[0],
            (DbError{db::kHresultServerError, "Could not find stored procedure '_NoSuchProcedure'.",
                     kServerSource, "42000", 2812}));
}

TEST_F(OdbcFailureTest, TextLongerThanDeclaredFailsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    bool wide;
    int32_t size;
    std::string value;
  };
  const Case cases[] = {
      {"narrow, one byte over", false, 50, std::string(51, 'x')},
      {"narrow, multi-byte character counts its bytes", false, 4, "\xC3\xA9t\xC3\xA9"},
      {"wide, one unit over", true, 4, "\xC3\xA9t\xC3\xA9s!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::StoredProcedureCall call = ProblemCall("_GetZEMNotSupportedValues");
    if (c.wide) {
      call.AddWideTextInput(c.size, c.value);
    } else {
      call.AddTextInput(c.size, c.value);
    }
    try {
      call.Execute();
      ADD_FAILURE() << "over-long text was accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), db::kHresultTruncation);
    }
    ASSERT_EQ(connection().Errors().size(), 1u);
    EXPECT_EQ(connection().Errors()[0],
              (DbError{db::kHresultTruncation, "String data, right truncation", "Kestrelbatch",
                       "22001", 0}));
  }
  EXPECT_TRUE(peer().Calls("_GetZEMNotSupportedValues").empty());

  // The connection is still usable and the same call within its sizes goes through.
  db::StoredProcedureCall call = ProblemCall("_GetZEMNotSupportedValues");
  call.AddTextInput(50, std::string(50, 'x'));
  EXPECT_NO_THROW(call.Execute());
  EXPECT_EQ(peer().Calls("_GetZEMNotSupportedValues").size(), 1u);
}

TEST_F(OdbcFailureTest, ConnectionDroppedByTheServerFailsClearly) {
  const RunError error = CallExpectingFailure("_ZEMAutoConnect");
  EXPECT_EQ(error.number(), db::kHresultFail);
  // FreeTDS reports the hang-up as 01000 with its own native number 20017.
  ASSERT_EQ(connection().Errors().size(), 1u);
  EXPECT_EQ(connection().Errors()[0], (DbError{db::kHresultFail, "Unexpected EOF from the server",
                                               kServerSource, "01000", 20017}));

  // Later calls on the lost connection fail at once as well.
  const RunError later = CallExpectingFailure("_ZEMCloseRequest");
  EXPECT_EQ(later.number(), db::kHresultFail);
  ASSERT_FALSE(connection().Errors().empty());
  EXPECT_EQ(connection().Errors()[0].sql_state, "08S01");
}

// Narrow text travels in the server's code page (1252 here): a character it
// has no place for, or bytes that are no text at all, cannot be sent. The
// driver gives up on the call before sending it: a failure of its own, not
// the server's. The connection stays usable.
TEST_F(OdbcFailureTest, NarrowTextTheServerCodePageCannotHoldFailsInTheDriver) {
  const std::string texts[] = {
      "\xE6\x9D\xB1\xE4\xBA\xAC",  // two CJK characters
      "abc\xFF",                   // not UTF-8
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    db::StoredProcedureCall call = ProblemCall("_GetZEMNotSupportedValues");
    call.AddTextInput(50, text);
    try {
      call.Execute();
      ADD_FAILURE() << "the call went through";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), db::kHresultFail);
    }
    const DbError refused{db::kHresultFail,
                          "Error converting characters into server's character set. Some "
                          "character(s) could not be converted",
                          kServerSource, "HY000", 2402};
    EXPECT_EQ(connection().Errors(), std::vector<DbError>{refused});
    EXPECT_TRUE(peer().Calls("_GetZEMNotSupportedValues").empty());

    db::StoredProcedureCall next(connection(), "_ZEMCloseRequest");
    next.AddTextInput(4, "PROB");
    try {
      next.Execute();
    } catch (const RunError&) {
    }
    EXPECT_EQ(connection().Errors().at(0).native_error, 50000)
        << "the next call reached the server";
  }
}

// The one slow test: it waits for the 30 s query timeout, after which FreeTDS
// cancels the call and would wait as long again for the server to acknowledge
// the cancel; the back end cuts the link at the margin past the timeout.
TEST_F(OdbcFailureTest, ServerThatNeverAnswersEndsWithATimeout) {
  const RunError error = CallExpectingFailure("_GetSystemConfiguration");
  EXPECT_EQ(error.number(), db::kHresultTimeout);
  ASSERT_FALSE(connection().Errors().empty());
  EXPECT_EQ(connection().Errors()[0].sql_state, "HYT00");
  EXPECT_EQ(peer().Calls("_GetSystemConfiguration").size(), 1u);
}

TEST_F(OdbcFailureTest, CallerCheckAnswersEveryCaseBeforeTheServer) {
  caller_check::RunCases(connection(),
                         [&] { return peer().Calls(caller_check::kProcedure).size(); });
}

}  // namespace
}  // namespace kestrel::testing
