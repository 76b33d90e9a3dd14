#include "db/record_set.h"

#include "db/db_error.h"
#include "platform/run_error.h"

namespace kestrel::db {

namespace {

[[noreturn]] void ThrowClosed() {
  throw RunError(kHresultClosedConnection, "Operation is not allowed when the object is closed.");
}

[[noreturn]] void ThrowItemNotFound() {
  throw RunError(kHresultItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
}

[[noreturn]] void ThrowNoCurrentRecord() {
  throw RunError(-2146825267,  // adErrNoCurrentRecord
                 "Either BOF or EOF is True, or the current record has been deleted. Requested "
                 "operation requires a current record.");
}

}  // namespace

RecordSet::RecordSet(std::vector<ResultSet> result_sets) : sets_(std::move(result_sets)) {
  if (IsOpen()) ReadRow();
}

const ResultSet& RecordSet::Current() const {
  if (!IsOpen()) ThrowClosed();
  return sets_[current_];
}

void RecordSet::ReadRow() {
  ResultSet& set = sets_[current_];
  has_row_ = false;
  if (next_buffered_ < set.rows.size()) {
    // Moved out: a row left behind is never read again.
    row_ = std::move(set.rows[next_buffered_++]);
    has_row_ = true;
  } else if (set.stream) {
    has_row_ = set.stream->Next(row_);
    if (!has_row_) set.stream.reset();  // done: the back end lets go of it
  }
}

bool RecordSet::Eof() const {
  if (!IsOpen()) ThrowClosed();
  return !has_row_;
}

int RecordSet::FieldCount() const { return static_cast<int>(Current().column_names.size()); }

const DbValue& RecordSet::Field(int16_t index) const {
  const ResultSet& set = Current();
  if (index < 0 || static_cast<size_t>(index) >= set.column_names.size()) ThrowItemNotFound();
  if (!has_row_) ThrowNoCurrentRecord();
  if (static_cast<size_t>(index) >= row_.size()) ThrowItemNotFound();
  return row_[static_cast<size_t>(index)];
}

const std::string& RecordSet::FieldName(int index) const {
  const ResultSet& set = Current();
  if (index < 0 || static_cast<size_t>(index) >= set.column_names.size()) ThrowItemNotFound();
  return set.column_names[static_cast<size_t>(index)];
}

void RecordSet::MoveNext() {
  if (Eof()) ThrowNoCurrentRecord();
  ReadRow();
}

void RecordSet::NextRecordSet() {
  if (!IsOpen()) ThrowClosed();
  sets_[current_] = ResultSet{};  // its rows and stream are let go
  ++current_;
  next_buffered_ = 0;
  has_row_ = false;
  if (IsOpen()) ReadRow();
}

}  // namespace kestrel::db
