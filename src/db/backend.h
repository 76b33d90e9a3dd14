#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/connection_string.h"
#include "db/db_value.h"
#include "db/parameter.h"

namespace kestrel::db {

// Rows a back end still holds, handed over one at a time as the reader moves
// on: a large answer never sits in memory whole. A failure while reading
// throws DatabaseFailure.
class RowStream {
 public:
  virtual ~RowStream() = default;
  // Reads the next row into `row`, reusing its storage; false past the last.
  virtual bool Next(std::vector<DbValue>& row) = 0;
};

// One result set of a procedure call: its rows read whole into memory, or,
// when `stream` is set, read from the stream after those.
struct ResultSet {
  std::vector<std::string> column_names;
  std::vector<std::vector<DbValue>> rows;
  std::unique_ptr<RowStream> stream;
};

// An open session with one database back end (ODBC, the sandbox desk, or a
// scripted fake in tests). Every failure throws DatabaseFailure carrying all
// diagnostic records of that failure.
class Backend {
 public:
  virtual ~Backend() = default;

  // Runs a stored procedure with `parameters` passed by position. Returns every
  // result set the procedure produced, in order (results without columns are
  // not result sets); stores each output's value in its parameter. A streamed
  // result set stays readable while later calls run on the same back end.
  virtual std::vector<ResultSet> Execute(const std::string& procedure,
                                         std::vector<Parameter>& parameters) = 0;
};

// Opens a back end for a connection string; throws DatabaseFailure.
using BackendOpener = std::function<std::unique_ptr<Backend>(const ConnectionString&)>;

}  // namespace kestrel::db
