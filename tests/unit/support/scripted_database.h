#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/db_error.h"

namespace kestrel::testing {

// A scripted result set: column names and rows, handed over one at a time;
// when `failure_after_rows` is set, the read past the last row fails with it,
// as an error the server sends after the rows does.
struct ScriptedRows {
  std::vector<std::string> columns;
  std::vector<std::vector<db::DbValue>> rows;
  std::vector<db::DbError> failure_after_rows;
};

// A scripted service desk: per procedure, the answers of its calls in order
// (the last one repeats); a procedure without a script answers with nothing.
// Records every connection opened and every call with its parameters.
class ScriptedDatabase {
 public:
  struct Answer {
    std::map<std::string, db::DbValue> outputs;  // by output name: "out1", ...
    std::vector<ScriptedRows> result_sets;
    std::vector<db::DbError> failure;  // non-empty: the call fails with these
  };
  struct Call {
    std::string procedure;
    std::vector<db::Parameter> parameters;
  };

  std::map<std::string, std::vector<Answer>> script;
  std::vector<db::DbError> open_failure;
  std::vector<db::ConnectionString> opened;
  std::vector<Call> calls;

  void AddAnswer(const std::string& procedure, Answer answer) {
    script[procedure].push_back(std::move(answer));
  }

  // The opener to hand to a connection.
  db::BackendOpener Opener();

  std::vector<Call> CallsOf(const std::string& procedure) const;

 private:
  std::map<std::string, size_t> next_answer_;
  friend class ScriptedBackend;
};

// A failure record as a server error would give it.
db::DbError ServerError(int32_t native, const std::string& message,
                        const std::string& sql_state = "42000");

// A result set from column names and rows.
ScriptedRows Rows(std::vector<std::string> columns, std::vector<std::vector<db::DbValue>> rows);

}  // namespace kestrel::testing
