#pragma once

#include <memory>
#include <vector>

#include "db/backend.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

// A result set read from a running statement one row at a time, for answers
// that may run to tens of thousands of rows. The statement stays open until
// the reader is done with it; text in the columns listed in `date_columns`
// that holds a desk date comes back as a date-time.
ResultSet StreamResultSet(std::unique_ptr<Statement> statement, std::vector<int> date_columns);

}  // namespace kestrel::db::sandbox
