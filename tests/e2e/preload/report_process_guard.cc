// Loaded into a program under test with LD_PRELOAD: when the program ends, it
// writes to the file $KESTREL_GUARD_REPORT how the program left its process:
// "dumpable=D core=C", D from PR_GET_DUMPABLE (-1 where unknown), C the soft
// core-file size limit.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

__attribute__((destructor)) void ReportProcessGuard() {
  const char* path = std::getenv("KESTREL_GUARD_REPORT");
  if (path == nullptr || *path == '\0') return;
  int dumpable = -1;
#if defined(__linux__)
  dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
#endif
  struct rlimit core = {};
  ::getrlimit(RLIMIT_CORE, &core);
  if (std::FILE* report = std::fopen(path, "w")) {
    std::fprintf(report, "dumpable=%d core=%llu\n", dumpable,
                 static_cast<unsigned long long>(core.rlim_cur));
    std::fclose(report);
  }
}

}  // namespace
