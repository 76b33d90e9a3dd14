#pragma once

#include "platform/file_system.h"

namespace kestrel {

// The file system through the wide Win32 calls; paths are UTF-8.
class WindowsFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Append(const std::string& path, std::string_view bytes, LockPatience& patience) override;
  std::optional<AppendFault> InspectAppend(const std::string& path) override;
  std::unique_ptr<StagedFile> CreateStaged(const std::string& path) override;
};

}  // namespace kestrel
