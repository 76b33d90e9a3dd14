#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// What the self-check tells an operator about a file the run relies on,
// found without opening or creating it.
struct FileAccess {
  bool exists = false;
  // Whether anything is there cannot be known: a folder on the way may not be
  // searched by this process (`problem` names it).
  bool blocked = false;
  bool regular = false;   // a regular file, not a directory, FIFO or device
  bool readable = false;  // by this process
  bool writable = false;  // by this process; a missing file: can be created
  // Someone besides root and this process's account may read it: others,
  // or its group where that group holds another account (as a member or as
  // its primary group). A group of this account alone reads nothing more
  // than the account does. Always false on Windows.
  bool readable_beyond_account = false;
  bool others_can_write = false;  // its group or others may write it
  // The bytes an unprivileged writer may still use on the file system that
  // holds the file (or the folder it would be created in); nullopt when the
  // platform cannot tell.
  std::optional<uint64_t> free_bytes;
  // What is there when it is not a regular file: "a directory", "a FIFO", ...
  std::string kind;
  // The owning account's name (its number when it has none) and the
  // permission bits (e.g. 0640); POSIX only, empty and 0 on Windows.
  std::string owner;
  uint32_t mode = 0;
  // Where the platform tells why a test above failed: the path it tried and
  // the system's words ("/opt/kestrel: Permission denied"); else empty.
  std::string problem;
};

FileAccess InspectFileAccess(const std::string& path);

// The account this process runs as (its effective user), by name.
std::string CurrentAccountName();

// `path` made absolute against the working directory (unchanged when it is
// absolute already), as an open would take it; nothing is resolved further.
std::string AbsolutePath(const std::string& path);

// Someone besides root and this account may change the settings file: the
// file, or a folder on its way (of the path as given and of its real path),
// may be written by its group or others, or belongs to another account. A
// folder with the sticky bit (/tmp) passes its write bits: there only an
// entry's owner may rename or remove it, and the entry itself is checked.
struct LooseSettings {
  std::string path;  // the file, or the folder
  bool folder = false;
  uint32_t mode = 0;           // its permission bits
  std::string owner;           // the owning account's name (its number when it has none)
  bool foreign_owner = false;  // owned by neither root nor this account; else writable by others
};

// Nullopt when only root and this account may change the file at `path` and
// the folders that lead to it, or when nothing is there; on Windows, where
// the settings are the system's registry, always nullopt.
std::optional<LooseSettings> FindLooseSettings(const std::string& path);

// One line in plain words: "settings file /etc/k.reg may be written by its
// group or others (mode 0622)", "folder /srv of the settings file belongs to
// alice, neither root nor this account (mode 0755)".
std::string DescribeLooseSettings(const LooseSettings& loose);

// Creates an empty file at `path` that only its owner may read and write,
// whatever the process's umask, for files that hold secrets. Refuses an
// existing path (a link included). Throws RunError.
void CreateOwnerOnlyFile(const std::string& path);

}  // namespace kestrel
