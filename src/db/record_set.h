#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/db_value.h"

namespace kestrel::db {

class Execution;

// The result sets of one execution, read forward. A record set with no result
// set behind it is closed: every read of it throws, as a closed record set
// does. Only the current row is held: rows already passed are let go, and a
// back end that reads as it goes reads each row when it is reached (see
// Execution). A failure while reading replaces the connection's error
// collection and throws RunError; the record set is closed from then on.
class RecordSet {
 public:
  RecordSet() = default;
  explicit RecordSet(std::shared_ptr<Execution> execution);

  bool IsOpen() const;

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
  // The execution, once it is known to be at a result set.
  Execution& Open() const;

  std::shared_ptr<Execution> execution_;
};

}  // namespace kestrel::db
