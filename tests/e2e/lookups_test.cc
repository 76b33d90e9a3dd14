// The lookup requests answered by the executable from the seeded sandbox desk:
// each request kind with its found and its missing answer, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

// One row of the table that Cases() builds and the test below runs. The rows are brace-initialised
// by position, so a field added or moved here shifts the meaning of every row.
struct LookupCase {
  // Shown through SCOPED_TRACE when a check fails, so it should tell this row from its neighbours.
  std::string title;
  std::vector<std::string> request;
  // Lines without their line ends; CrLfText() joins them before the comparison. The whole response
  // is compared, so a missing, extra or reordered line fails the row.
  std::vector<std::string> response;
  // Must equal one whole log message, while other messages may surround it. For the enumeration
  // request with object id "abc" it names the second routine, which proves that this one ran
  // although the first had already failed.
  std::string log_line;  // the handler's entry line
};

// The answer when the object is found but the value asked for is null. It differs from the answer
// for an unknown object, which has code -30000 and no source line. The routine is appended with no
// separator: "RequestProblemObjectPath" gives "KestrelbatchRequestProblemObjectPath" in the last
// line.
std::vector<std::string> NullAnswer(const std::string& routine) {
  return {"REQUEST_RETURN_CODE|1|1|94", "REQUEST_ERROR_MSG|1|1|Invalid use of Null",
          "REQUEST_ERROR_SOURCE|1|1|Kestrelbatch" + routine};
}

