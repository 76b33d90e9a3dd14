#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/db_error.h"

namespace kestrel::db {

class Execution;

// The run's one database connection. Created unopened; opened once. Every
// failure of Open or Execute replaces the error collection with all records of
// that failure and throws RunError carrying the first record's number and
// description; so does a failure while the results of a call are read.
// Successful calls leave the collection as it was.
class Connection {
 public:
  explicit Connection(BackendOpener opener) : opener_(std::move(opener)) {}
  // Ends a call whose results are still being read before the back end goes.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Open(const ConnectionString& connection_string);
  bool IsOpen() const { return backend_ != nullptr; }

  // Checks the inputs on the caller's side (CheckCallerParameters), then runs
  // the procedure and returns its execution, at its first result set (see
  // Execution). The results of an earlier call that are still being
  // read are read into memory first, so that its record set stays readable.
  std::shared_ptr<Execution> Execute(const std::string& procedure,
                                     std::vector<Parameter> parameters);

  // The error collection: the diagnostic records of the latest failure.
  const std::vector<DbError>& Errors() const { return errors_; }

 private:
  friend class Execution;
  // Replaces the error collection with the records of a failure.
  void Record(std::vector<DbError> records);
  // Records the failure and throws RunError with its first record.
  [[noreturn]] void Fail(std::vector<DbError> records);

  BackendOpener opener_;
  std::unique_ptr<Backend> backend_;
  std::vector<DbError> errors_;
  Execution* open_ = nullptr;  // the call whose results the back end still holds
};

}  // namespace kestrel::db
