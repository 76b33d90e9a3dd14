// The built Kestrelbatch run as a process against the TDS test peer through
// unixODBC and FreeTDS: what the server receives, what the run answers and
// what it logs, with the login settings pointing at "127.0.0.1,PORT".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "support/batch_run.h"
#include "support/peer_install_test.h"
#include "support/tds_peer.h"

namespace kestrel::testing {
namespace {

using e2e::ReadFileText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kScenario[] = R"({
  "procedures": {
    "_ZEMConnect": {"outputs": [5, 0]},
    "_ZEMCreateRequest": {"outputs": ["P-1001", "3/5/2024 2:30:00 PM", 0]},
    "_GetObjectPath": {"errors": [
      {"number": 50000, "state": 1, "class": 16, "message": "Object 0001/1234 is locked.",
       "procedure": "_GetObjectPath", "line": 7},
      {"number": 547, "state": 0, "class": 16,
       "message": "The SELECT statement conflicted with the REFERENCE constraint \"FK_path\".",
       "procedure": "_GetObjectPath", "line": 9}]},
    "_GetCustomerID": {
      "result_sets": [{"columns": [{"name": "found", "type": "int"}], "rows": [[1]]}],
      "outputs": [" CUST-77 "]},
    "_ZEMAutoConnect": {"outputs": [5, 0]},
    "_ZEMProblemList": {
      "result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20},
                                   {"name": "Severity", "type": "int"}],
                       "generate": {"count": 2, "row": ["P-{n}", "{n}"]},
                       "error": {"number": 1205, "state": 51, "class": 13,
                                 "message": "Transaction was deadlocked."}}]}
  }
})";

// Text that only UTF-8 carries whole, both ways: a ticket created and found.
constexpr char kTextScenario[] = R"({
  "procedures": {
    "_ZEMConnect": {"outputs": [5, 0]},
    "_ZEMCreateRequest": {"outputs": ["P-1001", "3/5/2024 2:30:00 PM", 0]},
    "_ZEMAutoConnect": {"outputs": [6, 0]},
    "_ZEMProblemList": {"result_sets": [{
      "columns": [{"name": "ProblemID", "type": "varchar", "size": 20},
                  {"name": "Component", "type": "varchar", "size": 100},
                  {"name": "Description", "type": "nvarchar", "size": 255}],
      "rows": [["P-1001", "Caf\u00e9 floor", "Drucker l\u00e4uft nicht \u2013 \u6771\u4eac"]]}]}
  }
})";

// The request's own log-in to the application server; neither value may
// reach the log or the response.
constexpr char kRequestUser[] = "req-user-jsmith";
constexpr char kRequestPassword[] = "req-secret-77";

// "Drucker läuft nicht – 東京": Latin, a dash outside code page 1252's ASCII
// half and CJK, all of which only the wide description field can carry.
const std::string kDescription = "Drucker l\xC3\xA4uft nicht \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC";

// A request for the object every scenario's procedures are called for.
std::vector<std::string> RequestLines(const std::string& method,
                                      const std::vector<std::string>& more = {}) {
  return e2e::ProblemRequest(method, "0001", "1234", more);
}

// A JSON value as short text: null, "text" or a number.
std::string Describe(const JsonValue& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
  const double n = value.get<double>();
  return n == std::floor(n) ? std::to_string(static_cast<long long>(n)) : std::to_string(n);
}

// Each parameter of an RPC as the server received it: "type(size) in|out value".
std::vector<std::string> Signature(const JsonValue& rpc) {
  std::vector<std::string> parameters;
  for (const JsonValue& p : rpc.at("parameters")) {
    parameters.push_back(p.at("type").get<std::string>() + "(" + Describe(p.at("size")) + ") " +
                         (p.at("output").get<bool>() ? "out " : "in ") + Describe(p.at("value")));
  }
  return parameters;
}

// A server that drops the connection in the middle of the ticket list.
constexpr char kDroppingScenario[] = R"({
  "procedures": {
    "_ZEMAutoConnect": {"outputs": [5, 0]},
    "_ZEMProblemList": {
      "result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20}],
                       "generate": {"count": 10, "row": ["P-{n}"]},
                       "drop_after_rows": 2}]}
  }
})";

class BatchOverOdbcTest : public PeerInstallTest {
 protected:
  virtual const char* Scenario() const { return kScenario; }

  void SetUp() override {
    PeerInstallTest::SetUp();
    if (!IsSkipped()) StartPeer(Scenario());
  }

  // Runs request "req42" made of `lines`; returns its response file's bytes.
  std::string Run(const std::vector<std::string>& lines) {
    install.WriteRequest("req42", lines);
    EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
    EXPECT_TRUE(install.ResponseExists("req42"));
    return install.Response("req42");
  }

