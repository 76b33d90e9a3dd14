#pragma once

#include <vector>

#include "db/backend.h"
#include "db/odbc/odbc_handle.h"

namespace kestrel::db::odbc {

// Reads every result of an executed statement into memory, in order, and
// drains the statement (SQLMoreResults up to SQL_NO_DATA), after which the
// driver has filled the output parameters. Results without columns (row
// counts) are not result sets. Column values are typed by their SQL type:
// integers and bits as int64_t; float, real, decimal, numeric and money as
// double; character data as text (wide data converted to the locale's
// character set); dates and times as DateTime; NULL as DbNull. Other types
// are read as the driver's text form. Throws DatabaseFailure.
std::vector<ResultSet> ReadAllResults(const OdbcHandle& statement);

}  // namespace kestrel::db::odbc
