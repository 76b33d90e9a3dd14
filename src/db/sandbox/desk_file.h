#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "db/sandbox/busy_patience.h"
#include "db/sandbox/desk_trouble.h"

struct sqlite3;

namespace kestrel::db::sandbox {

// A failure of the desk file itself, with SQLite's extended result code and
// what it means for the desk.
class DeskFileError : public std::runtime_error {
 public:
  DeskFileError(int code, const std::string& message, DeskTrouble trouble = DeskTrouble::kOther)
      : std::runtime_error(message), code_(code), trouble_(trouble) {}
  int code() const { return code_; }
  DeskTrouble trouble() const { return trouble_; }

 private:
  int code_;
  DeskTrouble trouble_;
};

// One open desk file. Parallel runs share the file: it is kept in WAL mode
// (readers never wait for a writer) and a busy file is waited out within
// the connection's BusyPatience.
class DeskFile {
 public:
  // Opens an existing desk for reading and writing. Never creates the file.
  // Throws DeskFileError whose trouble tells a missing file or one that is no
  // desk (kMissing, kNotADesk) from a desk that cannot be used now (busy,
  // full disk, no rights, no file handles). `patience` replaces the usual
  // allowance for busy waits (tests).
  static std::unique_ptr<DeskFile> OpenExisting(const std::string& path,
                                                std::unique_ptr<BusyPatience> patience = nullptr);
  // Creates a new desk (schema, then whatever `fill` adds in its own
  // transactions) under a temporary name in the same folder and moves it to
  // `path` only when complete, never over an existing file: a failure leaves
  // nothing behind and a later try can succeed. Throws DeskFileError that
  // names `path` and the real cause ("already exists" only when it does).
  static std::unique_ptr<DeskFile> CreateNew(const std::string& path,
                                             const std::function<void(DeskFile&)>& fill = {});

  ~DeskFile();
  DeskFile(const DeskFile&) = delete;
  DeskFile& operator=(const DeskFile&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs SQL text fixed in the code (never one carrying outside values).
  void Run(const char* sql);
  // Throws DeskFileError for the connection's latest failure.
  [[noreturn]] void Fail() const;

 private:
  DeskFile(std::string shown_path, std::unique_ptr<BusyPatience> patience);
  void Open(const std::string& path, int flags);

  std::string shown_path_;  // the path failures name
  std::unique_ptr<BusyPatience> patience_;
  sqlite3* db_ = nullptr;
};

// A write transaction. BEGIN IMMEDIATE takes the write lock at once (waiting
// out a busy desk), so a transaction never fails half-way on a lock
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
