#pragma once

#include "platform/file_system.h"

namespace kestrel {

// The file system through POSIX calls. A staged file is
// "<directory>.kb.<pid>.<n>.tmp", created with mode 0600 (no other account
// can open it, so none can hold or wait on it) and held under an exclusive
// flock from its creation until it is renamed into place: a later run removes
// one that no process holds, whose pid is gone or that is older than a day.
// The lock is taken without waiting; should a sweeping run of the same
// account hold it at that instant, the file goes on unlocked, as the sweep
// leaves a file of a running pid alone. Just before the rename the file takes
// the mode any new file of the process gets (0644 less the umask), so callers
// read the response as before.
class PosixFileSystem : public FileSystem {
 public:
  // Reads the process's umask: create it before the process starts threads.
  PosixFileSystem();

  bool Exists(const std::string& path) override;
  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Append(const std::string& path, std::string_view bytes, LockPatience& patience) override;
  std::optional<AppendFault> InspectAppend(const std::string& path) override;
  std::unique_ptr<StagedFile> CreateStaged(const std::string& path) override;

 private:
  // The mode a committed staged file takes.
  unsigned committed_mode_;
};

// Sets up the process for the file system's writes: a write past the
// file-size limit (ulimit -f) fails with EFBIG, reported like a full disk,
// instead of killing the process with SIGXFSZ and leaving its staged file
// behind.
void StartPosixProcess();

}  // namespace kestrel
