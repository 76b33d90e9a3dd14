#pragma once

#include <string>

namespace kestrel::db::sandbox {

// What keeps a desk file from being used, as an administrator would name it.
// Only kMissing and kNotADesk mean that no desk is there; every other trouble
// leaves a usable desk, which must never be mistaken for one that is not.
enum class DeskTrouble {
  kOther,             // SQLite's own words tell it
  kMissing,           // no file at the path
  kNotADesk,          // a file, but no desk of this layout
  kBusy,              // another process holds it past the run's wait
  kFull,              // no room left on its disk
  kNotWritable,       // read-only, or its folder may not be written (-wal, -shm)
  kPermissionDenied,  // the file or its folder may not be reached
  kOutOfHandles,      // the process may open no more files
  kNameTooLong,       // the path is longer than the system allows
};

// The trouble that SQLite's extended result `code` and the system's error
// number `system_error` (errno, or the Windows error code; 0 when none) tell.
DeskTrouble TroubleOf(int code, int system_error);

// The system's own words for `system_error` ("Permission denied").
std::string SystemMessage(int system_error);

// An administrator's words for `trouble` with the desk at `path`; `detail`
// (the system's or SQLite's words) is added where it helps.
std::string DescribeTrouble(DeskTrouble trouble, const std::string& path,
                            const std::string& detail);

}  // namespace kestrel::db::sandbox
