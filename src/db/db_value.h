#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/date_time.h"

namespace kestrel::db {

// A value that crosses the database interface: a parameter's value, an output
// value or a column of a row. Empty is "no value given"; Null is SQL NULL.
struct DbEmpty {
  friend bool operator==(DbEmpty, DbEmpty) { return true; }
};
struct DbNull {
  friend bool operator==(DbNull, DbNull) { return true; }
};

using DbValue = std::variant<DbEmpty, DbNull, int64_t, double, std::string, DateTime>;

inline bool IsNull(const DbValue& v) { return std::holds_alternative<DbNull>(v); }

}  // namespace kestrel::db
