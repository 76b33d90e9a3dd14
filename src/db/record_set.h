#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/backend.h"

namespace kestrel::db {

// The result sets of one execution, read forward. A record set with no result
// set behind it is closed: every read of it throws, as a closed record set does.
// Only the current row is held by the record set itself: rows already passed
// are released, and a streamed result set reads each row as it is reached.
class RecordSet {
 public:
  RecordSet() = default;
  explicit RecordSet(std::vector<ResultSet> result_sets);

  bool IsOpen() const { return current_ < sets_.size(); }

  // True when no current row is left. Throws RunError on a closed record set.
  bool Eof() const;
  // The number of columns of the current result set.
  int FieldCount() const;
  // The value of column `index` (0-based) of the current row.
  const DbValue& Field(int16_t index) const;
  // The name of column `index` (0-based).
  const std::string& FieldName(int index) const;
  void MoveNext();
  // Moves to the next result set; past the last one the record set is closed.
  void NextRecordSet();

 private:
  const ResultSet& Current() const;
  // Makes the next row of the current result set the current row, if any.
  void ReadRow();

  std::vector<ResultSet> sets_;
  size_t current_ = 0;
  size_t next_buffered_ = 0;  // of the current set's buffered rows
  std::vector<DbValue> row_;
  bool has_row_ = false;
};

}  // namespace kestrel::db
