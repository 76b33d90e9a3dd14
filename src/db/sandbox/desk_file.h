#pragma once

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace kestrel::db::sandbox {

// A failure of the desk file itself, with SQLite's extended result code.
class DeskFileError : public std::runtime_error {
 public:
  DeskFileError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// How long a call waits for another process's write to finish before it gives
// up: long enough that fifty runs started at once all get their turn.
inline constexpr int kBusyTimeoutMilliseconds = 10'000;

// One open desk file. Parallel runs share the file: it is kept in WAL mode
// (readers never wait for a writer) and every call waits out a busy file.
class DeskFile {
 public:
  // Opens an existing desk for reading and writing. Never creates the file:
  // a missing file, or one that is not a desk, throws DeskFileError.
  static std::unique_ptr<DeskFile> OpenExisting(const std::string& path);
  // Creates a new, empty desk (schema only). Throws DeskFileError when the
  // path already exists or cannot be written.
  static std::unique_ptr<DeskFile> CreateNew(const std::string& path);

  ~DeskFile();
  DeskFile(const DeskFile&) = delete;
  DeskFile& operator=(const DeskFile&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs SQL text fixed in the code (never one carrying outside values).
  void Run(const char* sql);
  // Throws DeskFileError for the connection's latest failure.
  [[noreturn]] void Fail() const;

 private:
  explicit DeskFile(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// A write transaction. BEGIN IMMEDIATE takes the write lock at once (waiting
// out the busy timeout), so a transaction never fails half-way on a lock
// another run holds. Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(DeskFile& desk);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  DeskFile& desk_;
  bool open_ = true;
};

}  // namespace kestrel::db::sandbox
