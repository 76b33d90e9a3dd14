#include "db/execution.h"

#include "db/connection.h"
#include "db/db_error.h"

namespace kestrel::db {

namespace {

// Reads the rest of `set`'s rows into memory.
void Buffer(ResultSet& set) {
  std::vector<std::vector<DbValue>> rows;
  std::vector<DbValue> row;
  while (set.rows->Next(row)) rows.push_back(std::move(row));
  set.rows = std::make_unique<BufferedRows>(std::move(rows));
}

}  // namespace

Execution::Execution(Connection& connection, Backend& backend, const std::string& procedure,
                     std::vector<Parameter> parameters)
    : connection_(&connection), parameters_(std::move(parameters)) {
  try {
    results_ = backend.Execute(procedure, parameters_);
  } catch (const DatabaseFailure& failure) {
    connection.Fail(failure.records());
  }
  connection.open_ = this;
  try {
    TakeNextResultSet();
  } catch (...) {
    Abandon();  // the destructor does not run for a constructor that throws
    throw;
  }
}

Execution::~Execution() {
  if (results_) {
    // The call is over: read what is left so the connection is free again.
    // Nobody is left to report a failure to but the error collection.
    current_.reset();
    try {
      while (results_->NextResultSet()) {
      }
    } catch (const DatabaseFailure& failure) {
      connection_->Record(failure.records());
    }
  }
  Abandon();
}

void Execution::MoveNext() {
  has_row_ = false;
  if (!current_) return;
  try {
    has_row_ = current_->rows->Next(row_);
  } catch (const DatabaseFailure& failure) {
    Fail(failure);
  }
}

void Execution::NextResultSet() {
  has_row_ = false;
  current_.reset();
  TakeNextResultSet();
}

void Execution::TakeNextResultSet() {
  if (!read_ahead_.empty()) {
    current_ = std::move(read_ahead_.front());
    read_ahead_.pop_front();
  } else if (results_) {
    try {
      current_ = results_->NextResultSet();
    } catch (const DatabaseFailure& failure) {
      Fail(failure);
    }
    if (!current_) ReleaseResults();
  }
  MoveNext();
}

const std::vector<Parameter>& Execution::FinishedParameters() {
  ReadRest();
  return parameters_;
}

void Execution::ReadRest() {
  if (!results_) return;
  try {
    if (current_) Buffer(*current_);
    while (std::optional<ResultSet> set = results_->NextResultSet()) {
      Buffer(*set);
      read_ahead_.push_back(std::move(*set));
    }
  } catch (const DatabaseFailure& failure) {
    Fail(failure);
  }
  ReleaseResults();
}

void Execution::ReleaseResults() {
  if (!results_) return;  // the connection may be gone by now
  results_.reset();
  if (connection_->open_ == this) connection_->open_ = nullptr;
}

void Execution::Abandon() {
  has_row_ = false;
  current_.reset();  // its rows may come from the results: let go of them first
  read_ahead_.clear();
  ReleaseResults();
}

void Execution::Fail(const DatabaseFailure& failure) {
  Abandon();
  connection_->Fail(failure.records());
}

}  // namespace kestrel::db
