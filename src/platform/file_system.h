#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_error.h"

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
  // Returns when the temporary file is still at its name in the directory of
  // the final path, so that Commit can hand it over; throws RunError when it
  // was removed or another file took its name.
  virtual void CheckInPlace() = 0;
  // Flushes the bytes to disk and renames the temporary file to the final
  // path, replacing a file there. Throws RunError and removes the temporary
  // file on failure.
  virtual void Commit() = 0;
};

// How long the appends of one writer (one run's log lines, say) may wait, in
// all, for another holder of a file's lock. An append waits at most what is
// left; once a wait has used it up, that append and every later one through
// the same patience write without the lock, so a lock that another process
// keeps costs one short wait, not one per append.
class LockPatience {
 public:
  // Parallel runs hold a file's lock for one write only.
  static constexpr std::chrono::milliseconds kPerRun{2000};

  explicit LockPatience(std::chrono::milliseconds total = kPerRun) : left_(total) {}

  std::chrono::nanoseconds left() const { return left_; }
  bool given_up() const { return left_ <= std::chrono::nanoseconds::zero(); }
  // Takes `waited` off what is left.
  void Spend(std::chrono::nanoseconds waited) {
    left_ = waited >= left_ ? std::chrono::nanoseconds::zero() : left_ - waited;
  }
  void GiveUp() { left_ = std::chrono::nanoseconds::zero(); }

 private:
  std::chrono::nanoseconds left_;
};

// Why an append to a path would fail, told before trying.
struct AppendFault {
  // What the append would fail with: its number, description and context
  // (the path and the system's words, e.g. "/var/log/k.log: Permission
  // denied", or "...: not a regular file (a FIFO)").
  RunError error;
  // The account that owns the file, or the folder it would be created in,
  // where the refusal is a matter of permissions and the platform tells
  // (POSIX: the user name, or its number when it has none); else empty.
  std::string owner;
  // For a refusal of the rule that keeps other accounts out of a file that
  // records runs (see Append), the operator's fix ("chmod go-w PATH"); empty
  // for every other fault.
  std::string fix;
};

// The file operations the run needs. Every failure throws RunError with the
// run-time file error number of its cause (53 file not found, 70 permission
// denied or locked, 61 disk full, 75 path/file access error, 76 path not
// found, ...).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when something exists at `path`: a link counts as itself, even one
  // that leads nowhere.
  virtual bool Exists(const std::string& path) = 0;

  // Opens the regular file at `path`. Returns null, without opening it, when
  // nothing is there or it is not a regular file (a directory, FIFO, socket
  // or device); such a file is never opened for reading, even when it
  // replaces a regular one at the last moment.
  virtual std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) = 0;

  virtual void Delete(const std::string& path) = 0;

  // Appends `bytes` to the file, creating it when missing (readable and
  // writable by its owner, readable by its group), in one write under an
  // exclusive lock, so lines of parallel writers never interleave; a failed
  // write leaves the file as it was, without a piece of `bytes`. Another
  // holder of the lock is waited for as long as `patience` has left; when
  // that runs out, the bytes are written without the lock, and so are those
  // of every later append through the same patience. Anything at `path` but
  // a regular file (a directory, FIFO, socket or device) is never opened to
  // be written or waited on: the append fails with 75 path/file access error.
  // Where the platform has owners and modes (POSIX), an append takes the
  // settings file's rule and fails with 70 permission denied, without
  // writing, when another account could steer or change what it writes:
  // the path is a link in a folder its group or others may write (no link is
  // followed there), the file belongs to an account other than this one or
  // root, its group or others may write it, or it has other names in such a
  // folder. A run as root appends to nothing in a folder that another
  // account owns: root is not the account that runs requests, and a file it
  // created there would shut that account out.
  virtual void Append(const std::string& path, std::string_view bytes, LockPatience& patience) = 0;

  // Why Append(path, ...) would fail now, found without writing to the file
  // or creating it: something there that is not a regular file (75), no
  // permission to write it or to create it in its folder (70, with the
  // owner), a folder that does not exist (76), a refusal of the rule above
  // (70, with its fix). Nothing when an append could be made. A lock held by
  // another process is no fault: an append then writes without it.
  virtual std::optional<AppendFault> InspectAppend(const std::string& path) = 0;

  // Starts a file that becomes `path` on Commit. First removes the temporary
  // files in that directory that earlier runs left when they ended before
  // committing (killed, or the machine stopped): one that no running process
  // holds any more, and whose creating process has ended or that was last
  // written more than a day ago (its process number may be in use again).
  virtual std::unique_ptr<StagedFile> CreateStaged(const std::string& path) = 0;
};

}  // namespace kestrel
