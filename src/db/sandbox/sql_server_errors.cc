/*
 * Builds the error records with which the desk answers in the manner of SQL Server, and throws
 * them as DatabaseFailure. ServerRecord carries a server error number, DriverRecord carries 0 and
 * the driver as its source. A failure holds a list of records with the specific cause first;
 * refused connections end with the 08001 record. Failures of the desk file itself are sorted by
 * their trouble into timeouts, an unopenable database or a general error.
 */
#include "db/sandbox/sql_server_errors.h"

#include <vector>

namespace kestrel::db::sandbox {

namespace {

constexpr char kLinkFailedMessage[] = "Unable to connect to data source";

// For failures told by a single record: the inner braces make the one-element list.
[[noreturn]] void Throw(DbError record) { throw DatabaseFailure({std::move(record)}); }

}  // namespace

DbError ServerRecord(int32_t native_error, std::string_view sql_state, std::string message) {
  return DbError{HresultFor(std::string(sql_state), native_error, true), std::move(message),
                 kServerSource, std::string(sql_state), native_error};
}

// The native error is 0 because no server error number lies behind a record of the driver.
DbError DriverRecord(std::string_view sql_state, std::string message) {
  return DbError{HresultFor(std::string(sql_state), 0, false), std::move(message), kDriverSource,
                 std::string(sql_state), 0};
}

void ThrowLoginFailed(const std::string& uid) {
  throw DatabaseFailure(
      {ServerRecord(kServerLoginFailed, "42000", "Login failed for user '" + uid + "'."),
       DriverRecord("08001", kLinkFailedMessage)});
}

// Gives three records in this order: 4060 for the database, 18456 for the login, then the driver's
// failed link. A caller that shows only the first one still names the database.
void ThrowCannotOpenDatabase(const std::string& database, const std::string& uid) {
  throw DatabaseFailure(
      {ServerRecord(kServerCannotOpenDatabase, "42000",
                    "Cannot open database \"" + database +
                        "\" requested by the login. The login "
                        "failed."),
       ServerRecord(kServerLoginFailed, "42000", "Login failed for user '" + uid + "'."),
       DriverRecord("08001", kLinkFailedMessage)});
}

void ThrowUnknownProcedure(const std::string& procedure) {
  Throw(ServerRecord(2812, "42000", "Could not find stored procedure '" + procedure + "'."));
}

void ThrowTooManyArguments(const std::string& procedure) {
  Throw(ServerRecord(8144, "42000",
                     "Procedure or function " + procedure + " has too many arguments specified."));
}

void ThrowMissingParameter(const std::string& procedure, const std::string& parameter) {
  Throw(ServerRecord(201, "42000",
                     "Procedure or function '" + procedure + "' expects parameter '" + parameter +
                         "', which was not supplied."));
}

// Text that is no number, bound to an int parameter, gives "Error converting data type varchar to
// int."
void ThrowConversionFailed(std::string_view from_type, std::string_view to_type) {
  Throw(ServerRecord(8114, "42000",
                     "Error converting data type " + std::string(from_type) + " to " +
                         std::string(to_type) + "."));
}

void ThrowNotAnOutputParameter(const std::string& parameter) {
  Throw(ServerRecord(8162, "42000",
                     "The formal parameter \"" + parameter +
                         "\" was not declared as an OUTPUT parameter, but the actual parameter "
                         "passed in requested output."));
}

void ThrowStringTruncated() {
  // SQLSTATE 22001 is the standard state for string data cut on the right, so a caller can tell
  // this failure by its state as well as by its number.
  Throw(ServerRecord(8152, "22001", "String or binary data would be truncated."));
}

void ThrowArithmeticOverflow(std::string_view to_type) {
  Throw(ServerRecord(8115, "22003",
                     "Arithmetic overflow error converting expression to data type " +
                         std::string(to_type) + "."));
}

// Only reports the refusal, in the words of a failed INSERT; the caller tests for the NULL itself
// and names the column and table.
void ThrowNullNotAllowed(const std::string& column, const std::string& table) {
  Throw(ServerRecord(515, "23000",
                     "Cannot insert the value NULL into column '" + column + "', table '" + table +
                         "'; column does not allow nulls. INSERT fails."));
}

void ThrowProcedureError(std::string message) {
  // 50000 is the number SQL Server gives to errors raised with a message text of their own, so
  // callers must tell these apart by the message.
  Throw(ServerRecord(50000, "42000", std::move(message)));
}

namespace {

DbError GeneralError(const DeskFileError& failure) {
  // A failure reading "disk full" with code 13 becomes "General error: disk full (desk file code
  // 13)".
  return DriverRecord("HY000", "General error: " + std::string(failure.what()) +
                                   " (desk file code " + std::to_string(failure.code()) + ")");
}

}  // namespace

void ThrowDeskUnusableAtLogIn(const std::string& database, const std::string& uid,
                              const DeskFileError& failure) {
  switch (failure.trouble()) {
    case DeskTrouble::kMissing:
    case DeskTrouble::kNotADesk:
      // Does not return, so control cannot run on into the busy case below.
      ThrowCannotOpenDatabase(database, uid);
    case DeskTrouble::kBusy:
      // The timeout comes first, as a client would see it from a server that does not answer; the
      // desk's own wording follows as the second record.
      throw DatabaseFailure({DriverRecord("HYT00", "Login timeout expired"),
                             DriverRecord("HYT00", failure.what()),
                             DriverRecord("08001", kLinkFailedMessage)});
    default:
      throw DatabaseFailure({GeneralError(failure), DriverRecord("08001", kLinkFailedMessage)});
  }
}

void ThrowDeskFailure(const DeskFileError& failure) {
  // A busy desk is a query timeout here, not a login timeout, and no 08001 record is added because
  // the connection was already made. Every other trouble, a missing file included, becomes a
  // general error.
  if (failure.trouble() == DeskTrouble::kBusy) {
    throw DatabaseFailure(
        {DriverRecord("HYT00", "Query timeout expired"), DriverRecord("HYT00", failure.what())});
  }
  Throw(GeneralError(failure));
}

}  // namespace kestrel::db::sandbox