// The rows rest on the seeded desk: object 1 of class 0001 has a customer, a path and a SYSTEM
// item, object 5 of that class does not exist, and object 99 of class 0009 exists with those
// values null. So one request kind can end in three ways: code 0 with values, -30000 for nothing
// found, or 94 for a null. A change to the seed data must be matched here.
std::vector<LookupCase> Cases() {
  return {
      {"enumerations, then the not-supported problem codes",
       EnumRequest(),
       {"REQUEST_RETURN_CODE|1|1|0",
        "REQUEST_ERROR_MSG|1|1|ZEMGetEnumerations completed without error.",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,HW01", "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,HW02",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,SW01", "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,SW02",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,DB01", "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NW01",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_TYPE,INCIDENT",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_TYPE,PROBLEM",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_TYPE,REQUEST", "REQUEST_ENUM_VALUE|1|1|SEVERITY,1",
        "REQUEST_ENUM_VALUE|1|1|SEVERITY,2", "REQUEST_ENUM_VALUE|1|1|SEVERITY,3",
        "REQUEST_ENUM_VALUE|1|1|SEVERITY,4", "REQUEST_ENUM_VALUE|1|1|SEVERITY,5",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET01", "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET02",
        "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,SEC01"},
       "RequestProblemEnum() called."},
      // Both routines of an enumeration request run, the second after the first failed.
      {"enumerations for an object id that is no number",
       ProblemRequest("REQUEST_ENUM", "0001", "abc"),
       {"REQUEST_RETURN_CODE|1|1|13", "REQUEST_ERROR_MSG|1|1|Type mismatch",
        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemEnum", "REQUEST_RETURN_CODE|1|1|13",
        "REQUEST_ERROR_MSG|1|1|Type mismatch",
        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchAddZEMNotSupported"},
       "AddZEMNotSupported() called."},

      {"customer id",
       ProblemRequest("REQUEST_CUSTOMER_ID", "0001", "1"),
       {"REQUEST_RETURN_CODE|1|1|0",
        "REQUEST_ERROR_MSG|1|1|_GetCustomerID completed without error.",
        "ZEM_CUSTOMER_ID|1|1|CUST-1001"},
       "RequestProblemCustomerID() called."},
      {"customer id of an unknown object",
       ProblemRequest("REQUEST_CUSTOMER_ID", "0001", "5"),
       {"REQUEST_RETURN_CODE|1|1|-30000", "REQUEST_ERROR_MSG|1|1|_GetCustomerID failed."},
       "RequestProblemCustomerID() called."},
      {"customer id of an object without customer",
       ProblemRequest("REQUEST_CUSTOMER_ID", "0009", "99"), NullAnswer("RequestProblemCustomerID"),
       "RequestProblemCustomerID() called."},

      {"system configuration",
       ProblemRequest("REQUEST_SYSTEM_CONFIGURATION", "0001", "1",
                      {"REQUEST_CONFIG_GROUPNAME|1|1|ZEM"}),
       {"REQUEST_RETURN_CODE|1|1|0",
        "REQUEST_ERROR_MSG|1|1|_GetSystemConfiguration completed without error.",
        "ZEM_SERVER|1|1|zem-app-01.example.net", "ZEM_PORT|1|1|7400", "ZEM_TIMEOUT|1|1|30"},
       "RequestProblemSystemConfiguration() called."},
      {"system configuration, group name in other letter case",
       ProblemRequest("REQUEST_SYSTEM_CONFIGURATION", "0001", "1",
                      {"REQUEST_CONFIG_GROUPNAME|1|1|escalation"}),
       {"REQUEST_RETURN_CODE|1|1|0",
        "REQUEST_ERROR_MSG|1|1|_GetSystemConfiguration completed without error.",
        "LEVEL1_MINUTES|1|1|30", "LEVEL2_MINUTES|1|1|120"},
       "RequestProblemSystemConfiguration() called."},
      {"system configuration of an unknown group",
       ProblemRequest("REQUEST_SYSTEM_CONFIGURATION", "0001", "1",
                      {"REQUEST_CONFIG_GROUPNAME|1|1|NO SUCH"}),
       {"REQUEST_RETURN_CODE|1|1|-30000",
        "REQUEST_ERROR_MSG|1|1|_GetSystemConfiguration did NOT return any values for GroupName = "
        "NO SUCH."},
       "RequestProblemSystemConfiguration() called."},

      {"object path",
       ProblemRequest("REQUEST_OBJECT_PATH", "0001", "1"),
       {"REQUEST_RETURN_CODE|1|1|0",
        "REQUEST_ERROR_MSG|1|1|_GetObjectPath completed without error.",
        "OBJECT_PATH|1|1|/Harbourview/Production/Web/web-01"},
       "RequestProblemObjectPath() called."},
      {"object path of an unknown object",
       ProblemRequest("REQUEST_OBJECT_PATH", "0001", "5"),
       {"REQUEST_RETURN_CODE|1|1|-30000", "REQUEST_ERROR_MSG|1|1|_GetObjectPath failed."},
       "RequestProblemObjectPath() called."},
      {"object path of an object without path", ProblemRequest("REQUEST_OBJECT_PATH", "0009", "99"),
       NullAnswer("RequestProblemObjectPath"), "RequestProblemObjectPath() called."},

      {"SCIM item",
       ProblemRequest("REQUEST_ZEM_SCIM", "0001", "1", {"REQUEST_SCIM_ITEM|1|1|SYSTEM"}),
       {"REQUEST_RETURN_CODE|1|1|0", "REQUEST_ERROR_MSG|1|1|_GetZEMSCIM completed without error.",
        "OBJECT_PATH|1|1|WEBSHOP"},
       "RequestProblemZEMSCIM() called."},
      {"SCIM item unknown to the object",
       ProblemRequest("REQUEST_ZEM_SCIM", "0001", "1", {"REQUEST_SCIM_ITEM|1|1|NOSUCHITEM"}),
       {"REQUEST_RETURN_CODE|1|1|-30000", "REQUEST_ERROR_MSG|1|1|_GetZEMSCIM failed."},
       "RequestProblemZEMSCIM() called."},
      {"SCIM item of an unknown object",
       ProblemRequest("REQUEST_ZEM_SCIM", "0001", "5", {"REQUEST_SCIM_ITEM|1|1|SYSTEM"}),
       {"REQUEST_RETURN_CODE|1|1|-30000", "REQUEST_ERROR_MSG|1|1|_GetZEMSCIM failed."},
       "RequestProblemZEMSCIM() called."},
      {"SCIM item without value",
       ProblemRequest("REQUEST_ZEM_SCIM", "0009", "99", {"REQUEST_SCIM_ITEM|1|1|SYSTEM"}),
       NullAnswer("RequestProblemZEMSCIM"), "RequestProblemZEMSCIM() called."},
  };
}

using LookupOnSandboxTest = SandboxInstallTest;

// All rows run against one installation and one desk, so a lookup that changed the desk could
// disturb the rows after it. The session check comes after the loop and so covers every run at
// once.
TEST_F(LookupOnSandboxTest, EachKindAnswersFromTheSeededDesk) {
  int run = 0;
  // The vector returned by Cases() lives until the loop ends, so the reference stays valid. The
  // checks in the body are EXPECTs, so a failing row does not stop the later ones.
  for (const LookupCase& c : Cases()) {
    SCOPED_TRACE(c.title);
    // Counts from 1, giving lookup1, lookup2 and so on, so no row can read a response left by an
    // earlier one.
    const std::string name = "lookup" + std::to_string(++run);
    // Runs append to the log, and neighbouring rows often expect the same line: without the
    // removal, the entry line of the found customer id would also satisfy the unknown one. Before
    // the first row there may be no log yet, so the result is ignored.
    std::remove(install.LogPath().c_str());  // this run's log lines only
    EXPECT_EQ(Answer(name, c.request), CrLfText(c.response));
    // Read after Answer() has run the request, since the log was removed just before it.
    EXPECT_THAT(install.LogMessages(), ::testing::Contains(c.log_line));
  }
  // No lookup needs an application-server session.
  EXPECT_TRUE(ListDesk("sessions", install.DeskPath()).empty());
}

}  // namespace
}  // namespace kestrel::e2e
