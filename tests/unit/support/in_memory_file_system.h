#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_error.h"

namespace kestrel::testing {

// Files held in memory. Each operation can be told to fail with a run-time
// error number, to show how the routines answer file failures.
class InMemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  std::optional<int32_t> fail_open_for_reading;
  std::optional<int32_t> fail_read_after_bytes_number;  // with read_failure_offset
  size_t read_failure_offset = 0;
  std::optional<int32_t> fail_delete;
  std::optional<int32_t> fail_append;
  std::optional<int32_t> fail_write_whole_file;
  std::vector<std::string> opened_for_reading;

  bool Exists(const std::string& path) override { return files.count(path) > 0; }
  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Append(const std::string& path, std::string_view bytes) override;
  void WriteWholeFile(const std::string& path, std::string_view bytes) override;
};

}  // namespace kestrel::testing
