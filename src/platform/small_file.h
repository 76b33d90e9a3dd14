#pragma once

#include <cstddef>
#include <string>

namespace kestrel {

// A small file read whole, or why not.
struct SmallFile {
  enum class Status {
    kRead,        // `bytes` holds the file's first bytes
    kMissing,     // nothing at the path
    kNotRegular,  // a folder, a FIFO, a device: never read
    kUnreadable,  // there, but it may not be opened or read
  };
  Status status = Status::kMissing;
  std::string bytes;
};

// Reads at most `max_bytes` bytes from the start of the regular file at
// `path` (a link followed) without ever waiting on what is there: anything
// but a regular file is refused before a byte is read, also when one takes
// the file's place while it is being opened. Never throws.
SmallFile ReadSmallRegularFile(const std::string& path, size_t max_bytes);

}  // namespace kestrel
