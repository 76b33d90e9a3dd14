// The POSIX half of the platform: the clock, the program's identity and the
// factory of the real services.
#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/file_registry.h"
#include "platform/installed_paths.h"
#include "platform/posix/posix_file_system.h"
#include "platform/process_hardening.h"
#include "platform/system_platform.h"

namespace kestrel {

namespace {

// The system clock read as local time.
class PosixClock : public Clock {
 public:
  DateTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  ZonedDateTime NowZoned() override {
    // One reading supplies both the seconds and the milliseconds, so the two cannot fall on
    // different sides of a second's turn.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // Milliseconds are cut, not rounded: 987,654,321 ns gives 987. The offset is in minutes east
    // of UTC, so a tm_gmtoff of -12600 seconds gives -210.
    return ZonedDateTime{DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec},
                         static_cast<int>(now.tv_nsec / 1'000'000),
                         static_cast<int>(local.tm_gmtoff / 60)};
  }
};

// The running executable's real path; argv[0] resolved where /proc is missing.
std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  if (argv0 != nullptr && ::realpath(argv0, buffer) != nullptr) return buffer;
  return argv0 != nullptr ? argv0 : "Kestrelbatch";
}

}  // namespace

int64_t CurrentProcessId() { return ::getpid(); }

// The order matters: the process is set up before any service exists, the installation is located
// from the identified program, and the registry takes its settings path from that installation.
// The PosixFileSystem constructor briefly changes the umask, so this must run before the process
// starts threads.
SystemPlatform OpenSystemPlatform(int argc, const char* const* argv) {
  HardenProcess();
  StartPosixProcess();
  SystemPlatform platform;
  platform.text_encoding = UseUtf8CharacterType();
  platform.standard_error_is_terminal = ::isatty(STDERR_FILENO) == 1;
  // With an empty argument list argv[0] is not used, and ExecutablePath gets null, which it
  // accepts.
  platform.program = IdentifyProgram(ExecutablePath(argc > 0 ? argv[0] : nullptr), '/', argc, argv);
  platform.clock = std::make_unique<PosixClock>();
  platform.files = std::make_unique<PosixFileSystem>();
  platform.installation = LocateInstallation(platform.program, SystemPathSources());
  platform.registry = std::make_unique<FileRegistry>(platform.installation.settings.path);
  return platform;
}

}  // namespace kestrel
