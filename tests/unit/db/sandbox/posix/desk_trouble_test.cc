// The troubles SQLite's results and the system's errors name on POSIX.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>

#include "db/sandbox/desk_trouble.h"

namespace kestrel::db::sandbox::testing {
namespace {

TEST(DeskTroubleTest, SqliteResultsAndSystemErrorsNameTheTrouble) {
  struct Case {
    int code;
    int system_error;
    DeskTrouble trouble;
  };
  const Case cases[] = {
      {SQLITE_BUSY, 0, DeskTrouble::kBusy},
      {SQLITE_BUSY_SNAPSHOT, 0, DeskTrouble::kBusy},
      {SQLITE_LOCKED, 0, DeskTrouble::kBusy},
      {SQLITE_FULL, 0, DeskTrouble::kFull},
      // A full disk as SQLite meets it when it grows the -shm file.
      {SQLITE_IOERR_SHMSIZE, ENOSPC, DeskTrouble::kFull},
      {SQLITE_IOERR_WRITE, EDQUOT, DeskTrouble::kFull},
      // The folder may not be written: no -wal or -shm can be made.
      {SQLITE_READONLY_CANTINIT, 0, DeskTrouble::kNotWritable},
      {SQLITE_READONLY, 0, DeskTrouble::kNotWritable},
      {SQLITE_CANTOPEN, EROFS, DeskTrouble::kNotWritable},
      {SQLITE_CANTOPEN, EACCES, DeskTrouble::kPermissionDenied},
      {SQLITE_CANTOPEN, EMFILE, DeskTrouble::kOutOfHandles},
      {SQLITE_CANTOPEN, ENFILE, DeskTrouble::kOutOfHandles},
      {SQLITE_CANTOPEN, ENAMETOOLONG, DeskTrouble::kNameTooLong},
      {SQLITE_CANTOPEN, ENOENT, DeskTrouble::kMissing},
      {SQLITE_CANTOPEN, 0, DeskTrouble::kOther},
      {SQLITE_NOTADB, 0, DeskTrouble::kNotADesk},
      {SQLITE_CORRUPT, 0, DeskTrouble::kNotADesk},
      // A full disk's errno left over from an earlier call does not make a
      // constraint failure a full disk.
      {SQLITE_CONSTRAINT_UNIQUE, ENOSPC, DeskTrouble::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TroubleOf(c.code, c.system_error), c.trouble)
        << "code " << c.code << ", errno " << c.system_error;
  }
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
