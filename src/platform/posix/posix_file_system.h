#pragma once

#include "platform/file_system.h"

namespace kestrel {

// The file system through POSIX calls. A staged file is
// "<directory>.kb.<pid>.<n>.tmp", held under an exclusive flock from its
// creation until it is renamed into place: a later run removes one that no
// process holds, whose pid is gone or that is older than a day.
class PosixFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Append(const std::string& path, std::string_view bytes, LockPatience& patience) override;
  std::optional<AppendFault> InspectAppend(const std::string& path) override;
  std::unique_ptr<StagedFile> CreateStaged(const std::string& path) override;
};

// Sets up the process for the file system's writes: a write past the
// file-size limit (ulimit -f) fails with EFBIG, reported like a full disk,
// instead of killing the process with SIGXFSZ and leaving its staged file
// behind.
void StartPosixProcess();

}  // namespace kestrel
