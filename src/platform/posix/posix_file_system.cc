#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errno_error.h"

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
  PosixSequentialFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  size_t Read(char* buffer, size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw ErrnoError(errno, path_);
    }
  }

 private:
  Descriptor fd_;
  std::string path_;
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

}  // namespace

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ErrnoError(errno, path);
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw ErrnoError(EISDIR, path);
  }
  return std::make_unique<PosixSequentialFile>(fd, path);
}

void PosixFileSystem::Delete(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw ErrnoError(errno, path);
}

void PosixFileSystem::Append(const std::string& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw ErrnoError(errno, path);
  // POSIX does not promise that appends never interleave: hold an exclusive
  // lock for the one write, so parallel runs never mix inside a line.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw ErrnoError(errno, path);
  }
  WriteAll(fd.get(), bytes, path);
  if (fd.Close() != 0) throw ErrnoError(errno, path);
}

void PosixFileSystem::WriteWholeFile(const std::string& path, std::string_view bytes) {
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  std::string temporary;
  int raw_fd = -1;
  for (int attempt = 0; raw_fd < 0; ++attempt) {
    temporary = directory + "." + base + "." + std::to_string(::getpid()) + "." +
                std::to_string(attempt) + ".tmp";
    raw_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (raw_fd < 0 && (errno != EEXIST || attempt >= 100)) throw ErrnoError(errno, path);
  }
  Descriptor fd(raw_fd);
  try {
    WriteAll(fd.get(), bytes, path);
    if (::fsync(fd.get()) != 0) throw ErrnoError(errno, path);
    if (fd.Close() != 0) throw ErrnoError(errno, path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw ErrnoError(errno, path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace kestrel
