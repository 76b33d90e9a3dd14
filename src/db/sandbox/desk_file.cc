#include "db/sandbox/desk_file.h"

#include <sqlite3.h>

#include <filesystem>

#include "db/sandbox/desk_schema.h"
#include "db/sandbox/sqlite_statement.h"
#include "platform/file_access.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox {

namespace {

sqlite3* OpenHandle(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    std::error_code ec;
    if ((flags & SQLITE_OPEN_CREATE) == 0 && !std::filesystem::exists(path, ec)) {
      message = "no sandbox desk at " + path;
    } else if ((rc & 0xFF) == SQLITE_CANTOPEN) {
      message = "cannot open " + path + " (is it a file this user may read and write?)";
    } else {
      message += ": " + path;
    }
    throw DeskFileError(rc, message);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  // In WAL mode NORMAL keeps the desk consistent through a crash and syncs at
  // checkpoints instead of at every commit: a run's session open and close
  // would otherwise cost two disk syncs each.
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  // No memory map: every page of the desk a search touches would stay in the
  // run's resident memory, so a search over every ticket would make the run
  // as large as the desk. Read pages pass through SQLite's small cache.
  sqlite3_exec(db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
  return db;
}

}  // namespace

std::unique_ptr<DeskFile> DeskFile::OpenExisting(const std::string& path) {
  // No SQLITE_OPEN_CREATE: a run never makes a desk appear where none was.
  std::unique_ptr<DeskFile> desk(new DeskFile(OpenHandle(path, SQLITE_OPEN_READWRITE)));
  // Reading the schema version proves the file is a desk of this layout.
  std::string schema_version;
  try {
    Statement version(*desk, "SELECT value FROM desk_settings WHERE name = 'schema_version'");
    if (version.Step()) schema_version = version.Text(0);
  } catch (const DeskFileError& failure) {
    // Another SQLite database (no such table), or no database at all.
    const int primary = failure.code() & 0xFF;
    if (primary != SQLITE_ERROR && primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) throw;
    throw DeskFileError(SQLITE_NOTADB, "not a sandbox desk: " + path);
  }
  if (schema_version.empty()) throw DeskFileError(SQLITE_NOTADB, "not a sandbox desk: " + path);
  if (schema_version != kDeskSchemaVersion) {
    throw DeskFileError(SQLITE_NOTADB,
                        "a sandbox desk of another version (" + schema_version + "): " + path);
  }
  return desk;
}

std::unique_ptr<DeskFile> DeskFile::CreateNew(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
    throw DeskFileError(SQLITE_CANTOPEN, "already exists: " + path);
  }
  // It will hold password hashes: only its owner may read it, and SQLite
  // gives its -wal and -shm files the same rights.
  try {
    CreateOwnerOnlyFile(path);
  } catch (const RunError& error) {
    throw DeskFileError(SQLITE_CANTOPEN, "cannot create " + (error.context().empty()
                                                                 ? path + ": " + error.description()
                                                                 : error.context()));
  }
  std::unique_ptr<DeskFile> desk(
      new DeskFile(OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
  // WAL is a property of the file: set once here, every later open uses it.
  desk->Run("PRAGMA journal_mode = WAL");
  WriteTransaction transaction(*desk);
  CreateDeskSchema(*desk);
  transaction.Commit();
  return desk;
}

DeskFile::~DeskFile() { sqlite3_close_v2(db_); }

void DeskFile::Run(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void DeskFile::Fail() const {
  throw DeskFileError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

WriteTransaction::WriteTransaction(DeskFile& desk) : desk_(desk) { desk_.Run("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  if (open_) sqlite3_exec(desk_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  desk_.Run("COMMIT");
  open_ = false;
}

}  // namespace kestrel::db::sandbox