  // The log's messages from the dispatcher on, where the request's own work starts.
  std::vector<std::string> LogFromDispatch() const {
    const std::vector<std::string> log = install.LogMessages();
    auto start = std::find(log.begin(), log.end(), "ProcessInput() called.");
    EXPECT_NE(start, log.end()) << ::testing::PrintToString(log);
    return {start == log.end() ? start : start + 1, log.end()};
  }

  // The RPCs the server received, in order.
  std::vector<JsonValue> Rpcs() const { return peer_->Rpcs(); }

  std::vector<std::string> RpcNames() const {
    std::vector<std::string> names;
    for (const JsonValue& rpc : Rpcs()) names.push_back(rpc.at("procedure").get<std::string>());
    return names;
  }

  // No secret of either login reaches the log or the response.
  void ExpectNoSecretsWritten() const {
    const std::string written = ReadFileText(install.LogPath()) + install.Response("req42");
    for (const char* secret : {kPeerPassword, kRequestPassword, kRequestUser}) {
      EXPECT_THAT(written, Not(HasSubstr(secret))) << secret;
    }
  }
};

TEST_F(BatchOverOdbcTest, UnsupportedMethodIsAnsweredAfterConnectingWithoutAnyCall) {
  const std::string response = Run(RequestLines("REQUEST_DELETE"));

  EXPECT_EQ(response,
            "REQUEST_RETURN_CODE|1|1|50000\r\n"
            "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does NOT support "
            "the REQUEST_DELETE method.\r\n"
            "REQUEST_METHOD|1|1|REQUEST_DELETE\r\n");
  EXPECT_THAT(LogFromDispatch(), ElementsAre("Unsupported method.|Method Value := REQUEST_DELETE",
                                             "WriteOutputFile() called."));
  EXPECT_THAT(install.LogMessages(),
              ::testing::Contains("ADO Connection String.|UserId := kestrel|Server Name := " +
                                  peer_->server()));
  const std::vector<JsonValue> events = peer_->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().at("event").get<std::string>(), "login");
  EXPECT_EQ(events.front().at("user").get<std::string>(), kPeerUser);
  EXPECT_TRUE(events.front().at("accepted").get<bool>());
  EXPECT_TRUE(RpcNames().empty());
  ExpectNoSecretsWritten();
}

TEST_F(BatchOverOdbcTest, TicketCreateLogsInCreatesAndLogsOut) {
  const std::string response = Run(RequestLines(
      "REQUEST_ADD",
      {std::string("REQUEST_USER_ID|1|1|") + kRequestUser,
       std::string("REQUEST_PASSWORD|1|1|") + kRequestPassword, "REQUEST_SYSTEM|1|1|Printing",
       "REQUEST_COMPONENT|1|1|Caf\xC3\xA9 floor", "REQUEST_ITEM|1|1|PR-7",
       "REQUEST_MODULE|1|1|Spooler", "REQUEST_SEVERITY|1|1|-3", "REQUEST_PROBLEM_CODE|1|1|HW01",
       "REQUEST_DESCRIPTION|1|1|" + kDescription, "REQUEST_PROBLEM_TYPE|1|1|Incident"}));

  EXPECT_EQ(response,
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-1001\r\n"
            "REQUEST_DATE_CREATED|1|1|3/5/2024 2:30:00 PM\r\n");
  EXPECT_THAT(
      LogFromDispatch(),
      ElementsAre("RequestProblemAdd() called.", "ConnectToZEMServer() called.",
                  "ZEM API Handle := 5", "ZEM Connect Error := 0", "Valid ZEM API Handle Returned.",
                  "WriteOutputFile() called.", "DisConnectFromZEMServer() called."));

  const std::vector<JsonValue> rpcs = Rpcs();
  ASSERT_THAT(RpcNames(), ElementsAre("_ZEMConnect", "_ZEMCreateRequest", "_ZEMConnect"));
  EXPECT_THAT(Signature(rpcs[0]),
              ElementsAre("varchar(4) in \"0001\"", "int(4) in 1234",
                          std::string("varchar(100) in \"") + kRequestUser + "\"",
                          std::string("varchar(100) in \"") + kRequestPassword + "\"",
                          "int(4) out null", "int(4) out null"));
  EXPECT_THAT(Signature(rpcs[1]),
              ElementsAre("varchar(4) in \"0001\"", "int(4) in 1234", "int(4) in 5",
                          std::string("varchar(100) in \"") + kRequestUser + "\"",
                          "varchar(100) in \"Printing\"", "varchar(100) in \"Caf\xC3\xA9 floor\"",
                          "varchar(100) in \"PR-7\"", "varchar(100) in \"Spooler\"", "int(4) in -3",
                          "varchar(100) in \"HW01\"", "nvarchar(255) in \"" + kDescription + "\"",
                          "varchar(100) in \"Incident\"", "varchar(20) out null",
                          "varchar(50) out null", "int(4) out null"));
  // The session given back at the very end: the handle as the third input.
  EXPECT_THAT(Signature(rpcs[2]),
              ElementsAre("varchar(4) in \"0001\"", "int(4) in 1234", "int(4) in 5"));
  ExpectNoSecretsWritten();
}

