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

const ResultSet& RecordSet::Current() const {
  if (!IsOpen()) ThrowClosed();
  return sets_[current_];
}

bool RecordSet::Eof() const { return row_ >= Current().rows.size(); }

int RecordSet::FieldCount() const { return static_cast<int>(Current().column_names.size()); }

const DbValue& RecordSet::Field(int16_t index) const {
  const ResultSet& set = Current();
  if (index < 0 || static_cast<size_t>(index) >= set.column_names.size()) ThrowItemNotFound();
  if (row_ >= set.rows.size()) ThrowNoCurrentRecord();
  const auto& row = set.rows[row_];
  if (static_cast<size_t>(index) >= row.size()) ThrowItemNotFound();
  return row[static_cast<size_t>(index)];
}

const std::string& RecordSet::FieldName(int index) const {
  const ResultSet& set = Current();
  if (index < 0 || static_cast<size_t>(index) >= set.column_names.size()) ThrowItemNotFound();
  return set.column_names[static_cast<size_t>(index)];
}

void RecordSet::MoveNext() {
  if (Eof()) ThrowNoCurrentRecord();
  // Read forward only: a row left behind is never read again, so its memory
  // goes back for the answer being built from the rows.
  std::vector<DbValue>().swap(sets_[current_].rows[row_]);
  ++row_;
}

void RecordSet::NextRecordSet() {
  if (!IsOpen()) ThrowClosed();
  ++current_;
  row_ = 0;
}

}  // namespace kestrel::db
