/*
 * Ties an ODBC handle to an object's lifetime; the parent is not remembered, so the owner must
 * destroy children before it.
 */
#include "db/odbc/odbc_handle.h"

#include <type_traits>

#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"

namespace kestrel::db::odbc {

static_assert(std::is_same_v<SQLHANDLE, void*>, "ODBC handles are kept as void*");

namespace {

SQLSMALLINT OdbcHandleType(HandleKind kind) {
  switch (kind) {
    case HandleKind::kEnvironment:
      return SQL_HANDLE_ENV;
    case HandleKind::kConnection:
      return SQL_HANDLE_DBC;
    case HandleKind::kStatement:
      return SQL_HANDLE_STMT;
  }
  return SQL_HANDLE_STMT;
}

}  // namespace

OdbcHandle::OdbcHandle(HandleKind kind, const OdbcHandle* parent) : kind_(kind) {
  const SQLRETURN result =
      SQLAllocHandle(OdbcHandleType(kind), parent ? parent->get() : SQL_NULL_HANDLE, &handle_);
  if (!SQL_SUCCEEDED(result)) {
    handle_ = nullptr;
    // A failed allocation leaves its records on the parent, as there is no new handle to ask; an
    // environment has no parent, hence the fixed text below.
    if (parent) ThrowDiagnostics(*parent, "Allocating an ODBC handle");
    ThrowOwnFailure("The ODBC driver manager could not allocate an environment.");
  }
}

OdbcHandle::~OdbcHandle() {
  if (!handle_) return;
  // ODBC refuses to free a connection that is still open, so this must precede SQLFreeHandle.
  if (kind_ == HandleKind::kConnection) SQLDisconnect(handle_);  // fails harmlessly if unopened
  SQLFreeHandle(OdbcHandleType(kind_), handle_);
}

short HandleTypeCode(const OdbcHandle& handle) { return OdbcHandleType(handle.kind()); }

}  // namespace kestrel::db::odbc
