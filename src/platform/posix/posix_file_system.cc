#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/file_diagnosis.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/path_names.h"
#include "platform/staged_file_name.h"

namespace kestrel {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and reports the result (a deferred write error can show here).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

class PosixSequentialFile : public SequentialFile {
 public:
  PosixSequentialFile(int fd, std::string path, uint64_t size)
      : fd_(fd), path_(std::move(path)), size_(size) {}

  size_t Read(char* buffer, size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw ErrnoError(errno, path_);
    }
  }

  uint64_t Size() const override { return size_; }

 private:
  Descriptor fd_;
  std::string path_;
  uint64_t size_;
};

// Writes all of `bytes`, going on after short writes.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ErrnoError(errno, path);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// Takes an exclusive flock, waiting for another holder as long as `patience`
// has left and spending what it waits. Returns false, the patience given up,
// when the holder keeps the lock longer.
bool LockExclusively(int fd, const std::string& path, LockPatience& patience) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + patience.left();
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw ErrnoError(errno, path);
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      patience.GiveUp();
      return false;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  patience.Spend(Clock::now() - start);
  return true;
}

// The error for a path where something other than a regular file lies.
RunError NotARegularFile(const std::string& path, mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "not a file";
  RunError error(kPathFileAccessError);
  error.set_context(path + ": not a regular file (" + kind + ")");
  return error;
}

bool OthersMayWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string ModeText(const struct stat& info) { return PermissionBitsText(info.st_mode & 07777); }

AppendFault Refusal(const std::string& why, std::string owner, std::string fix) {
  RunError error(kPermissionDenied);
  error.set_context(why);
  return AppendFault{std::move(error), std::move(owner), std::move(fix)};
}

// The rule a file that records runs (the log, the journal) takes, as the
// settings file does: no other account may steer where its lines go or read
// and change them. `folder` is the status of the folder `path` lies in;
// `file`, when there is one, the status of the file itself (not of a link).
std::optional<AppendFault> RefusedByRule(const std::string& path, const struct stat& folder,
                                         const struct stat* file) {
  const uid_t self = ::geteuid();
  const std::string folder_path = FolderOf(path);
  // A run as root would take the file away from the account whose folder
  // it is (a file it creates is root's): root is not that account.
  if (self == 0 && folder.st_uid != 0) {
    const std::string account = AccountName(folder.st_uid);
    return Refusal(
        path + ": not written by root: its folder " + folder_path + " belongs to " + account +
            ", and root is not the account that runs requests",
        account, "run requests and --check as " + account + " (runuser -u " + account + " -- ...)");
  }
  if (file == nullptr) return std::nullopt;
  const bool shared_folder = OthersMayWrite(folder);
  if (S_ISLNK(file->st_mode)) {
    if (!shared_folder) return std::nullopt;  // the link's target is judged once opened
    return Refusal(path + ": a link in a folder others may write (" + folder_path + ", mode " +
                       ModeText(folder) + "), not followed",
                   {},
                   "remove the link and name the file itself, or keep it in a folder only "
                   "its owner may write");
  }
  if (file->st_uid != 0 && file->st_uid != self) {
    const std::string owner = AccountName(file->st_uid);
    return Refusal(
        path + " belongs to " + owner + ", neither root nor this account (" + AccountName(self) +
            ") (mode " + ModeText(*file) + ")",
        owner, "remove it (a run creates a new one), or chown " + AccountName(self) + " " + path);
  }
  if (OthersMayWrite(*file)) {
    return Refusal(path + " may be written by its group or others (mode " + ModeText(*file) + ")",
                   AccountName(file->st_uid), "chmod go-w " + path);
  }
  if (shared_folder && file->st_nlink > 1) {
    return Refusal(path + " has other names (hard links) in a folder others may write (" +
                       folder_path + ", mode " + ModeText(folder) + ")",
                   {}, "remove it (a run creates a new one)");
  }
  return std::nullopt;
}

