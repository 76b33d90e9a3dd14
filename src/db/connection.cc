/*
 * Guards the one back end session: failures become recorded errors plus a RunError, and a new call
 * starts only once the earlier one has let go of the back end.
 */
#include "db/connection.h"

#include "db/db_error.h"
#include "db/execution.h"
#include "platform/run_error.h"

namespace kestrel::db {

Connection::~Connection() {
  if (open_) open_->Abandon();
}

void Connection::Record(std::vector<DbError> records) {
  if (records.empty()) {
    // Fail reads the first record right after this, so the collection must not be left empty.
    records.push_back(DbError{kHresultFail, "Unspecified error", "", "HY000", 0});
  }
  errors_ = std::move(records);
}

void Connection::Fail(std::vector<DbError> records) {
  Record(std::move(records));
  throw RunError(errors_.front().number, errors_.front().description);
}

void Connection::Open(const ConnectionString& connection_string) {
  try {
    backend_ = opener_(connection_string);
  } catch (const DatabaseFailure& failure) {
    Fail(failure.records());
  }
}

std::shared_ptr<Execution> Connection::Execute(const std::string& procedure,
                                               std::vector<Parameter> parameters) {
  if (!backend_) {
    // Raised by the connection object itself: the collection stays as it was.
    ThrowObjectClosed();
  }
  try {
    CheckCallerParameters(parameters);
  } catch (const DatabaseFailure& failure) {
    Fail(failure.records());
  }
  // Comes after the parameter check, so a refused call leaves the earlier results streaming. If
  // this read fails it throws, and the new call never starts.
  if (open_) open_->ReadRest();
  return std::make_shared<Execution>(*this, *backend_, procedure, std::move(parameters));
}

}  // namespace kestrel::db
