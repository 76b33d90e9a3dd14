/*
 * Serves a prepared statement as a ResultSet whose rows are fetched on demand. StreamResultSet
 * takes the column names, then gives the statement to a StatementRows, which owns it and steps it
 * once per Next. A desk failure while stepping is rethrown through ThrowDeskFailure.
 */
#include "db/sandbox/statement_rows.h"

#include <algorithm>

#include "db/sandbox/desk_clock.h"
#include "db/sandbox/sql_server_errors.h"

namespace kestrel::db::sandbox {

namespace {

class StatementRows : public RowStream {
 public:
  StatementRows(std::unique_ptr<Statement> statement, std::vector<int> date_columns)
      : statement_(std::move(statement)),
        columns_(statement_->ColumnCount()),
        date_columns_(std::move(date_columns)) {}

  bool Next(std::vector<DbValue>& row) override {
    if (done_) return false;  // stepping a finished statement would run it again
    try {
      done_ = !statement_->Step();
      if (done_) return false;
    } catch (const DeskFileError& failure) {
      ThrowDeskFailure(failure);
    }
    // A caller that passes the same row again lets ReadValue reuse the text storage of its cells.
    row.resize(static_cast<size_t>(columns_));
    for (int i = 0; i < columns_; ++i) {
      DbValue& value = row[static_cast<size_t>(i)];
      // Null is left to ReadValue so that it stays Null. Text that is no desk date also falls
      // through and comes back unchanged.
      if (IsDateColumn(i) && !statement_->IsNull(i)) {
        if (auto date = ParseDeskDate(statement_->TextView(i))) {
          value = *date;
          continue;
        }
      }
      statement_->ReadValue(i, value);
    }
    return true;
  }

 private:
  bool IsDateColumn(int i) const {
    return std::find(date_columns_.begin(), date_columns_.end(), i) != date_columns_.end();
  }

  std::unique_ptr<Statement> statement_;
  int columns_;
  std::vector<int> date_columns_;
  bool done_ = false;
};

}  // namespace

ResultSet StreamResultSet(std::unique_ptr<Statement> statement, std::vector<int> date_columns) {
  ResultSet set;
  // Has to come before the move below, which leaves `statement` null.
  set.column_names = ColumnNames(*statement);
  set.rows = std::make_unique<StatementRows>(std::move(statement), std::move(date_columns));
  return set;
}

}  // namespace kestrel::db::sandbox
