#pragma once

// Small helpers shared by the request-handler tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "platform/run_error.h"
#include "support/scripted_database.h"
#include "support/test_run.h"

namespace kestrel::testing {

// A response line as AppendToOutputData writes it.
inline std::string Line(const std::string& name, const std::string& value) {
  return name + "|1|1|" + value;
}

// The three lines of AppendErrorToOutputData for `routine` (the program is
// "Kestrelbatch", so the source is the two names run together).
inline std::vector<std::string> ErrorLines(int32_t number, const std::string& description,
                                           const std::string& routine) {
  return {Line("REQUEST_RETURN_CODE", std::to_string(number)),
          Line("REQUEST_ERROR_MSG", description),
          Line("REQUEST_ERROR_SOURCE", "Kestrelbatch" + routine)};
}

inline std::vector<std::string> Concat(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two provider records of one failure, and their log lines in the ADO error report.
inline const db::DbError kDeadlock{-2147467259, "Transaction was deadlocked",
                                   "Microsoft OLE DB Provider for SQL Server", "40001", 1205};
inline const db::DbError kRaised{-2147217900, "Ticket text rejected", "[FreeTDS][SQL Server]",
                                 "42000", 50000};
inline const std::string kDeadlockLog =
    "ADO Error #-2147467259|Transaction was deadlocked|(Source: Microsoft OLE DB Provider for SQL "
    "Server)|(SQL State: 40001)|(NativeError: 1205)";
inline const std::string kRaisedLog =
    "ADO Error #-2147217900|Ticket text rejected|(Source: [FreeTDS][SQL Server])|(SQL State: "
    "42000)|(NativeError: 50000)";

inline ScriptedDatabase::Answer Failure(std::vector<db::DbError> records) {
  ScriptedDatabase::Answer answer;
  answer.failure = std::move(records);
  return answer;
}

inline ScriptedDatabase::Answer Outputs(std::map<std::string, db::DbValue> outputs) {
  ScriptedDatabase::Answer answer;
  answer.outputs = std::move(outputs);
  return answer;
}

inline ScriptedDatabase::Answer ResultSets(std::vector<ScriptedRows> sets,
                                           std::map<std::string, db::DbValue> outputs = {}) {
  ScriptedDatabase::Answer answer;
  answer.result_sets = std::move(sets);
  answer.outputs = std::move(outputs);
  return answer;
}

// The application server's answer to a log-in: the handle and the connect error code.
inline ScriptedDatabase::Answer Session(int64_t handle, int64_t connect_error = 0) {
  return Outputs({{"out1", handle}, {"out2", connect_error}});
}

// Leaves `records` in the connection's error collection, as an earlier failed
// database operation of the run does (a successful call does not clear it).
inline void FailEarlierCall(TestRun& run, std::vector<db::DbError> records) {
  run.database.AddAnswer("_EarlierProcedure", Failure(std::move(records)));
  std::vector<db::Parameter> none;
  try {
    run.state.DbConnection->Execute("_EarlierProcedure", none);
  } catch (const RunError&) {
  }
}

}  // namespace kestrel::testing
