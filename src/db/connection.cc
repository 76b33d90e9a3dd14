#include "db/connection.h"

#include "platform/run_error.h"

namespace kestrel::db {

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
  try {
    return backend_->Execute(procedure, parameters);
  } catch (const DatabaseFailure& failure) {
    Fail(failure.records());
  }
}

}  // namespace kestrel::db
