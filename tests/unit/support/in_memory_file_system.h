#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_error.h"

namespace kestrel::testing {

// Files held in memory. Each operation can be told to fail with a run-time
// error number, to show how the routines answer file failures. A staged file
// lives under "<directory>.staged.<n>" until it is committed. A directory
// exists when it is listed in `directories` or something lies in it; writing
// into one that does not fails with 76 path not found, as on disk.
class InMemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  // Paths where something other than a regular file lies (a directory, a
  // FIFO, say).
  std::set<std::string> non_regular;
  // Directories that exist though nothing lies in them, each ending in '/'.
  std::set<std::string> directories;
  // Sizes that files report on opening in place of their length.
  std::map<std::string, uint64_t> reported_sizes;

  std::optional<int32_t> fail_open_for_reading;
  std::optional<int32_t> fail_read_after_bytes_number;  // with read_failure_offset
  size_t read_failure_offset = 0;
  std::optional<int32_t> fail_delete;
  std::optional<int32_t> fail_append;
  // Files whose lock another process holds: an append waits out what its
  // patience has left (at once) and writes without the lock.
  std::set<std::string> locked_by_others;
  int appended_without_lock = 0;
  // Paths (or folders, ending in '/') that may not be written: appends there
  // fail with 70 permission denied, naming the owner given here.
  std::map<std::string, std::string> refused_by_owner;
  std::optional<int32_t> fail_create_staged;
  // A staged file fails to grow past staged_failure_offset bytes.
  std::optional<int32_t> fail_staged_append;
  size_t staged_failure_offset = 0;
  std::optional<int32_t> fail_commit;
  std::vector<std::string> opened_for_reading;
  int staged_created = 0;

  bool Exists(const std::string& path) override {
    return files.count(path) > 0 || non_regular.count(path) > 0;
  }
  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Append(const std::string& path, std::string_view bytes, LockPatience& patience) override;
  std::optional<AppendFault> InspectAppend(const std::string& path) override;
  std::unique_ptr<StagedFile> CreateStaged(const std::string& path) override;

 private:
  // Throws 76 path not found when the directory of `path` does not exist.
  void RequireDirectoryOf(const std::string& path) const;
};

}  // namespace kestrel::testing
