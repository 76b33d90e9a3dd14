#pragma once

#include <string>

#include "platform/run_error.h"

namespace kestrel {

// The run-time file error for a failed operation on `path` with errno `err`:
// ENOENT gives 53 (file not found), or 76 (path not found) when the directory
// itself is missing; EACCES/EPERM and EWOULDBLOCK (locked) 70; ENOSPC/EDQUOT
// and EFBIG (file-size limit) 61; EROFS/EISDIR 75; ENOTDIR 76; EMFILE 67;
// EIO 57; anything else 75. The error's context names the path and the
// system's message for `err` ("/srv/in/a.out: Permission denied").
RunError ErrnoError(int err, const std::string& path);

}  // namespace kestrel
