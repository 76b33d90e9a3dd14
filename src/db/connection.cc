#include "db/connection.h"

#include "platform/run_error.h"

namespace kestrel::db {

// Reads a back end's row stream and reports its failures as the connection's
// own, like a failing call.
class Connection::FailureReportingStream : public RowStream {
 public:
  FailureReportingStream(Connection& connection, std::unique_ptr<RowStream> rows)
      : connection_(connection), rows_(std::move(rows)) {}

  bool Next(std::vector<DbValue>& row) override {
    try {
      return rows_->Next(row);
    } catch (const DatabaseFailure& failure) {
      connection_.Fail(failure.records());
    }
  }

 private:
  Connection& connection_;
  std::unique_ptr<RowStream> rows_;
};

void Connection::Fail(std::vector<DbError> records) {
  if (records.empty()) {
    records.push_back(DbError{kHresultFail, "Unspecified error", "", "HY000", 0});
  }
  errors_ = std::move(records);
  throw RunError(errors_.front().number, errors_.front().description);
}

void Connection::Open(const ConnectionString& connection_string) {
  try {
    backend_ = opener_(connection_string);
  } catch (const DatabaseFailure& failure) {
    Fail(failure.records());
  }
}

std::vector<ResultSet> Connection::Execute(const std::string& procedure,
                                           std::vector<Parameter>& parameters) {
  if (!backend_) {
    // Raised by the connection object itself: the collection stays as it was.
    throw RunError(kHresultClosedConnection,
                   "Operation is not allowed when the object is closed.");
  }
  std::vector<ResultSet> sets;
  try {
    sets = backend_->Execute(procedure, parameters);
  } catch (const DatabaseFailure& failure) {
    Fail(failure.records());
  }
  for (ResultSet& set : sets) {
    if (set.stream) {
      set.stream = std::make_unique<FailureReportingStream>(*this, std::move(set.stream));
    }
  }
  return sets;
}

}  // namespace kestrel::db
