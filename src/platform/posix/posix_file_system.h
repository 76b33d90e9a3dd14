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
  void Append(const std::string& path, std::string_view bytes) override;
  std::unique_ptr<StagedFile> CreateStaged(const std::string& path) override;
};

}  // namespace kestrel
