#pragma once

#include <sys/types.h>

#include <string>

namespace kestrel {

// The names the POSIX half gives when it tells about a file: the folder it
// lies in and the account that owns it.

// The folder `path` lies in: everything before its last '/', "/" for a name
// in the root, "." for a bare name.
std::string FolderOf(const std::string& path);

// The user name of `uid`, or its number when the account database has none
// (or cannot be read).
std::string AccountName(uid_t uid);

}  // namespace kestrel
