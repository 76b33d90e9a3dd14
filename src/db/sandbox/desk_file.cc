#include "db/sandbox/desk_file.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "db/sandbox/desk_schema.h"
#include "db/sandbox/sqlite_library.h"
#include "db/sandbox/sqlite_statement.h"
#include "platform/file_access.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox {

namespace {

namespace fs = std::filesystem;

int WaitWhileBusy(void* patience, int attempt) {
  return static_cast<BusyPatience*>(patience)->WaitBeforeRetry(attempt) ? 1 : 0;
}

// The words that tell a failure: the system's for a failed system call,
// else SQLite's.
std::string DetailOf(int code, int system_error, const char* sqlite_message) {
  const int primary = code & 0xFF;
  if (system_error != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    return SystemMessage(system_error);
  }
  return sqlite_message;
}

DeskTrouble TroubleOfError(const std::error_code& error) {
  return error ? TroubleOf(SQLITE_CANTOPEN, error.value()) : DeskTrouble::kOther;
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, DeskTrouble trouble,
                                    const std::string& detail) {
  throw DeskFileError(SQLITE_CANTOPEN, "cannot create the desk " + path + ": " + detail, trouble);
}

// A name in the folder of `path` that no desk has: the new desk is built
// there, so it is on the same file system as its final place.
std::string AsideName(const std::string& path) {
  std::random_device random;
  const uint64_t tag = (uint64_t{random()} << 32) ^ random();
  char name[40];
  std::snprintf(name, sizeof name, ".kestrel-desk-%016llx.new",
                static_cast<unsigned long long>(tag));
  return (fs::path(path).parent_path() / name).string();
}

void RemoveWithCompanions(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ignored);
}

// Gives the finished desk at `aside` its name `path`, never replacing a file
// that appeared there meanwhile: a hard link fails on an existing name. Where
// the file system has no hard links, a rename after a last look.
void MoveIntoPlace(const std::string& aside, const std::string& path) {
  std::error_code error;
  fs::create_hard_link(aside, path, error);
  if (error && error != std::errc::file_exists &&
      (error == std::errc::operation_not_supported || error == std::errc::function_not_supported ||
       error == std::errc::operation_not_permitted || error == std::errc::too_many_links)) {
    error.clear();
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
      error.clear();
      fs::rename(aside, path, error);
      if (!error) return;
    } else if (!error) {
      error = std::make_error_code(std::errc::file_exists);
    }
  }
  if (error == std::errc::file_exists) {
    throw DeskFileError(SQLITE_CANTOPEN, "already exists: " + path);
  }
  if (error) ThrowCannotCreate(path, TroubleOfError(error), error.message());
  fs::remove(aside, error);
}

}  // namespace

DeskFile::DeskFile(std::string shown_path, std::unique_ptr<BusyPatience> patience)
    : shown_path_(std::move(shown_path)),
      patience_(patience ? std::move(patience) : std::make_unique<BusyPatience>()) {}

void DeskFile::Open(const std::string& path, int flags) {
  if (const std::string problem = SqliteLibraryProblem(); !problem.empty())
    throw DeskFileError(SQLITE_CANTOPEN, "cannot open " + shown_path_ + " (" + problem + ")");
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const int system_error = db_ ? sqlite3_system_errno(db_) : 0;
    const std::string detail = DetailOf(rc, system_error, db_ ? sqlite3_errmsg(db_) : "");
    sqlite3_close(db_);
    db_ = nullptr;
    DeskTrouble trouble = TroubleOf(rc, system_error);
    std::error_code ec;
    if ((flags & SQLITE_OPEN_CREATE) == 0 && trouble == DeskTrouble::kOther &&
        fs::symlink_status(shown_path_, ec).type() == fs::file_type::not_found) {
      trouble = DeskTrouble::kMissing;
    }
    throw DeskFileError(rc,
                        trouble == DeskTrouble::kOther
                            ? "cannot open " + shown_path_ + " (" + detail + ")"
                            : DescribeTrouble(trouble, shown_path_, detail),
                        trouble);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, WaitWhileBusy, patience_.get());
  // In WAL mode NORMAL keeps the desk consistent through a crash and syncs at
  // checkpoints instead of at every commit: a run's session open and close
  // would otherwise cost two disk syncs each. Setting it reads the desk's
  // schema, the first step that can find the desk busy or no desk at all.
  Run("PRAGMA synchronous = NORMAL");
  // No memory map: every page of the desk a search touches would stay in the
  // run's resident memory, so a search over every ticket would make the run
  // as large as the desk. Read pages pass through SQLite's small cache.
  Run("PRAGMA mmap_size = 0");
}

