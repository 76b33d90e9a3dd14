#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_string.h"
#include "db/db_value.h"
#include "db/parameter.h"

namespace kestrel::db {

// The rows of one result set, handed over one at a time as the reader moves
// on: a back end may fetch each row only when it is asked for, so a large
// answer never sits in memory whole.
class RowStream {
 public:
  virtual ~RowStream() = default;
  // Reads the next row into `row`, reusing its storage. Returns false past the
  // last row, and only once the back end has confirmed the end of the set: a
  // failure the server reported after the rows throws here. Every failure
  // throws DatabaseFailure; once false has been returned, false again.
  virtual bool Next(std::vector<DbValue>& row) = 0;
};

// Rows already in memory, handed over as a stream; each row is moved out as
// it is reached.
class BufferedRows final : public RowStream {
 public:
  explicit BufferedRows(std::vector<std::vector<DbValue>> rows) : rows_(std::move(rows)) {}
  bool Next(std::vector<DbValue>& row) override;

 private:
  std::vector<std::vector<DbValue>> rows_;
  size_t next_ = 0;
};

// One result set of a procedure call: its column names and its rows.
struct ResultSet {
  std::vector<std::string> column_names;
  std::unique_ptr<RowStream> rows;  // never null
};

// A result set of rows already in memory.
ResultSet BufferedResultSet(std::vector<std::string> column_names,
                            std::vector<std::vector<DbValue>> rows);

// The results of one execution, read forward: one result set after the
// other, each one's rows read as the reader asks for them.
//
// Lifetime: the rows of a result set may be read until the next call of
// NextResultSet or the destruction of the Results, whichever comes first;
// reading them later is undefined. The Results must be destroyed before the
// back end that made them. Destroying it early abandons what was not read.
class Results {
 public:
  virtual ~Results() = default;
  // The next result set (results without columns are not result sets), or
  // nullopt when none is left. Rows of the previous set not yet read are
  // skipped. When nullopt is returned (and not before, for a back end that
  // reads as it goes) the outputs are stored in the parameters given to
  // Execute. Throws DatabaseFailure.
  virtual std::optional<ResultSet> NextResultSet() = 0;
};

// Results already complete: the given sets, handed over in order.
std::unique_ptr<Results> CompleteResults(std::vector<ResultSet> sets);

// An open session with one database back end (ODBC, the sandbox desk, or a
// scripted fake in tests). Every failure throws DatabaseFailure carrying all
// diagnostic records of that failure.
class Backend {
 public:
  virtual ~Backend() = default;

  // Runs a stored procedure with `parameters` passed by position and returns
  // its results, positioned before the first result set. `parameters` must
  // outlive the Results: each output's value is stored in its parameter by
  // the time the last result set has been passed. While the Results still
  // has something to read, no other call may run on the back end.
  virtual std::unique_ptr<Results> Execute(const std::string& procedure,
                                           std::vector<Parameter>& parameters) = 0;
};

// Opens a back end for a connection string; throws DatabaseFailure.
using BackendOpener = std::function<std::unique_ptr<Backend>(const ConnectionString&)>;

// The PATH of a server setting of the form "sandbox:PATH" (as written, possibly
// empty), or nullopt when the setting names a production server. The only
// place that knows the prefix.
std::optional<std::string_view> SandboxDeskOf(std::string_view server);

// An opener that sends a server setting of the form "sandbox:PATH" to the
// sandbox desk, with PATH alone as the connection string's server, and every
// other one to the production (ODBC) back end as it stands.
BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox);

}  // namespace kestrel::db
