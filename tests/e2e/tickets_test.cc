// Ticket create, query, update and close run by the executable on a sandbox
// desk, and the answers when the application server refuses a session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks the shape alone, not the calendar. Used with regex_match, it must cover the whole text,
// so an unset date listed as "NULL" fails.
const std::regex kDeskDate(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

// Adds a session check to each request and gives access to the ticket that a test creates beside
// the two seeded ones.
class TicketOnSandboxTest : public SandboxInstallTest {
 protected:
  // Runs one request and returns its response lines; every run must give its
  // application-server session back before it ends.
  std::vector<std::string> Run(const std::string& name, const std::vector<std::string>& lines) {
    const std::string response = Answer(name, lines);
    // Checked after refused and failed requests too, so a session leaked on an error path shows up
    // under the name of the run that left it.
    EXPECT_EQ(LiveSessionCount(DeskPath()), 0) << "after " << name;
    return SplitCrLf(response);
  }
  std::string DeskPath() const { return install.DeskPath(); }

  // The desk's date `column` of the ticket this test works on (the third).
  std::string TicketDate(const std::string& column) {
    // The desk is listed afresh on each call, so the date is the one after the latest run. With
    // any other number of tickets the text returned matches no date, and the caller's comparison
    // fails instead of an index running past the end.
    const std::vector<ListedRow> tickets = ListDesk("tickets", DeskPath());
    return tickets.size() == 3 ? Column(tickets[2], column) : "no third ticket";
  }
};

// Takes `lines` by value, so the caller's list stays as it was and calls can be nested, as the
// close request below does to add its solution line last.
std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The query's answer for the one ticket this test works on, in the desk's column order.
std::vector<std::string> QueryAnswer(const std::string& problem_id, const std::string& severity,
                                     const std::string& problem_code,
                                     const std::string& description,
                                     const std::string& date_created,
                                     const std::string& date_updated) {
  // One ticket makes 14 lines: the return code and message, then 12 fields. Other tests rely on
  // these positions, with the created date at index 10 and the updated date at index 11. An empty
  // date still has its line, with nothing after the last bar.
  return {"REQUEST_RETURN_CODE|1|1|0",
          "REQUEST_ERROR_MSG|1|1|Problem Query completed without error.",
          "REQUEST_PROBLEM_ID|1|1|" + problem_id,
          "REQUEST_USER_ID|1|1|demo",
          "REQUEST_SYSTEM|1|1|WEBSHOP",
          "REQUEST_COMPONENT|1|1|HTTPD",
          "REQUEST_ITEM|1|1|web-01",
          "REQUEST_MODULE|1|1|TLS",
          "REQUEST_PROBLEM_TYPE|1|1|INCIDENT",
          "REQUEST_SEVERITY|1|1|" + severity,
          "REQUEST_DATE_CREATED|1|1|" + date_created,
          "REQUEST_DATE_UPDATED|1|1|" + date_updated,
          "REQUEST_DESCRIPTION|1|1|" + description,
          "REQUEST_PROBLEM_CODE|1|1|" + problem_code};
}

// Each change stamps the ticket with the desk's time; the test then sets that
// date to a fixed text, so the queries' answers are fixed texts too.
TEST_F(TicketOnSandboxTest, CreateQueryUpdateCloseQuery) {
  // The escapes are the UTF-8 bytes of an accented e and an en dash; the first query below expects
  // them back unchanged, so text outside ASCII is covered from request to desk to response.
  const std::string first_description =
      "Checkout answers 500 for every basket (caf\xC3\xA9 \xE2\x80\x93 ok?)";
  const std::vector<std::string> created =
      Run("create",
          ProblemRequest("REQUEST_ADD", "0001", "1", TicketFields("2", "SW01", first_description)));
  // Stops the test here on a short answer, since the lines below index into it.
  ASSERT_EQ(created.size(), 4u);
  EXPECT_EQ(created[0], "REQUEST_RETURN_CODE|1|1|0");
  EXPECT_EQ(created[1], "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.");
  EXPECT_EQ(created[2], "REQUEST_PROBLEM_ID|1|1|PRB0000003");
  // The create answer carries the date exactly as the desk stores it, unlike a query, which
  // rewrites it in the general date form.
  EXPECT_EQ(created[3],
            "REQUEST_DATE_CREATED|1|1|" + TicketDate("date_entered"));  // the desk's own text
  EXPECT_TRUE(std::regex_match(TicketDate("date_entered"), kDeskDate)) << created[3];
  EXPECT_EQ(TicketDate("date_updated"), "NULL");
  // A superset match ignores order and allows further messages, so this does not prove that the
  // connect came before the disconnect.
  EXPECT_THAT(install.LogMessages(),
              ::testing::IsSupersetOf(
                  {"RequestProblemAdd() called.", "ConnectToZEMServer() called.",
                   "Valid ZEM API Handle Returned.", "DisConnectFromZEMServer() called."}));

  // The query then has a known date to convert: 14:05:09 on 2026-03-07 becomes "3/7/2026 2:05:09
  // PM", without leading zeros in month, day or hour.
  SetTicketDate(DeskPath(), "PRB0000003", "date_entered", "2026-03-07 14:05:09");
  const std::vector<std::string> query =
      ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_PROBLEM_ID|1|1|PRB0000003"});
  EXPECT_EQ(Run("query1", query),
            QueryAnswer("PRB0000003", "2", "SW01", first_description, "3/7/2026 2:05:09 PM", ""));

  const std::string id_line = "REQUEST_PROBLEM_ID|1|1|PRB0000003";
  EXPECT_THAT(
      Run("update",
          ProblemRequest("REQUEST_UPDATE", "0001", "1",
                         With({id_line}, TicketFields("1", "SW02", "All customers affected")))),
      ElementsAre("REQUEST_RETURN_CODE|1|1|0", "REQUEST_ERROR_MSG|1|1|Problem Ticked Updated.",
                  id_line));
  EXPECT_TRUE(std::regex_match(TicketDate("date_updated"), kDeskDate))
      << TicketDate("date_updated");
  // Midnight is chosen because the answer then drops the time and gives "3/8/2026" alone. The
  // created date in the same answer must still be the one set before the update.
  SetTicketDate(DeskPath(), "PRB0000003", "date_updated", "2026-03-08 00:00:00");
  EXPECT_EQ(Run("query2", query), QueryAnswer("PRB0000003", "1", "SW02", "All customers affected",
                                              "3/7/2026 2:05:09 PM", "3/8/2026"));

  EXPECT_THAT(Run("close",
                  ProblemRequest(
                      "REQUEST_CLOSE", "0001", "1",
                      With({id_line}, With(TicketFields("4", "SW02", "Certificate expired"),
                                           {"REQUEST_PROBLEM_SOLUTION|1|1|Certificate renewed"})))),
              ElementsAre("REQUEST_RETURN_CODE|1|1|0",
                          "REQUEST_ERROR_MSG|1|1|Problem Ticked Closed.", id_line));
  // The date set above has the desk's form too, so the pattern check alone would pass even if the
  // close had left it untouched.
  EXPECT_NE(TicketDate("date_updated"), "2026-03-08 00:00:00");  // stamped again by the close
  EXPECT_TRUE(std::regex_match(TicketDate("date_updated"), kDeskDate))
      << TicketDate("date_updated");
  SetTicketDate(DeskPath(), "PRB0000003", "date_updated", "2026-11-12 12:00:00");
  EXPECT_EQ(Run("query3", query), QueryAnswer("PRB0000003", "4", "SW02", "Certificate expired",
                                              "3/7/2026 2:05:09 PM", "11/12/2026 12:00:00 PM"));

  // Closed for good: the desk refuses a further change of it.
  EXPECT_THAT(
      Run("update-closed", ProblemRequest("REQUEST_UPDATE", "0001", "1",
                                          With({id_line}, TicketFields("1", "SW02", "again")))),
      ElementsAre("REQUEST_RETURN_CODE|1|1|103",
                  "REQUEST_ERROR_MSG|1|1|RequestProblemUpdate failed."));
  // Read after the refused update, so these checks also show that the ticket kept its closing
  // state and solution.
  const std::vector<ListedRow> tickets = ListDesk("tickets", DeskPath());
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_EQ(Column(tickets[2], "status"), "Closed");
  EXPECT_EQ(Column(tickets[2], "solution"), "Certificate renewed");
  EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr(BatchInstall::kDeskUserPassword)));
}

