/*
 * Plays a database server from a script. The opener records the connection string and makes a
 * backend, which records each call, picks the procedure's next answer, and then either throws the
 * scripted failure or fills the output parameters and hands over result sets. Backends share the
 * ScriptedDatabase they came from, so calls and the position in the script carry on across
 * connections.
 */
#include "support/scripted_database.h"

namespace kestrel::testing {

namespace {

class ScriptedRowStream : public db::RowStream {
 public:
  explicit ScriptedRowStream(const ScriptedRows& script) : script_(script) {}

  bool Next(std::vector<db::DbValue>& row) override {
    if (next_ < script_.rows.size()) {
      row = script_.rows[next_++];
      return true;
    }
    // Comes only after the last row was delivered, so a reader sees all the rows before the error.
    if (!script_.failure_after_rows.empty()) throw db::DatabaseFailure(script_.failure_after_rows);
    return false;
  }

 private:
  ScriptedRows script_;
  size_t next_ = 0;
};

}  // namespace

class ScriptedBackend : public db::Backend {
 public:
  explicit ScriptedBackend(ScriptedDatabase& database) : database_(database) {}

  std::unique_ptr<db::Results> Execute(const std::string& procedure,
                                       std::vector<db::Parameter>& parameters) override {
    // Recorded first, so failing and unscripted calls are listed too, and the copy shows the
    // parameters as passed, before outputs are filled in.
    database_.calls.push_back({procedure, parameters});
    const auto it = database_.script.find(procedure);
    if (it == database_.script.end() || it->second.empty()) return db::CompleteResults({});
    size_t& next = database_.next_answer_[procedure];
    // The index stops at the last answer: with two answers scripted, three calls get answers 0, 1
    // and 1.
    const ScriptedDatabase::Answer& answer = it->second[std::min(next, it->second.size() - 1)];
    ++next;
    if (!answer.failure.empty()) throw db::DatabaseFailure(answer.failure);
    for (db::Parameter& p : parameters) {
      // An input parameter is left alone even if the script names it; an output that the script
      // does not name keeps the value it came with.
      if (p.direction != db::Direction::kOutput) continue;
      const auto out = answer.outputs.find(p.name);
      if (out != answer.outputs.end()) p.value = out->second;
    }
    std::vector<db::ResultSet> sets;
    for (const ScriptedRows& set : answer.result_sets) {
      // The stream keeps its own copy of the rows, so each call that gets this answer reads them
      // from the start.
      sets.push_back(db::ResultSet{set.columns, std::make_unique<ScriptedRowStream>(set)});
    }
    return db::CompleteResults(std::move(sets));
  }

 private:
  ScriptedDatabase& database_;
};

// The opener captures this object, which must therefore outlive the opener and the backends it
// makes. Failed opens are recorded as well.
db::BackendOpener ScriptedDatabase::Opener() {
  return [this](const db::ConnectionString& cs) -> std::unique_ptr<db::Backend> {
    opened.push_back(cs);
    if (!open_failure.empty()) throw db::DatabaseFailure(open_failure);
    return std::make_unique<ScriptedBackend>(*this);
  };
}

std::vector<ScriptedDatabase::Call> ScriptedDatabase::CallsOf(const std::string& procedure) const {
  std::vector<Call> result;
  for (const Call& c : calls) {
    if (c.procedure == procedure) result.push_back(c);
  }
  return result;
}

db::DbError ServerError(int32_t native, const std::string& message, const std::string& sql_state) {
  return db::DbError{db::HresultFor(sql_state, native, true), message, "[FreeTDS][SQL Server]",
                     sql_state, native};
}

ScriptedRows Rows(std::vector<std::string> columns, std::vector<std::vector<db::DbValue>> rows) {
  return ScriptedRows{std::move(columns), std::move(rows), {}};
}

}  // namespace kestrel::testing
