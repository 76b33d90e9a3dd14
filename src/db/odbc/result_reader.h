#pragma once

#include <memory>
#include <vector>

#include "db/backend.h"
#include "db/odbc/bound_parameters.h"
#include "db/odbc/link_watchdog.h"
#include "db/odbc/odbc_handle.h"

namespace kestrel::db::odbc {

// The results of an executed statement (`has_results` false when the
// execution answered SQL_NO_DATA), read through a forward-only cursor as the
// reader asks: each row is fetched when it is reached, and moving on skips
// what was not read (SQLMoreResults). At the end of a result set's rows the
// statement moves on at once, so an error the server sent after the rows
// fails that last read. Past the last result the driver has filled the
// outputs: they are then stored in `parameters`, which must outlive the
// results. Results without columns (row counts) are skipped. The results own
// the statement and the parameter buffers; destroying them early frees the
// statement, which abandons the rest.
//
// Column values are typed by their SQL type: integers and bits as int64_t;
// float, real, decimal, numeric and money as double; character data as text
// (wide data converted to the locale's character set); dates and times as DateTime; NULL as DbNull.
// Other types are read as the driver's text form. Throws DatabaseFailure.
//
// `timing` is the call's time: it runs until the last result is read or the
// statement is freed, and a read that fails once it has run out reports the
// call's timeout (ThrowCallTimeout).
std::unique_ptr<Results> ReadResults(std::unique_ptr<OdbcHandle> statement,
                                     std::unique_ptr<BoundParameters> bound,
                                     std::vector<Parameter>& parameters, bool has_results,
                                     std::unique_ptr<TimedStep> timing);

}  // namespace kestrel::db::odbc
