#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

// A file opened for reading from its start. Read throws RunError on failure.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to `n` bytes into `buffer`; returns 0 only at the end of the file.
  virtual size_t Read(char* buffer, size_t n) = 0;
};

// The file operations the run needs. Every failure throws RunError with the
// run-time file error number of its cause (53 file not found, 70 permission
// denied, 61 disk full, 75 path/file access error, 76 path not found, ...).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when something exists at `path`.
  virtual bool Exists(const std::string& path) = 0;

  virtual std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) = 0;

  virtual void Delete(const std::string& path) = 0;

  // Appends `bytes` to the file, creating it when missing, in one write under
  // an exclusive lock, so lines of parallel writers never interleave.
  virtual void Append(const std::string& path, std::string_view bytes) = 0;

  // Creates `path` holding exactly `bytes`. The bytes go to a temporary file
  // beside it (created exclusively, owner-writable), are flushed to disk and
  // renamed into place: a reader sees no file or the whole file, and a failed
  // write leaves no partial file behind.
  virtual void WriteWholeFile(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace kestrel
