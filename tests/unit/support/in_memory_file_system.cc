/*
 * Keeps a file system in maps and sets, so that tests can prepare files, read back what was
 * written and script failures. Reading works on a copy of the content taken at opening, while a
 * staged file grows as an ordinary entry of the files map under a temporary name until its commit
 * moves it to the target. The fail_ members are consulted at the point where the operation would
 * fail, and they throw as a RunError. Deleting, appending and staging share one rule for when a
 * directory exists, and the append check can also be asked for without writing.
 */
#include "support/in_memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace kestrel::testing {

namespace {

[[noreturn]] void Fail(int32_t number) { throw RunError(static_cast<RunErrorNumber>(number)); }

// "/work/" for "/work/req42.out"; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
  // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the result is empty.
  return path.substr(0, path.find_last_of('/') + 1);
}

class InMemoryFile : public SequentialFile {
 public:
  InMemoryFile(std::string bytes, uint64_t size, std::optional<int32_t> fail, size_t fail_offset)
      : bytes_(std::move(bytes)), size_(size), fail_(fail), fail_offset_(fail_offset) {}

  // Returns 0 at the end of the content. With ten bytes, a failure offset of 4 and reads of 3, the
  // calls give 3 bytes, then 1, then the failure. An offset beyond the content never triggers,
  // because the position stops at the end.
  size_t Read(char* buffer, size_t n) override {
    size_t limit = bytes_.size();
    if (fail_) {
      if (position_ >= fail_offset_) Fail(*fail_);
      limit = std::min(limit, fail_offset_);
    }
    const size_t count = std::min(n, limit - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

  uint64_t Size() const override { return size_; }

 private:
  std::string bytes_;
  uint64_t size_;
  std::optional<int32_t> fail_;
  size_t fail_offset_;
  size_t position_ = 0;
};

// Holds a reference to the file system, which must outlive it. Destroying it without a commit
// removes the temporary entry, so an abandoned write leaves nothing behind.
class InMemoryStagedFile : public StagedFile {
 public:
  InMemoryStagedFile(InMemoryFileSystem& fs, std::string temporary, std::string path)
      : fs_(fs), temporary_(std::move(temporary)), path_(std::move(path)) {
    fs_.files[temporary_];
  }
  ~InMemoryStagedFile() override {
    if (!committed_) fs_.files.erase(temporary_);
  }

  void Append(std::string_view bytes) override {
    std::string& content = fs_.files.at(temporary_);
    // Growth up to the offset itself is allowed: with an offset of 8 and 5 bytes held, 3 more fit,
    // while 4 more fail and none of them is added.
    if (fs_.fail_staged_append && content.size() + bytes.size() > fs_.staged_failure_offset) {
      Fail(*fs_.fail_staged_append);
    }
    content += bytes;
  }

  void CheckInPlace() override {
    if (fs_.files.count(temporary_) == 0) Fail(kFileNotFound);
  }

  void Commit() override {
    if (fs_.fail_commit) {
      // A failed commit takes the temporary file away too and leaves the target as it was.
      fs_.files.erase(temporary_);
      Fail(*fs_.fail_commit);
    }
    // A test may have removed the temporary entry meanwhile; this turns that into a file-not-found
    // error before at() is reached.
    CheckInPlace();
    fs_.files[path_] = std::move(fs_.files.at(temporary_));
    fs_.files.erase(temporary_);
    committed_ = true;
  }

 private:
  InMemoryFileSystem& fs_;
  std::string temporary_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<SequentialFile> InMemoryFileSystem::OpenForReading(const std::string& path) {
  // Tested before the scripted failure, so a path that is not a regular file gives null even when
  // opening is told to fail, and is not recorded as opened.
  if (non_regular.count(path) > 0) return nullptr;
  if (fail_open_for_reading) {
    opened_for_reading.push_back(path);
    Fail(*fail_open_for_reading);
  }
  const auto it = files.find(path);
  if (it == files.end()) return nullptr;
  opened_for_reading.push_back(path);
  const auto reported = reported_sizes.find(path);
  return std::make_unique<InMemoryFile>(
      it->second, reported == reported_sizes.end() ? it->second.size() : reported->second,
      fail_read_after_bytes_number, read_failure_offset);
}

void InMemoryFileSystem::RequireDirectoryOf(const std::string& path) const {
  const std::string directory = DirectoryOf(path);
  if (directory.empty() || directories.count(directory) > 0) return;
  // Both are sorted: a path inside the directory, if any, is the first one
  // not before it.
  const auto file = files.lower_bound(directory);
  // For "/work/" the first key not before it could be "/work/req42.out", which proves the
  // directory; a key such as "/x" shows that nothing lies in it.
  if (file != files.end() && file->first.starts_with(directory)) return;
  const auto other = non_regular.lower_bound(directory);
  if (other != non_regular.end() && other->starts_with(directory)) return;
  Fail(kPathNotFound);
}

void InMemoryFileSystem::Delete(const std::string& path) {
  if (fail_delete) Fail(*fail_delete);
  if (files.erase(path) > 0) return;
  // Throws path not found when the directory is missing too, so file not found is left for a
  // missing name in an existing directory.
  RequireDirectoryOf(path);
  Fail(kFileNotFound);
}

void InMemoryFileSystem::Append(const std::string& path, std::string_view bytes,
                                LockPatience& patience) {
  if (const std::optional<AppendFault> fault = InspectAppend(path)) throw fault->error;
  if (fail_append) Fail(*fail_append);
  // Patience already given up counts like a held lock, even for a file that nobody else holds. The
  // bytes are written either way; only the counter tells the difference.
  if (locked_by_others.count(path) > 0 || patience.given_up()) {
    patience.GiveUp();
    ++appended_without_lock;
  }
  files[path] += bytes;
}

std::optional<AppendFault> InMemoryFileSystem::InspectAppend(const std::string& path) {
  if (non_regular.count(path) > 0) return AppendFault{RunError(kPathFileAccessError), {}, {}};
  for (const auto& [refused, owner] : refused_by_owner) {
    // A prefix match, so a folder entry covers the paths below it, and a file entry also covers
    // longer names that begin with it.
    if (path.starts_with(refused)) return AppendFault{RunError(kPermissionDenied), owner, {}};
  }
  // A file that is present proves its directory, so only a new file needs the check. The error is
  // returned here rather than thrown, and Append throws it.
  if (files.count(path) == 0) {
    try {
      RequireDirectoryOf(path);
    } catch (const RunError& error) {
      return AppendFault{error, {}, {}};
    }
  }
  return std::nullopt;
}

std::unique_ptr<StagedFile> InMemoryFileSystem::CreateStaged(const std::string& path) {
  if (fail_create_staged) Fail(*fail_create_staged);
  RequireDirectoryOf(path);
  const std::string directory = DirectoryOf(path);
  // The counter gives each staged file its own name: the first for "/work/req42.out" is
  // "/work/.staged.0", beside its target.
  return std::make_unique<InMemoryStagedFile>(
      *this, directory + ".staged." + std::to_string(staged_created++), path);
}

}  // namespace kestrel::testing