// cron, service managers and "env -i" start the run without any locale: the
// text still reaches the server, narrow and wide, and comes back as UTF-8.
TEST_F(BatchOverOdbcTest, NonAsciiTextSurvivesARunWithoutAnyEnvironment) {
  StartPeer(kTextScenario);
  std::map<std::string, std::string> only;
  for (const char* variable : {"ODBCSYSINI", "ODBCINI", "FREETDSCONF"})
    only[variable] = std::getenv(variable);
  const std::string component = "Caf\xC3\xA9 floor";

  install.WriteRequest(
      "create",
      RequestLines("REQUEST_ADD", {std::string("REQUEST_USER_ID|1|1|") + kRequestUser,
                                   std::string("REQUEST_PASSWORD|1|1|") + kRequestPassword,
                                   "REQUEST_COMPONENT|1|1|" + component, "REQUEST_SEVERITY|1|1|2",
                                   "REQUEST_DESCRIPTION|1|1|" + kDescription}));
  EXPECT_EQ(install.RunWithOnly({"create", install.requests()}, only).exit_code, 0);
  EXPECT_EQ(install.Response("create"),
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-1001\r\n"
            "REQUEST_DATE_CREATED|1|1|3/5/2024 2:30:00 PM\r\n");
  ASSERT_THAT(RpcNames(), ElementsAre("_ZEMConnect", "_ZEMCreateRequest", "_ZEMConnect"));
  EXPECT_THAT(Signature(Rpcs()[1]),
              ::testing::IsSupersetOf({"varchar(100) in \"" + component + "\"",
                                       "nvarchar(255) in \"" + kDescription + "\""}));

  install.WriteRequest("query",
                       RequestLines("REQUEST_QUERY", {"REQUEST_COMPONENT|1|1|" + component}));
  EXPECT_EQ(install.RunWithOnly({"query", install.requests()}, only).exit_code, 0);
  EXPECT_EQ(install.Response("query"),
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|Problem Query completed without error.\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-1001\r\n"
            "REQUEST_COMPONENT|1|1|" +
                component +
                "\r\n"
                "REQUEST_DESCRIPTION|1|1|" +
                kDescription + "\r\n");
  const std::vector<JsonValue> lists = peer_->Calls("_ZEMProblemList");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_THAT(Signature(lists[0]), ::testing::Contains("varchar(100) in \"" + component + "\""));
}

// Errors raised by the server fill the connection's error collection: the
// handler logs one line per entry, in order, and answers nothing.
TEST_F(BatchOverOdbcTest, ServerErrorsOfALookupAreLoggedInOrderAndNotAnswered) {
  const std::string response = Run(RequestLines("REQUEST_OBJECT_PATH"));

  EXPECT_EQ(response, "");
  EXPECT_THAT(
      LogFromDispatch(),
      ElementsAre("RequestProblemObjectPath() called.",
                  "ADO Error #-2147217900|Object 0001/1234 is locked.|(Source: [FreeTDS][SQL "
                  "Server])|(SQL State: 42000)|(NativeError: 50000)",
                  "ADO Error #-2147217900|The SELECT statement conflicted with the REFERENCE "
                  "constraint \"FK_path\".|(Source: [FreeTDS][SQL Server])|(SQL State: "
                  "23000)|(NativeError: 547)",
                  "WriteOutputFile() called."));
  ASSERT_THAT(RpcNames(), ElementsAre("_GetObjectPath"));
  EXPECT_THAT(Signature(Rpcs()[0]),
              ElementsAre("varchar(4) in \"0001\"", "int(4) in 1234", "varchar(255) out null"));
}

// The customer id comes back as an output behind a record set, blanks kept.
TEST_F(BatchOverOdbcTest, CustomerIdIsReadAfterTheRecordSetBeforeIt) {
  const std::string response = Run(RequestLines("REQUEST_CUSTOMER_ID"));

  EXPECT_EQ(response,
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.\r\n"
            "ZEM_CUSTOMER_ID|1|1| CUST-77 \r\n");
  EXPECT_THAT(LogFromDispatch(),
              ElementsAre("RequestProblemCustomerID() called.", "WriteOutputFile() called."));
  ASSERT_THAT(RpcNames(), ElementsAre("_GetCustomerID"));
  EXPECT_THAT(Signature(Rpcs()[0]),
              ElementsAre("varchar(4) in \"0001\"", "int(4) in 1234", "varchar(255) out null"));
}