// Opens the regular file at `path` for appending, creating it when missing.
// Anything else there is refused before it is opened, and a FIFO or device
// swapped in at the last moment is opened without blocking and refused. So
// is what the rule above refuses; in a folder others may write no link is
// followed, even one put there at the last moment.
int OpenForAppending(const std::string& path) {
  struct stat folder;
  if (::stat(FolderOf(path).c_str(), &folder) != 0) throw ErrnoError(errno, path);
  struct stat info;
  const bool exists = ::lstat(path.c_str(), &info) == 0;
  if (const std::optional<AppendFault> refused =
          RefusedByRule(path, folder, exists ? &info : nullptr)) {
    throw refused->error;
  }
  // A link is judged by what it leads to (nothing yet: the open creates it).
  if (exists && (!S_ISLNK(info.st_mode) || ::stat(path.c_str(), &info) == 0) &&
      !S_ISREG(info.st_mode)) {
    throw NotARegularFile(path, info.st_mode);
  }
  const int no_link = OthersMayWrite(folder) ? O_NOFOLLOW : 0;
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | no_link,
                        S_IRUSR | S_IWUSR | S_IRGRP);
  if (fd < 0) {
    const int err = errno;
    // A FIFO without a reader, or a socket, put there since the look.
    if (err == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      throw NotARegularFile(path, info.st_mode);
    }
    // A link put there since the look.
    if (err == ELOOP && ::lstat(path.c_str(), &info) == 0) {
      if (const std::optional<AppendFault> refused = RefusedByRule(path, folder, &info)) {
        throw refused->error;
      }
    }
    throw ErrnoError(err, path);
  }
  Descriptor opened(fd);
  if (::fstat(fd, &info) != 0) throw ErrnoError(errno, path);
  if (!S_ISREG(info.st_mode)) throw NotARegularFile(path, info.st_mode);
  // What was opened is judged, not what the look saw.
  if (const std::optional<AppendFault> refused = RefusedByRule(path, folder, &info)) {
    throw refused->error;
  }
  return opened.Release();
}

constexpr time_t kStagedFileMaxAgeSeconds = 24 * 60 * 60;
// Names drawn before giving up: a second draw that is taken already means
// something other than chance.
constexpr uint32_t kStagedNameDraws = 8;

bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the staged files in `directory` (empty: the current one) that ended
// runs left. A live writer holds its file's flock from creation to rename and
// its pid is running, so neither a file being written nor one just created
// and not yet locked is touched.
void RemoveLeftOverStagedFiles(const std::string& directory) {
  DIR* const listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return;
  const time_t now = ::time(nullptr);
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<uint32_t> owner = StagedFileOwner(entry->d_name);
    if (!owner || *owner > static_cast<uint32_t>(std::numeric_limits<pid_t>::max()) ||
        static_cast<pid_t>(*owner) == self) {
      continue;
    }
    const std::string path = directory + entry->d_name;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat held;
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is still at work
    // The name must still be the file locked: not renamed into place meanwhile.
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
      continue;
    }
    if (ProcessHasEnded(static_cast<pid_t>(*owner)) ||
        now - held.st_mtime > kStagedFileMaxAgeSeconds) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(listing);
}

class PosixStagedFile : public StagedFile {
 public:
  PosixStagedFile(int fd, std::string temporary, std::string path, mode_t committed_mode)
      : fd_(fd),
        temporary_(std::move(temporary)),
        path_(std::move(path)),
        committed_mode_(committed_mode) {}
  ~PosixStagedFile() override {
    if (!committed_) ::unlink(temporary_.c_str());
  }

  void Append(std::string_view bytes) override {
    WriteAll(fd_.get(), bytes, path_);
    written_ += bytes.size();
    StartWriteback();
  }

  void CheckInPlace() override {
    struct stat held;
    struct stat named;
    if (::fstat(fd_.get(), &held) != 0) throw ErrnoError(errno, path_);
    if (::lstat(temporary_.c_str(), &named) != 0) throw ErrnoError(errno, temporary_);
    if (named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
      RunError replaced(kPathFileAccessError);
      replaced.set_context(temporary_ + ": replaced by another file");
      throw replaced;
    }
  }

  void Commit() override {
    // Private while it was written; readable as any new file once in place.
    if (::fchmod(fd_.get(), committed_mode_) != 0) throw ErrnoError(errno, path_);
    // Renamed while still locked, so no other run takes it for left over.
    if (::fsync(fd_.get()) != 0) throw ErrnoError(errno, path_);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) throw ErrnoError(errno, path_);
    committed_ = true;
    // The bytes are on disk already; closing can report nothing new.
    fd_.Close();
  }

 private:
  // A large file is handed to the disk while it is still being written, a
  // piece at a time, so the flush in Commit does not wait for all of it.
  // Only a hint: a failure shows in Commit's flush.
  void StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (written_ - handed_to_disk_ < kWritebackBytes) return;
    ::sync_file_range(fd_.get(), static_cast<off_t>(handed_to_disk_),
                      static_cast<off_t>(written_ - handed_to_disk_), SYNC_FILE_RANGE_WRITE);
    handed_to_disk_ = written_;
