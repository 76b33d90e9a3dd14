#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/parameter.h"

namespace kestrel::db {

class Connection;

// One execution of a stored procedure on the run's connection, shared by the
// call (for its outputs) and its record set (for its rows).
//
// The rows of the result set being read come from the back end as they are
// read. Output values arrive only after the last result set, so asking for
// them reads everything left into memory first, where the record set still
// finds its rows; so does another call on the same connection. When the last
// holder lets go, whatever is left is read and dropped.
//
// Every failure replaces the connection's error collection and throws
// RunError (see Connection). After a failure the execution reads nothing
// more: its record set reads as ended and its outputs stay as they were.
//
// Lifetime: the connection must outlive the execution, or end it first
// (Abandon).
class Execution {
 public:
  // Runs the procedure on `backend` and moves to its first result set.
  // Throws RunError.
  Execution(Connection& connection, Backend& backend, const std::string& procedure,
            std::vector<Parameter> parameters);
  ~Execution();
  Execution(const Execution&) = delete;
  Execution& operator=(const Execution&) = delete;

  // The result set being read, if any, and its current row, if any.
  bool HasResultSet() const { return current_.has_value(); }
  const std::vector<std::string>& ColumnNames() const { return current_->column_names; }
  bool HasRow() const { return has_row_; }
  const std::vector<DbValue>& Row() const { return row_; }

  // Makes the next row of the current result set the current row, if any.
  void MoveNext();
  // Moves to the next result set; past the last there is none.
  void NextResultSet();

  // The parameters with every output's value stored; reads what is left of
  // the results first.
  const std::vector<Parameter>& FinishedParameters();

  // Reads everything left from the back end into memory, so that another
  // call can run on the connection. Throws RunError.
  void ReadRest();

  // Lets go of the back end's results without reading them.
  void Abandon();

 private:
  // Pulls the next result set from the back end, or the read-ahead.
  void TakeNextResultSet();
  // Releases the back end's results once nothing is left to read.
  void ReleaseResults();
  [[noreturn]] void Fail(const class DatabaseFailure& failure);

  Connection* connection_;
  std::vector<Parameter> parameters_;
  // Declared before the result sets whose rows it may hold: destroyed after them.
  std::unique_ptr<Results> results_;  // null once everything is read
  std::optional<ResultSet> current_;
  std::deque<ResultSet> read_ahead_;
  std::vector<DbValue> row_;
  bool has_row_ = false;
};

}  // namespace kestrel::db
