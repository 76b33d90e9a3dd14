#include "platform/process_hardening.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kestrel {
namespace {

// What a child process found after HardenProcess, as bits of its exit code.
enum Fault {
  kStandardDescriptorNotNull = 1,
  kDumpable = 2,
  kCoreAllowed = 4,
  kOtherDescriptorTaken = 8,
};

bool IsNullDevice(int fd) {
  struct stat seen;
  struct stat null_device;
  return ::fstat(fd, &seen) == 0 && ::stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(seen.st_mode) && seen.st_rdev == null_device.st_rdev;
}

// Runs HardenProcess in a child with the standard descriptors in `closed`
// closed first and returns the child's faults.
int FaultsAfterHardening(std::initializer_list<int> closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int fd : closed) ::close(fd);
    HardenProcess();
    int faults = 0;
    for (int fd : closed) {
      if (!IsNullDevice(fd)) faults |= kStandardDescriptorNotNull;
    }
    // A file opened now must not become a standard descriptor.
    const int next = ::open("/dev/null", O_RDONLY);
    if (next >= 0 && next <= 2) faults |= kOtherDescriptorTaken;
#if defined(__linux__)
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) faults |= kDumpable;
#endif
    struct rlimit core;
    if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0) faults |= kCoreAllowed;
    ::_exit(faults);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(HardenProcessTest, OpensClosedStandardDescriptorsOnTheNullDeviceAndForbidsDumps) {
  for (const auto& closed :
       {std::initializer_list<int>{}, {0}, {1}, {2}, {0, 1, 2}, {0, 2}}) {
    EXPECT_EQ(FaultsAfterHardening(closed), 0) << "closed: " << closed.size();
  }
}

// Open standard descriptors are left as they are: a caller's pipe stays.
TEST(HardenProcessTest, LeavesOpenStandardDescriptorsAlone) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], 1);
    HardenProcess();
    ::_exit(::write(1, "kept", 4) == 4 ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  char buffer[8] = {};
  const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "kept");
}

}  // namespace
}  // namespace kestrel
