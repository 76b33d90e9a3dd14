#include "support/in_memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace kestrel::testing {

namespace {

class InMemoryFile : public SequentialFile {
 public:
  InMemoryFile(std::string bytes, std::optional<int32_t> fail, size_t fail_offset)
      : bytes_(std::move(bytes)), fail_(fail), fail_offset_(fail_offset) {}

  size_t Read(char* buffer, size_t n) override {
    size_t limit = bytes_.size();
    if (fail_) {
      if (position_ >= fail_offset_) throw RunError(static_cast<RunErrorNumber>(*fail_));
      limit = std::min(limit, fail_offset_);
    }
    const size_t count = std::min(n, limit - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::optional<int32_t> fail_;
  size_t fail_offset_;
  size_t position_ = 0;
};

[[noreturn]] void Fail(int32_t number) { throw RunError(static_cast<RunErrorNumber>(number)); }

}  // namespace

std::unique_ptr<SequentialFile> InMemoryFileSystem::OpenForReading(const std::string& path) {
  opened_for_reading.push_back(path);
  if (fail_open_for_reading) Fail(*fail_open_for_reading);
  const auto it = files.find(path);
  if (it == files.end()) Fail(kFileNotFound);
  return std::make_unique<InMemoryFile>(it->second, fail_read_after_bytes_number,
                                        read_failure_offset);
}

void InMemoryFileSystem::Delete(const std::string& path) {
  if (fail_delete) Fail(*fail_delete);
  if (files.erase(path) == 0) Fail(kFileNotFound);
}

void InMemoryFileSystem::Append(const std::string& path, std::string_view bytes) {
  if (fail_append) Fail(*fail_append);
  files[path] += bytes;
}

void InMemoryFileSystem::WriteWholeFile(const std::string& path, std::string_view bytes) {
  if (fail_write_whole_file) Fail(*fail_write_whole_file);
  files[path] = std::string(bytes);
}

}  // namespace kestrel::testing
