#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/odbc/bound_parameters.h"
#include "db/odbc/driver_worker.h"
#include "db/odbc/odbc_handle.h"

namespace kestrel::db::odbc {

// Executes `call` (an ODBC call escape) on `statement`, whose parameters are
// `bound`, and returns its results, read through a forward-only cursor as the
// reader asks: each row is fetched when it is reached, and moving on skips
// what was not read (SQLMoreResults). At the end of a result set's rows the
// statement moves on at once, so an error the server sent after the rows
// fails that last read. Past the last result the driver has filled the
// outputs: they are then stored in `parameters`, which must outlive the
// results, and the statement is freed. Results without columns (row counts)
// are skipped. Destroying the results early frees the statement, which
// abandons the rest.
//
// Every driver call (the execution, each fetch, each move, the release) runs
// on `worker` within the call step the caller began, so the whole call, up
// to its last result, ends within the call's time (DriverWorker::Run).
//
// Column values are typed by their SQL type: integers and bits as int64_t;
// float, real, decimal, numeric and money as double; character data as text
// (wide data converted to the locale's character set); dates and times as DateTime; NULL as DbNull.
// Other types are read as the driver's text form. Throws DatabaseFailure.
std::unique_ptr<Results> ExecuteCall(DriverWorker& worker, std::unique_ptr<OdbcHandle> statement,
                                     std::unique_ptr<BoundParameters> bound, std::string call,
                                     std::vector<Parameter>& parameters);

}  // namespace kestrel::db::odbc