#endif
  }

  static constexpr uint64_t kWritebackBytes = 4 << 20;

  Descriptor fd_;
  std::string temporary_;
  std::string path_;
  mode_t committed_mode_;
  uint64_t written_ = 0;
  uint64_t handed_to_disk_ = 0;
  bool committed_ = false;
};

}  // namespace

PosixFileSystem::PosixFileSystem() {
  // umask can only be read by setting it: set it back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  committed_mode_ = 0644 & ~mask;
}

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenForReading(const std::string& path) {
  // Opening a FIFO blocks and opening a device may act on it: look first.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  // O_NONBLOCK: should the file have been swapped for a FIFO since, the open
  // returns at once, and the check below refuses it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) throw ErrnoError(errno, path);
  if (::fstat(fd.get(), &info) != 0) throw ErrnoError(errno, path);
  if (!S_ISREG(info.st_mode)) return nullptr;
  return std::make_unique<PosixSequentialFile>(fd.Release(), path,
                                               static_cast<uint64_t>(info.st_size));
}

void PosixFileSystem::Delete(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw ErrnoError(errno, path);
}

void PosixFileSystem::Append(const std::string& path, std::string_view bytes,
                             LockPatience& patience) {
  Descriptor fd(OpenForAppending(path));
  // POSIX does not promise that appends never interleave: hold an exclusive
  // lock for the one write, so parallel runs never mix inside a line.
  const bool locked = !patience.given_up() && LockExclusively(fd.get(), path, patience);
  struct stat before;
  if (::fstat(fd.get(), &before) != 0) throw ErrnoError(errno, path);
  try {
    WriteAll(fd.get(), bytes, path);
  } catch (const RunError&) {
    // A full disk or the file-size limit may have let part of the bytes in:
    // take them back, so the file never ends in a piece of a line. Without
    // the lock the end may hold another writer's line by now: it stays.
    if (locked) (void)!::ftruncate(fd.get(), before.st_size);
    throw;
  }
  if (fd.Close() != 0) throw ErrnoError(errno, path);
}

std::optional<AppendFault> PosixFileSystem::InspectAppend(const std::string& path) {
  const auto fault = [](RunError error, std::string owner = {}) {
    return std::optional<AppendFault>(AppendFault{std::move(error), std::move(owner), {}});
  };
  const std::string folder_path = FolderOf(path);
  struct stat folder;
  if (::stat(folder_path.c_str(), &folder) != 0) return fault(ErrnoError(errno, path));
  if (!S_ISDIR(folder.st_mode)) return fault(ErrnoError(ENOTDIR, path));
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    if (std::optional<AppendFault> refused = RefusedByRule(path, folder, &info)) return refused;
  } else if (errno != ENOENT) {
    return fault(ErrnoError(errno, path));
  }
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return fault(NotARegularFile(path, info.st_mode));
    // The file a link leads to takes the rule too.
    if (std::optional<AppendFault> refused = RefusedByRule(path, folder, &info)) return refused;
    if (::access(path.c_str(), W_OK) != 0) {
      RunError refused = ErrnoError(errno, path);
      return fault(std::move(refused), AccountName(info.st_uid));
    }
    return std::nullopt;
  }
  if (errno != ENOENT) return fault(ErrnoError(errno, path));
  // No file yet: an append creates it in its folder.
  if (std::optional<AppendFault> refused = RefusedByRule(path, folder, nullptr)) return refused;
  if (::access(folder_path.c_str(), W_OK | X_OK) != 0) {
    RunError refused = ErrnoError(errno, folder_path);
    return fault(std::move(refused), AccountName(folder.st_uid));
  }
  return std::nullopt;
}

std::unique_ptr<StagedFile> PosixFileSystem::CreateStaged(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  RemoveLeftOverStagedFiles(directory);

  for (uint32_t attempt = 0;; ++attempt) {
    std::string temporary = directory + NewStagedFileName(static_cast<uint32_t>(::getpid()));
    // Owner-only from the first instant: no other account can open it, so
    // none can lock it and stall this or a later run. O_EXCL with O_CREAT
    // follows no link: a name met (by chance, or planted) is drawn again.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      auto file = std::make_unique<PosixStagedFile>(fd, std::move(temporary), path,
                                                    static_cast<mode_t>(committed_mode_));
      // Never waited for: only this account (or root) can hold the lock, e.g.
      // a sweeping run for a moment, and a sweep leaves a file of a running
      // pid alone, locked or not. Without the lock the file is still kept.
      (void)::flock(fd, LOCK_EX | LOCK_NB);
      return file;
    }
    if (errno != EEXIST || attempt >= kStagedNameDraws) throw ErrnoError(errno, path);
  }
}

void StartPosixProcess() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kestrel
