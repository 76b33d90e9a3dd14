#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/registry_export.h"

namespace kestrel {

// What the self-check tells an operator about a file the run relies on,
// found without opening or creating it.
struct FileAccess {
  bool exists = false;
  bool regular = false;           // a regular file, not a directory, FIFO or device
  bool readable = false;          // by this process
  bool writable = false;          // by this process; a missing file: can be created
  bool others_can_read = false;   // its group or others may read it
  bool others_can_write = false;  // its group or others may write it
  // Where the platform tells why a test above failed: the path it tried and
  // the system's words ("/opt/kestrel: Permission denied"); else empty.
  std::string problem;
};

FileAccess InspectFileAccess(const std::string& path);

// Whether the registry file at `path` parses as a run reads it: nullopt when
// it does, else why not and on which line (line 0: the file as a whole, e.g.
// missing, unreadable, too large, no header line).
std::optional<RegistryExportError> RegistryFileFault(const std::string& path);

// Creates an empty file at `path` that only its owner may read and write,
// whatever the process's umask, for files that hold secrets. Refuses an
// existing path (a link included). Throws RunError.
void CreateOwnerOnlyFile(const std::string& path);

}  // namespace kestrel
