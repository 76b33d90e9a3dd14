#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/db_error.h"

namespace kestrel::db {

// The run's one database connection. Created unopened; opened once. Every
// failure of Open or Execute replaces the error collection with all records of
// that failure and throws RunError carrying the first record's number and
// description; so does a failure while a streamed result set is read.
// Successful calls leave the collection as it was.
class Connection {
 public:
  explicit Connection(BackendOpener opener) : opener_(std::move(opener)) {}

  void Open(const ConnectionString& connection_string);
  bool IsOpen() const { return backend_ != nullptr; }

  std::vector<ResultSet> Execute(const std::string& procedure, std::vector<Parameter>& parameters);

  // The error collection: the diagnostic records of the latest failure.
  const std::vector<DbError>& Errors() const { return errors_; }

 private:
  [[noreturn]] void Fail(std::vector<DbError> records);
  class FailureReportingStream;

  BackendOpener opener_;
  std::unique_ptr<Backend> backend_;
  std::vector<DbError> errors_;
};

}  // namespace kestrel::db