// Narrow text travels in the server's code page (1252 here); a character it
// has no place for stops the call in the driver, before anything is sent: a
// driver-side failure, logged as the handler reports its errors. The
// connection stays usable: the session is given back at the end.
TEST_F(BatchOverOdbcTest, TicketCreateWithTextTheServerCannotHoldIsRefusedByTheDriver) {
  const std::string response =
      Run(RequestLines("REQUEST_ADD", {std::string("REQUEST_USER_ID|1|1|") + kRequestUser,
                                       std::string("REQUEST_PASSWORD|1|1|") + kRequestPassword,
                                       "REQUEST_SYSTEM|1|1|\xE6\x9D\xB1\xE4\xBA\xAC",
                                       "REQUEST_COMPONENT|1|1|Floor 3", "REQUEST_ITEM|1|1|PR-7",
                                       "REQUEST_MODULE|1|1|Spooler", "REQUEST_SEVERITY|1|1|2",
                                       "REQUEST_PROBLEM_CODE|1|1|HW01", "REQUEST_DESCRIPTION|1|1|x",
                                       "REQUEST_PROBLEM_TYPE|1|1|Incident"}));

  EXPECT_EQ(response, "");
  EXPECT_THAT(
      LogFromDispatch(),
      ElementsAre("RequestProblemAdd() called.", "ConnectToZEMServer() called.",
                  "ZEM API Handle := 5", "ZEM Connect Error := 0", "Valid ZEM API Handle Returned.",
                  "ADO Error #-2147467259|Error converting characters into server's "
                  "character set. Some character(s) could not be converted|(Source: "
                  "[FreeTDS][SQL Server])|(SQL State: HY000)|(NativeError: 2402)",
                  "WriteOutputFile() called.", "DisConnectFromZEMServer() called."));
  EXPECT_THAT(RpcNames(), ElementsAre("_ZEMConnect", "_ZEMConnect"));
}

// A server error after some ticket rows: the response keeps the success
// lines and the rows read before it, then the trapped error; the session is
// still given back at the end.
TEST_F(BatchOverOdbcTest, TicketQueryKeepsTheRowsReadBeforeAServerErrorAfterThem) {
  const std::string response = Run(RequestLines("REQUEST_QUERY", {"REQUEST_SYSTEM|1|1|SAP"}));

  EXPECT_EQ(response,
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|Problem Query completed without error.\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-1\r\n"
            "REQUEST_SEVERITY|1|1|1\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-2\r\n"
            "REQUEST_SEVERITY|1|1|2\r\n"
            "REQUEST_RETURN_CODE|1|1|-2147217900\r\n"
            "REQUEST_ERROR_MSG|1|1|Transaction was deadlocked.\r\n"
            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemQuery\r\n");
  EXPECT_THAT(RpcNames(), ElementsAre("_ZEMAutoConnect", "_ZEMProblemList", "_ZEMConnect"));
}

class BatchOverDroppedOdbcTest : public BatchOverOdbcTest {
 protected:
  const char* Scenario() const override { return kDroppingScenario; }
};

// The server hangs up in the middle of the ticket list: the driver's own
// message is a link failure, answered after the rows read; the session's
// release at the end of the run finds the connection gone and sends nothing.
TEST_F(BatchOverDroppedOdbcTest, TicketQueryAnswersTheRowsReadThenTheLinkFailure) {
  const std::string response = Run(RequestLines("REQUEST_QUERY", {"REQUEST_SYSTEM|1|1|SAP"}));

  EXPECT_EQ(response,
            "REQUEST_RETURN_CODE|1|1|0\r\n"
            "REQUEST_ERROR_MSG|1|1|Problem Query completed without error.\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-1\r\n"
            "REQUEST_PROBLEM_ID|1|1|P-2\r\n"
            "REQUEST_RETURN_CODE|1|1|-2147467259\r\n"
            "REQUEST_ERROR_MSG|1|1|Unexpected EOF from the server\r\n"
            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemQuery\r\n");
  EXPECT_THAT(LogFromDispatch(),
              ElementsAre("WriteOutputFile() called.", "DisConnectFromZEMServer() called."));
  EXPECT_THAT(RpcNames(), ElementsAre("_ZEMAutoConnect", "_ZEMProblemList"));
}

}  // namespace
}  // namespace kestrel::testing
