// The process a run starts in may be odd (standard descriptors closed by a
// careless caller) and may crash: the run still writes each byte where it
// belongs, and it never leaves a dump that could hold the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

// Runs the installation's program on request `name` from a shell that first
// applies `redirections` (e.g. "<&- >&- 2>&-").
ProcessResult RunWithRedirections(BatchInstall& install, const std::string& name,
                                  const std::string& redirections,
                                  const std::map<std::string, std::string>& environment = {}) {
  std::map<std::string, std::string> env = install.environment;
  for (const auto& [k, v] : environment) env[k] = v;
  return RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                     install.bin() + "/" + BatchProgramFileName(), name, install.requests()},
                    env);
}

TEST(HardenedProcessTest, ClosedStandardDescriptorsPutNoByteInTheWrongFile) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX descriptors";
  BatchInstall install;
  install.CreateSandboxDesk();
  install.WriteRequest("open", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("open").exit_code, 0);
  const std::string expected_response = install.Response("open");
  const std::vector<std::string> expected_log = install.LogMessages();
  ASSERT_FALSE(expected_log.empty());
  std::remove(install.LogPath().c_str());

  for (const char* redirections : {"<&- >&- 2>&-", "<&-", ">&- 2>&-"}) {
    std::remove((install.requests() + "/open.out").c_str());
    const ProcessResult run = RunWithRedirections(install, "open", redirections);
    EXPECT_EQ(run.exit_code, 0) << redirections;
    EXPECT_EQ(install.Response("open"), expected_response) << redirections;
    EXPECT_EQ(install.LogMessages(), expected_log) << redirections;
    std::remove(install.LogPath().c_str());
  }
}

// The guard library reports, as the program ends, whether its process could
// be dumped and its core-file limit; the caller allowed core files.
TEST(HardenedProcessTest, ARunCannotBeDumped) {
#ifndef KESTREL_GUARD_PRELOAD_PATH
  GTEST_SKIP() << "no guard library in this build";
#else
  if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX process limits";
  BatchInstall install;
  install.CreateSandboxDesk();
  install.WriteRequest("guarded", UnsupportedRequest());
  const std::string report = install.root() + "/guard-report";
  std::map<std::string, std::string> env = install.environment;
  env["LD_PRELOAD"] = KESTREL_GUARD_PRELOAD_PATH;
  env["KESTREL_GUARD_REPORT"] = report;
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0";  // the library is not instrumented
  const ProcessResult run =
      RunProcess({"/bin/sh", "-c", "ulimit -c unlimited && exec \"$0\" \"$@\"",
                  install.bin() + "/" + BatchProgramFileName(), "guarded", install.requests()},
                 env);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ReadFileText(report), "dumpable=0 core=0\n");
  EXPECT_THAT(install.Response("guarded"), ::testing::HasSubstr("REQUEST_RETURN_CODE|1|1|50000"));
#endif
}

}  // namespace
}  // namespace kestrel::e2e