TEST_F(TicketOnSandboxTest, ChangesToUnknownOrClosedTicketsAreRefusedWithTheDesksCode) {
  struct Case {
    std::string method, problem_id, code, message;
  };
  // The code tells the cause and the message just names the routine: 102 is answered for an id the
  // desk does not have, 103 for a ticket already closed, as PRB0000002 is on the seeded desk.
  const Case cases[] = {
      {"REQUEST_UPDATE", "PRB9999999", "102", "RequestProblemUpdate failed."},
      {"REQUEST_CLOSE", "PRB9999999", "102", "RequestProblemClose failed."},
      {"REQUEST_UPDATE", "PRB0000002", "103", "RequestProblemUpdate failed."},
      {"REQUEST_CLOSE", "PRB0000002", "103", "RequestProblemClose failed."},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(
        Run("change", ProblemRequest(c.method, "0001", "1",
                                     With({"REQUEST_PROBLEM_ID|1|1|" + c.problem_id},
                                          TicketFields("3", "HW01", "late change")))),
        ElementsAre("REQUEST_RETURN_CODE|1|1|" + c.code, "REQUEST_ERROR_MSG|1|1|" + c.message))
        << c.method << " " << c.problem_id;
  }
}

// Finding nothing counts as success: the return code is 0, and the text comes under
// REQUEST_ERROR_MSG_CODE instead of the usual REQUEST_ERROR_MSG.
TEST_F(TicketOnSandboxTest, QueryThatFindsNothing) {
  EXPECT_THAT(
      Run("query",
          ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_PROBLEM_ID|1|1|PRB9999999"})),
      ElementsAre("REQUEST_RETURN_CODE|1|1|0", "REQUEST_ERROR_MSG_CODE|1|1|No Ticket(s) found."));
}

TEST_F(TicketOnSandboxTest, QueryBySearchValuesFindsTheSeededTickets) {
  const std::vector<std::string> found =
      Run("query", ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_SYSTEM|1|1|orders"}));
  // 14 lines are the answer for exactly one ticket, so a second match would fail here before any
  // position is read.
  ASSERT_EQ(found.size(), 14u);
  EXPECT_EQ(found[2], "REQUEST_PROBLEM_ID|1|1|PRB0000002");
  EXPECT_EQ(found[10], "REQUEST_DATE_CREATED|1|1|2/19/2024 10:40:00 PM");
  EXPECT_EQ(found[11], "REQUEST_DATE_UPDATED|1|1|2/20/2024 7:30:00 AM");
}

// The cases sit on the edges of the 12-hour clock: hour 0 is written as 12 AM, hour 12 as 12 PM,
// and a time of exactly 00:00:00 is left out, while one second later it is back.
TEST_F(TicketOnSandboxTest, QueryAnswersDeskDatesInTheGeneralDateForm) {
  const struct {
    const char* desk_date;
    const char* answered;
  } cases[] = {
      {"2026-03-07 09:05:09", "3/7/2026 9:05:09 AM"},
      {"2026-11-12 14:30:00", "11/12/2026 2:30:00 PM"},
      {"2026-12-31 23:59:59", "12/31/2026 11:59:59 PM"},
      {"2026-01-05 12:00:00", "1/5/2026 12:00:00 PM"},  // noon
      {"2026-01-05 00:00:00", "1/5/2026"},              // midnight: the date alone
      {"2026-01-05 00:00:01", "1/5/2026 12:00:01 AM"},
  };
  const std::vector<std::string> query =
      ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_PROBLEM_ID|1|1|PRB0000001"});
  for (const auto& c : cases) {
    // All cases rewrite the same seeded ticket, so each round must set its date before it queries.
    SetTicketDate(DeskPath(), "PRB0000001", "date_entered", c.desk_date);
    const std::vector<std::string> found = Run("query", query);
    ASSERT_EQ(found.size(), 14u) << c.desk_date;
    EXPECT_EQ(found[10], std::string("REQUEST_DATE_CREATED|1|1|") + c.answered) << c.desk_date;
  }
}

// The application server refuses the session: the wrong password of the
// request's user, or the server set down.
struct RefusedSessionCase {
  std::string method;
  // When false, the server is up and the session is refused for the wrong password instead.
  bool server_down;
  std::vector<std::string> answer;
};

const char kDown[] =
    "REQUEST_ERROR_MSG|1|1|Could NOT connect to ZEM Application Server. ZEM Server may not be "
    "available.";
const char kUnknown[] = "REQUEST_ERROR_MSG|1|1|Unknown ZEM Application Server connect error.";
const char kNoHandle[] = "REQUEST_ERROR_MSG|1|1|RequestProblemAdd could not get ZEM API handle.";

TEST_F(TicketOnSandboxTest, RefusedSessionsAreAnsweredWith600) {
  // An add answers twice: the connect failure with 600, then its own -30000 because it got no
  // handle. Update, close and query stop after the first pair. The query appears with the server
  // down and not with a wrong password.
  const RefusedSessionCase cases[] = {
      {"REQUEST_ADD",
       false,
       {"REQUEST_RETURN_CODE|1|1|600", kUnknown, "REQUEST_RETURN_CODE|1|1|-30000", kNoHandle}},
      {"REQUEST_UPDATE", false, {"REQUEST_RETURN_CODE|1|1|600", kUnknown}},
      {"REQUEST_CLOSE", false, {"REQUEST_RETURN_CODE|1|1|600", kUnknown}},
      {"REQUEST_ADD",
       true,
       {"REQUEST_RETURN_CODE|1|1|600", kDown, "REQUEST_RETURN_CODE|1|1|-30000", kNoHandle}},
      {"REQUEST_UPDATE", true, {"REQUEST_RETURN_CODE|1|1|600", kDown}},
      {"REQUEST_CLOSE", true, {"REQUEST_RETURN_CODE|1|1|600", kDown}},
      {"REQUEST_QUERY", true, {"REQUEST_RETURN_CODE|1|1|600", kDown}},
  };
  for (const RefusedSessionCase& c : cases) {
    SCOPED_TRACE(c.method + (c.server_down ? " with the server down" : " with a wrong password"));
    // The setting is kept on the desk between runs, so every case sets it explicitly, "off"
    // included; otherwise a case could inherit the state of the one before.
    ASSERT_EQ(
        RunSandboxTool({"set-server-down", DeskPath(), c.server_down ? "on" : "off"}).exit_code, 0);
    std::vector<std::string> fields = TicketFields("2", "SW01", "refused");
    // Entry 1 of TicketFields is the password line. With the server down the right password is
    // kept, so the refusal has a single cause.
    if (!c.server_down) fields[1] = "REQUEST_PASSWORD|1|1|wrong-user-pass";
    EXPECT_EQ(Run("refused", ProblemRequest(c.method, "0001", "1",
                                            With({"REQUEST_PROBLEM_ID|1|1|PRB0000001"}, fields))),
              c.answer);
    const std::vector<std::string> log = install.LogMessages();
    // The answer code is 600 for both causes; the log tells them apart, with connect error 32 for
    // a server that is down and 7 for a wrong password. These lines are not checked for a query.
    if (c.method != "REQUEST_QUERY") {
      EXPECT_THAT(log, ::testing::Contains("ZEM API Handle := -1"));
      EXPECT_THAT(log, ::testing::Contains(c.server_down ? "ZEM Connect Error := 32"
                                                         : "ZEM Connect Error := 7"));
    }
    // With no handle obtained there is nothing to disconnect, so this message must be absent in
    // every case.
    EXPECT_THAT(log, Not(::testing::Contains("DisConnectFromZEMServer() called.")));
    EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr("wrong-user-pass")));
    // Each case needs a fresh log, since a line left by an earlier case could satisfy the Contains
    // checks or break the Not checks of the next.
    std::remove(install.LogPath().c_str());
  }
  // Stronger than the count in Run, which looks at live sessions: a session that was opened and
  // then closed would be listed here as well.
  EXPECT_TRUE(ListDesk("sessions", DeskPath()).empty());  // no session was ever opened
  // The two seeded tickets alone remain, so neither refused add created one.
  EXPECT_EQ(ListDesk("tickets", DeskPath()).size(), 2u);
}

}  // namespace
}  // namespace kestrel::e2e
