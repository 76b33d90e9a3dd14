#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::db {

// One entry of a connection's error collection: one diagnostic record of a
// failed database operation.
struct DbError {
  int32_t number = 0;        // the OLE DB HRESULT for the failure (negative)
  std::string description;   // the message, without bracketed component prefixes
  std::string source;        // the component that reported it (e.g. the driver)
  std::string sql_state;     // five-character SQLSTATE
  int32_t native_error = 0;  // the server's own error number

  friend bool operator==(const DbError&, const DbError&) = default;
};

// HRESULTs the system reports for database failures.
inline constexpr int32_t kHresultLoginFailed = -2147217843;       // DB_SEC_E_AUTH_FAILED
inline constexpr int32_t kHresultTimeout = -2147217871;           // DB_E_ABORTLIMITREACHED
inline constexpr int32_t kHresultTruncation = -2147217833;        // DB_E_TRUNCATED
inline constexpr int32_t kHresultFail = -2147467259;              // E_FAIL
inline constexpr int32_t kHresultServerError = -2147217900;       // DB_E_ERRORSINCOMMAND
inline constexpr int32_t kHresultClosedConnection = -2146824584;  // operation on a closed object
inline constexpr int32_t kHresultItemNotFound = -2146825023;      // no such item in a collection

// Server error numbers the system tells apart.
inline constexpr int32_t kServerCannotOpenDatabase = 4060;  // the login may not open the database
inline constexpr int32_t kServerLoginFailed = 18456;        // the login was refused

// Whether one of `records` has the SQLSTATE `sql_state` or the native error
// `native_error`. An empty SQLSTATE and a native error of 0 match nothing, so
// a record the driver made up (native 0) never passes for a server's error.
bool HasRecord(const std::vector<DbError>& records, std::string_view sql_state,
               int32_t native_error);

// The HRESULT for one diagnostic record: chosen first from the server's error
// number, then from the SQLSTATE. `from_server` tells a record the server sent
// from one the driver made up itself (whose native number is the driver's).
int32_t HresultFor(const std::string& sql_state, int32_t native_error, bool from_server);

// The source named on failures the program's own database layer detects
// before anything reaches a back end's peer.
inline constexpr char kOwnSource[] = "Kestrelbatch";

// The record for such a failure.
DbError OwnError(int32_t number, std::string description, std::string sql_state);

// The errors the database objects raise themselves, in ADO's words: an
// operation on a closed connection or record set, and a field or parameter
// asked for by a name or position that is not there.
[[noreturn]] void ThrowObjectClosed();
[[noreturn]] void ThrowItemNotFound();

// Thrown by a back end when an operation fails; carries every diagnostic
// record of that failure, in the order the back end produced them.
class DatabaseFailure : public std::runtime_error {
 public:
  explicit DatabaseFailure(std::vector<DbError> records);
  const std::vector<DbError>& records() const { return records_; }

 private:
  std::vector<DbError> records_;
};

}  // namespace kestrel::db
