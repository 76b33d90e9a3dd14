#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

// A regular file opened for reading from its start. Read throws RunError on
// failure.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to `n` bytes into `buffer`; returns 0 only at the end of the file.
  virtual size_t Read(char* buffer, size_t n) = 0;
  // The file's size in bytes when it was opened.
  virtual uint64_t Size() const = 0;
};

// A new file written aside and handed over whole. Its bytes go to a temporary
// file in the directory of the final path, created exclusively and writable by
// its owner only, under a short name that does not grow with the final name.
// Destroying it before Commit succeeded removes the temporary file, so a
// reader sees no file or the whole file.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  // Adds `bytes` to the end. Throws RunError (61 disk full, ...); the file
  // should then be destroyed.
  virtual void Append(std::string_view bytes) = 0;
  // Flushes the bytes to disk and renames the temporary file to the final
  // path, replacing a file there. Throws RunError and removes the temporary
  // file on failure.
  virtual void Commit() = 0;
};

// The file operations the run needs. Every failure throws RunError with the
// run-time file error number of its cause (53 file not found, 70 permission
// denied or locked, 61 disk full, 75 path/file access error, 76 path not
// found, ...).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when something exists at `path`.
  virtual bool Exists(const std::string& path) = 0;

  // Opens the regular file at `path`. Returns null, without opening it, when
  // nothing is there or it is not a regular file (a directory, FIFO, socket
  // or device); such a file is never opened for reading, even when it
  // replaces a regular one at the last moment.
  virtual std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) = 0;

  virtual void Delete(const std::string& path) = 0;

  // Appends `bytes` to the file, creating it when missing, in one write under
  // an exclusive lock, so lines of parallel writers never interleave; a
  // failed write leaves the file as it was, without a piece of `bytes`. Another
  // holder of the lock is waited for a short, bounded time (about two
  // seconds: a writer holds it for one write only); after that the append
  // fails with 70 permission denied, as for a locked file.
  virtual void Append(const std::string& path, std::string_view bytes) = 0;

  // Starts a file that becomes `path` on Commit. First removes the temporary
  // files in that directory that earlier runs left when they ended before
  // committing (killed, or the machine stopped): one that no running process
  // holds any more, and whose creating process has ended or that was last
  // written more than a day ago (its process number may be in use again).
  virtual std::unique_ptr<StagedFile> CreateStaged(const std::string& path) = 0;
};

}  // namespace kestrel
