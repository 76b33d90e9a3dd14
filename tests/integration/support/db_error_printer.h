#pragma once

#include <ostream>

#include "db/db_error.h"

namespace kestrel::db {

// Lets test failures show an error collection entry in full.
inline void PrintTo(const DbError& e, std::ostream* os) {
  *os << "{" << e.number << ", \"" << e.description << "\", \"" << e.source << "\", \""
      << e.sql_state << "\", " << e.native_error << "}";
}

}  // namespace kestrel::db
