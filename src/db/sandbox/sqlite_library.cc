/*
 * Gives the sandbox its SQLite in one of two builds. Without KESTREL_SQLITE_ON_DEMAND only a stub
 * remains, which reports no problem. With it, the SQLite functions the sandbox calls are defined
 * here, and each forwards through a table of function pointers taken from the shared library. The
 * table is filled once, by whichever comes first of SqliteLibraryProblem and a forwarded call, and
 * is read-only afterwards. SqliteLibraryProblem has to be asked before SQLite is used: it returns
 * a failed load as text, while a forwarded call on a failed load ends the process.
 */
#include "db/sandbox/sqlite_library.h"

#ifndef KESTREL_SQLITE_ON_DEMAND

namespace kestrel::db::sandbox {

// Nothing is loaded at run time in this build, so no load can fail and the answer is a constant.
std::string SqliteLibraryProblem() { return {}; }

}  // namespace kestrel::db::sandbox

#else

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "platform/shared_library.h"

// SQLite's functions the sandbox uses, defined here as calls into the library
// loaded on demand: the code that uses them calls them by their own names.
// The names packed in lines, as clang-format cannot lay out a macro list.
// clang-format off
#define KESTREL_SQLITE_FUNCTIONS(X)                                                           \
  X(sqlite3_bind_int64) X(sqlite3_bind_null) X(sqlite3_bind_text64) X(sqlite3_busy_handler)   \
  X(sqlite3_close) X(sqlite3_close_v2) X(sqlite3_column_count) X(sqlite3_column_int64)        \
  X(sqlite3_column_name) X(sqlite3_column_value) X(sqlite3_errmsg) X(sqlite3_exec)            \
  X(sqlite3_extended_errcode) X(sqlite3_extended_result_codes) X(sqlite3_finalize)            \
  X(sqlite3_open_v2) X(sqlite3_prepare_v2) X(sqlite3_sleep) X(sqlite3_step)                   \
  X(sqlite3_system_errno) X(sqlite3_value_bytes) X(sqlite3_value_double)                      \
  X(sqlite3_value_int64) X(sqlite3_value_text) X(sqlite3_value_type)
// clang-format on

