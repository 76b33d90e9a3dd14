/*
 * Sorts a failure into a DeskTrouble and puts that trouble into words. TroubleOf goes by SQLite's
 * result code first and turns to the system's error number only where SQLite reports a failed open
 * or I/O, codes that do not tell the cause. DescribeTrouble then builds the sentence from the
 * trouble, the path and an optional detail. Nothing is kept between calls, so the caller has to
 * supply the error number that belongs to the failure.
 */
#include "db/sandbox/desk_trouble.h"

#include <sqlite3.h>

#include <cerrno>
#include <system_error>

#include "db/sandbox/busy_patience.h"

namespace kestrel::db::sandbox {

namespace {

// The system error, read through the standard conditions so that both
// platforms' numbers name the same causes.
DeskTrouble TroubleOfSystemError(int system_error) {
  if (system_error == 0) return DeskTrouble::kOther;
  const std::error_code error(system_error, std::system_category());
  if (error == std::errc::no_space_on_device || error == std::errc::file_too_large) {
    return DeskTrouble::kFull;
  }
#if defined(EDQUOT) && !defined(_WIN32)
  // std::errc has no condition for an exceeded quota, so the raw number is compared. That works
  // only where system errors are errno values, hence not on Windows.
  if (system_error == EDQUOT) return DeskTrouble::kFull;  // the user's quota: full for this user
#endif
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return DeskTrouble::kPermissionDenied;
  }
  if (error == std::errc::read_only_file_system) return DeskTrouble::kNotWritable;
  if (error == std::errc::too_many_files_open ||
      error == std::errc::too_many_files_open_in_system) {
    return DeskTrouble::kOutOfHandles;
  }
  if (error == std::errc::filename_too_long) return DeskTrouble::kNameTooLong;
  // The system gives this same error when a folder on the path does not exist.
  if (error == std::errc::no_such_file_or_directory) return DeskTrouble::kMissing;
  return DeskTrouble::kOther;
}

}  // namespace

DeskTrouble TroubleOf(int code, int system_error) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xFF is 5, SQLITE_BUSY.
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DeskTrouble::kBusy;
    case SQLITE_FULL:
      return DeskTrouble::kFull;
    case SQLITE_READONLY:
      return DeskTrouble::kNotWritable;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return DeskTrouble::kPermissionDenied;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return DeskTrouble::kNotADesk;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      // The system's error tells why; a full disk shows as an I/O error
      // when SQLite grows its shared-memory file.
      return TroubleOfSystemError(system_error);
    default:
      return DeskTrouble::kOther;
  }
}

std::string SystemMessage(int system_error) { return std::system_category().message(system_error); }

std::string DescribeTrouble(DeskTrouble trouble, const std::string& path,
                            const std::string& detail) {
  // Without a detail the sentence ends cleanly, with no empty parentheses.
  const std::string because = detail.empty() ? std::string() : " (" + detail + ")";
  switch (trouble) {
    case DeskTrouble::kMissing:
      return "no sandbox desk at " + path;
    case DeskTrouble::kNotADesk:
      return "not a sandbox desk: " + path;
    case DeskTrouble::kBusy:
      return "the desk " + path + " is busy: another process holds it, and the " +
             std::to_string(kBusyPatienceSeconds) + " s a run waits for it are spent";
    case DeskTrouble::kFull:
      return "the disk holding the desk " + path + " is full" + because;
    case DeskTrouble::kNotWritable:
      return "the desk " + path +
             " may not be written: this user must be able to write it and to make its -wal and "
             "-shm files in its folder" +
             because;
    case DeskTrouble::kPermissionDenied:
      return "permission denied: this user may not open the desk " + path + " or reach its folder" +
             because;
    case DeskTrouble::kOutOfHandles:
      return "out of file handles: the process may open no more files for the desk " + path +
             because;
    case DeskTrouble::kNameTooLong:
      return "the path is too long: " + path + because;
    case DeskTrouble::kOther:
      // kOther is listed instead of a default, so compilers can warn when a new trouble has no
      // words here.
      break;
  }
  return detail + ": " + path;
}

}  // namespace kestrel::db::sandbox