std::unique_ptr<DeskFile> DeskFile::OpenExisting(const std::string& path,
                                                 std::unique_ptr<BusyPatience> patience) {
  // No SQLITE_OPEN_CREATE: a run never makes a desk appear where none was.
  std::unique_ptr<DeskFile> desk(new DeskFile(path, std::move(patience)));
  std::string schema_version;
  try {
    desk->Open(path, SQLITE_OPEN_READWRITE);
    // Reading the schema version proves the file is a desk of this layout.
    Statement version(*desk, "SELECT value FROM desk_settings WHERE name = 'schema_version'");
    if (version.Step()) schema_version = version.Text(0);
  } catch (const DeskFileError& failure) {
    // Another SQLite database (no such table), or no database at all; every
    // other failure leaves the question open and is told as it is.
    if (failure.trouble() != DeskTrouble::kNotADesk && (failure.code() & 0xFF) != SQLITE_ERROR) {
      throw;
    }
    schema_version.clear();
  }
  if (schema_version.empty()) {
    throw DeskFileError(SQLITE_NOTADB, "not a sandbox desk: " + path, DeskTrouble::kNotADesk);
  }
  if (schema_version != kDeskSchemaVersion) {
    throw DeskFileError(SQLITE_NOTADB,
                        "a sandbox desk of another version (" + schema_version + "): " + path,
                        DeskTrouble::kNotADesk);
  }
  return desk;
}

std::unique_ptr<DeskFile> DeskFile::CreateNew(const std::string& path,
                                              const std::function<void(DeskFile&)>& fill) {
  std::error_code ec;
  const fs::file_type existing = fs::symlink_status(path, ec).type();
  if (existing != fs::file_type::not_found) {
    if (ec) ThrowCannotCreate(path, TroubleOfError(ec), ec.message());
    throw DeskFileError(SQLITE_CANTOPEN, "already exists: " + path);
  }
  // Built aside: until it is complete, nothing at `path` looks like a desk.
  // It will hold password hashes: only its owner may read it, and SQLite
  // gives its -wal and -shm files the same rights.
  const std::string aside = AsideName(path);
  try {
    CreateOwnerOnlyFile(aside);
  } catch (const RunError& error) {
    // The system's words, without the temporary name.
    std::string detail = error.context();
    if (detail.rfind(aside + ": ", 0) == 0) detail.erase(0, aside.size() + 2);
    if (detail.empty()) detail = error.description();
    const DeskTrouble trouble = error.number() == kDiskFull           ? DeskTrouble::kFull
                                : error.number() == kPermissionDenied ? DeskTrouble::kNotWritable
                                : error.number() == kTooManyFiles     ? DeskTrouble::kOutOfHandles
                                : error.number() == kBadFileNameOrNumber ? DeskTrouble::kNameTooLong
                                                                         : DeskTrouble::kOther;
    ThrowCannotCreate(path, trouble, detail);
  }
  try {
    {
      std::unique_ptr<DeskFile> desk(new DeskFile(path, nullptr));
      desk->Open(aside, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      // WAL is a property of the file: set once here, every later open uses it.
      desk->Run("PRAGMA journal_mode = WAL");
      WriteTransaction transaction(*desk);
      CreateDeskSchema(*desk);
      transaction.Commit();
      if (fill) fill(*desk);
      // Everything into the file itself, so the file alone is the desk.
      desk->Run("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    if (fs::exists(aside + "-wal", ec) && fs::file_size(aside + "-wal", ec) > 0) {
      throw DeskFileError(SQLITE_IOERR, "cannot create the desk " + path +
                                            ": its last changes could not be written into it");
    }
    MoveIntoPlace(aside, path);
  } catch (...) {
    RemoveWithCompanions(aside);
    throw;
  }
  try {
    return OpenExisting(path);
  } catch (const DeskFileError&) {
    // A desk no run could open (its -wal name too long for the system, say)
    // is no desk made: this one is ours alone yet, so it goes.
    RemoveWithCompanions(path);
    throw;
  }
}

DeskFile::~DeskFile() {
  if (db_ != nullptr) sqlite3_close_v2(db_);  // none when the desk could not be opened
}

void DeskFile::Run(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void DeskFile::Fail() const {
  const int code = sqlite3_extended_errcode(db_);
  const int system_error = sqlite3_system_errno(db_);
  const DeskTrouble trouble = TroubleOf(code, system_error);
  // Other failures (a constraint, a bad value) are told in SQLite's words,
  // which the callers turn into their own.
  if (trouble == DeskTrouble::kOther) throw DeskFileError(code, sqlite3_errmsg(db_));
  throw DeskFileError(
      code,
      DescribeTrouble(trouble, shown_path_, DetailOf(code, system_error, sqlite3_errmsg(db_))),
      trouble);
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
