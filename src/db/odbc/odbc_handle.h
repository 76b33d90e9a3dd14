#pragma once

namespace kestrel::db::odbc {

// The kinds of ODBC handle the back end allocates.
enum class HandleKind { kEnvironment, kConnection, kStatement };

// Owns one ODBC handle and frees it on every path; a connection handle is
// disconnected first. The handle is kept as the opaque pointer the driver
// manager hands out, so this header needs no ODBC header of its own.
class OdbcHandle {
 public:
  // Allocates a handle of `kind` under `parent` (none for an environment).
  // Throws DatabaseFailure with the parent's diagnostics when that fails.
  OdbcHandle(HandleKind kind, const OdbcHandle* parent);
  ~OdbcHandle();

  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  HandleKind kind() const { return kind_; }
  // Gives the handle up without freeing it: for a handle the driver may
  // still be using on another thread.
  void Leak() { handle_ = nullptr; }
  void* get() const { return handle_; }

 private:
  HandleKind kind_;
  void* handle_ = nullptr;
};

// The ODBC handle type code (SQL_HANDLE_ENV, ...) of `handle`.
short HandleTypeCode(const OdbcHandle& handle);

}  // namespace kestrel::db::odbc