namespace kestrel::db::sandbox {

namespace {

// The library by its run-time name: the one the development files link.
constexpr char kSqliteLibrary[] = "libsqlite3.so.0";

// One pointer for each name in the macro list, with its type taken from the declaration in
// sqlite3.h, so a pointer cannot differ in signature from the function it stands for. The leading
// :: is needed because the member has the same name as the function.
struct Sqlite {
  // Empty only when the library was loaded and every listed function was found in it.
  std::string problem;
#define KESTREL_SQLITE_MEMBER(name) decltype(&::name) name = nullptr;
  KESTREL_SQLITE_FUNCTIONS(KESTREL_SQLITE_MEMBER)
#undef KESTREL_SQLITE_MEMBER
};

// Keeps the first problem met: the loader's own words if the library did not load, else the first
// name that could not be found. If only sqlite3_step were absent, the text would be
// "libsqlite3.so.0 has no sqlite3_step".
Sqlite Load() {
  Sqlite sqlite;
  // The handle is dropped when Load returns while the pointers live on in the static table, so the
  // library has to stay loaded for the rest of the process.
  const LoadedLibrary library = LoadLibraryForGood(kSqliteLibrary);
  sqlite.problem = library.problem;
// Turns the name into the symbol to look up, so list, member and symbol cannot drift apart. The
// lookup runs even after a failed load; only the message is guarded, so that it does not overwrite
// the earlier cause.
#define KESTREL_SQLITE_RESOLVE(name)                                                  \
  sqlite.name = reinterpret_cast<decltype(&::name)>(LibraryFunction(library, #name)); \
  if (sqlite.problem.empty() && sqlite.name == nullptr)                               \
    sqlite.problem = std::string(kSqliteLibrary) + " has no " #name;
  KESTREL_SQLITE_FUNCTIONS(KESTREL_SQLITE_RESOLVE)
#undef KESTREL_SQLITE_RESOLVE
  return sqlite;
}

// The function-local static makes the load happen once, even if threads arrive together. A failure
// is kept as well: later calls get the same problem and do not try again.
const Sqlite& Loaded() {
  static const Sqlite sqlite = Load();
  return sqlite;
}

// What SQLite's functions below call. Only reached after a desk was opened,
// which SqliteLibraryProblem allowed.
const Sqlite& Usable() {
  const Sqlite& sqlite = Loaded();
  // Going on would call a null pointer. The forwarders return types as different as int, double
  // and const char*, so there is no common value through which they could report this.
  if (!sqlite.problem.empty()) {
    std::fprintf(stderr, "Kestrelbatch: SQLite used without its library: %s\n",
                 sqlite.problem.c_str());
    std::abort();
  }
  return sqlite;
}

}  // namespace

std::string SqliteLibraryProblem() { return Loaded().problem; }

}  // namespace kestrel::db::sandbox

using kestrel::db::sandbox::Usable;

extern "C" {

// In each forwarder the name after Usable() is the member pointer, not the function being defined,
// so the call does not recurse. A further SQLite function needs both an entry in the macro list
// and a forwarder here: without the entry there is no pointer to call, without the forwarder its
// callers do not link.
int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) {
  return Usable().sqlite3_bind_int64(statement, index, value);
}
int sqlite3_bind_null(sqlite3_stmt* statement, int index) {
  return Usable().sqlite3_bind_null(statement, index);
}
int sqlite3_bind_text64(sqlite3_stmt* statement, int index, const char* text, sqlite3_uint64 bytes,
                        void (*destructor)(void*), unsigned char encoding) {
  // The destructor is handed on untouched because it may be SQLITE_TRANSIENT, a marker value that
  // tells SQLite to copy the text and is no function to call.
  return Usable().sqlite3_bind_text64(statement, index, text, bytes, destructor, encoding);
}
int sqlite3_busy_handler(sqlite3* db, int (*handler)(void*, int), void* argument) {
  return Usable().sqlite3_busy_handler(db, handler, argument);
}
int sqlite3_close(sqlite3* db) { return Usable().sqlite3_close(db); }
int sqlite3_close_v2(sqlite3* db) { return Usable().sqlite3_close_v2(db); }
int sqlite3_column_count(sqlite3_stmt* statement) {
  return Usable().sqlite3_column_count(statement);
}
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
  return Usable().sqlite3_column_int64(statement, column);
}
const char* sqlite3_column_name(sqlite3_stmt* statement, int column) {
  return Usable().sqlite3_column_name(statement, column);
}
sqlite3_value* sqlite3_column_value(sqlite3_stmt* statement, int column) {
  return Usable().sqlite3_column_value(statement, column);
}
const char* sqlite3_errmsg(sqlite3* db) { return Usable().sqlite3_errmsg(db); }
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                 void* argument, char** message) {
  return Usable().sqlite3_exec(db, sql, callback, argument, message);
}
int sqlite3_extended_errcode(sqlite3* db) { return Usable().sqlite3_extended_errcode(db); }
int sqlite3_extended_result_codes(sqlite3* db, int on) {
  return Usable().sqlite3_extended_result_codes(db, on);
}
int sqlite3_finalize(sqlite3_stmt* statement) { return Usable().sqlite3_finalize(statement); }
int sqlite3_open_v2(const char* file, sqlite3** db, int flags, const char* vfs) {
  return Usable().sqlite3_open_v2(file, db, flags, vfs);
}
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail) {
  return Usable().sqlite3_prepare_v2(db, sql, bytes, statement, tail);
}
int sqlite3_sleep(int milliseconds) { return Usable().sqlite3_sleep(milliseconds); }
int sqlite3_step(sqlite3_stmt* statement) { return Usable().sqlite3_step(statement); }
int sqlite3_system_errno(sqlite3* db) { return Usable().sqlite3_system_errno(db); }
int sqlite3_value_bytes(sqlite3_value* value) { return Usable().sqlite3_value_bytes(value); }
double sqlite3_value_double(sqlite3_value* value) { return Usable().sqlite3_value_double(value); }
sqlite3_int64 sqlite3_value_int64(sqlite3_value* value) {
  return Usable().sqlite3_value_int64(value);
}
const unsigned char* sqlite3_value_text(sqlite3_value* value) {
  return Usable().sqlite3_value_text(value);
}
int sqlite3_value_type(sqlite3_value* value) { return Usable().sqlite3_value_type(value); }

}  // extern "C"

#endif
