#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/file_text.h"
#include "common/scoped_temp_dir.h"

namespace kestrel::e2e {

// The result of running a program to its end.
struct ProcessResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// True when the programs under test are the Windows build's: with
// KESTREL_E2E_WINDOWS_BIN naming the folder of its Kestrelbatch.exe and
// kestrel-sandbox.exe, which then run under Wine through KESTREL_E2E_WINE_RUN
// (tests/wine/wine-run.sh, which also takes a Kestrelbatch.reg beside the
// program into the registry). Otherwise this build's own programs run.
bool TestingWindowsBuild();
// The program files under test.
std::string BatchProgramPath();
std::string SandboxToolPath();
// "Kestrelbatch.exe" or "Kestrelbatch": the file name of the copy a test runs.
std::string BatchProgramFileName();
// An absolute path as the program under test spells it: "Z:\tmp\x" under Wine
// for "/tmp/x" (where the launcher does not convert it, as in a variable).
std::string NativePath(const std::string& path);

// Runs `argv` with `environment` added to this process's environment. A
// Windows program (".exe") runs through the Wine launcher, and its CR LF line
// ends in the output read as LF.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment = {},
                         const std::string& as_user = "");

// A scratch installation: a temporary directory holding a copy of the built
// Kestrelbatch (so its log lands there), its registry file, a request folder
// and, when asked for, a sandbox desk. Removed again at the end.
class BatchInstall {
 public:
  BatchInstall();
  BatchInstall(const BatchInstall&) = delete;
  BatchInstall& operator=(const BatchInstall&) = delete;

  const std::string& root() const { return root_; }
  std::string bin() const { return root_ + "/bin"; }
  std::string requests() const { return root_ + "/requests"; }
  std::string LogPath() const { return bin() + "/Kestrelbatch.log"; }
  // The sandbox desk CreateSandboxDesk makes.
  std::string DeskPath() const { return bin() + "/desk.sqlite"; }

  // Writes the registry file beside the executable with these login values.
  void WriteRegistry(const std::string& user, const std::string& password,
                     const std::string& server);
  // Creates a seeded sandbox desk beside the executable and points the registry
  // at it; its desk users get `user_password`.
  void CreateSandboxDesk(const std::string& user_password = kDeskUserPassword);

  // Writes <requests>/<name>.in from lines, each ended by CR LF.
  void WriteRequest(const std::string& name, const std::vector<std::string>& lines);
  // Runs the copy of Kestrelbatch with the arguments as given.
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment = {});
  // Runs the copy of Kestrelbatch as "env -i" does, the way cron or a service
  // manager starts it: nothing but `only` in its environment, no locale (and,
  // for the Windows build, the variables Wine needs to find its prefix).
  ProcessResult RunWithOnly(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& only = {});
  // Runs "Kestrelbatch <name> <requests>".
  ProcessResult RunRequest(const std::string& name);
  // Writes `lines` as the requests "w<W>r<R>" of `workers` workers with
  // `runs_each` runs each, and runs them: the workers side by side, each
  // worker's runs one after another. Returns each run's result by its name.
  std::map<std::string, ProcessResult> RunSideBySide(const std::vector<std::string>& lines,
                                                     int workers, int runs_each);

  bool ResponseExists(const std::string& name) const;
  std::string Response(const std::string& name) const;
  // The log's messages without their date prefix.
  std::vector<std::string> LogMessages() const;

  static constexpr const char* kDeskLogin = "kestrel";
  static constexpr const char* kDeskLoginPassword = "e2e-login-pass";
  static constexpr const char* kDeskUserPassword = "e2e-user-pass";

  std::map<std::string, std::string> environment;

 private:
  testing::ScopedTempDir directory_{"kestrel-e2e-"};
  std::string root_;
};

// The lines of a REQUEST_PROBLEM request for one object, followed by `more`
// (each a whole "NAME|1|1|VALUE" line).
std::vector<std::string> ProblemRequest(const std::string& method, const std::string& object_cid,
                                        const std::string& object_id,
                                        const std::vector<std::string>& more = {});

// A 127.0.0.1 port with nothing listening on it.
int ClosedPort();

using testing::ReadFileText;
// Writes `lines` to `path`, each ended by CR LF.
void WriteCrLfFile(const std::string& path, const std::vector<std::string>& lines);
std::vector<std::string> SplitCrLf(const std::string& text);

}  // namespace kestrel::e2e
