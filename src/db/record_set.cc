/*
 * Gives checked, forward-only access to a shared Execution. Nothing is cached here: each read goes
 * through Open(), which asks the execution anew whether it is at a result set, so the record set
 * counts as closed as soon as the execution has none.
 */
#include "db/record_set.h"

#include "db/db_error.h"
#include "db/execution.h"
#include "platform/run_error.h"

namespace kestrel::db {

namespace {

[[noreturn]] void ThrowNoCurrentRecord() {
  throw RunError(-2146825267,  // adErrNoCurrentRecord
                 "Either BOF or EOF is True, or the current record has been deleted. Requested "
                 "operation requires a current record.");
}

}  // namespace

RecordSet::RecordSet(std::shared_ptr<Execution> execution) : execution_(std::move(execution)) {}

// A default-constructed record set has no execution, so the pointer is tested first.
bool RecordSet::IsOpen() const { return execution_ && execution_->HasResultSet(); }

Execution& RecordSet::Open() const {
  if (!IsOpen()) ThrowObjectClosed();
  return *execution_;
}

bool RecordSet::Eof() const { return !Open().HasRow(); }

int RecordSet::FieldCount() const { return static_cast<int>(Open().ColumnNames().size()); }

const DbValue& RecordSet::Field(int16_t index) const {
  const Execution& execution = Open();
  if (index < 0 || static_cast<size_t>(index) >= execution.ColumnNames().size()) {
    ThrowItemNotFound();
  }
  // Tested after the index, so a bad index past the last row is told as an unknown item, not as a
  // missing record.
  if (!execution.HasRow()) ThrowNoCurrentRecord();
  // The row's length is a separate value from the number of column names, so the subscript below
  // gets its own guard.
  if (static_cast<size_t>(index) >= execution.Row().size()) ThrowItemNotFound();
  return execution.Row()[static_cast<size_t>(index)];
}

const std::string& RecordSet::FieldName(int index) const {
  const Execution& execution = Open();
  if (index < 0 || static_cast<size_t>(index) >= execution.ColumnNames().size()) {
    ThrowItemNotFound();
  }
  return execution.ColumnNames()[static_cast<size_t>(index)];
}

void RecordSet::MoveNext() {
  // Eof() throws on a closed record set, so execution_ is not null on the next line.
  if (Eof()) ThrowNoCurrentRecord();
  execution_->MoveNext();
}

void RecordSet::NextRecordSet() { Open().NextResultSet(); }

}  // namespace kestrel::db
