// The executable: wires the real platform services and database back ends
// into one run state and hands control to Main. The outcome of a run travels
// in the response and log files; the exit status is 0, or with
// KESTRELBATCH_EXIT_STATUS=outcome 1 for a run that failed as the journal
// counts it (RunFailed), so a service manager or cron sees it. A failed run
// also leaves one event in the system's event log (Windows). The options
// that stand for the whole command line (--help, --version, --check,
// --probe, --metrics) answer on standard output instead and never touch the
// log, the journal or a request.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "db/backend.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/login_hint.h"
#include "db/sandbox/sandbox_backend.h"
#include "main/command_line.h"
#include "main/front_door.h"
#include "main/main_routine.h"
#include "main/probe.h"
#include "main/run_metrics.h"
#include "main/self_check.h"
#include "platform/environment.h"
#include "platform/event_log.h"
#include "platform/installed_paths.h"
#include "platform/left_running.h"
#include "platform/system_platform.h"
#include "run/failed_run_event.h"
#include "run/run_journal.h"
#include "run/run_state.h"

namespace {

// What --check and --probe need beyond the run state: the platform's
// answers and the back ends' own diagnoses.
kestrel::SelfCheckSetup CheckSetup(const kestrel::SystemPlatform& platform,
                                   kestrel::RunState& state) {
  kestrel::SelfCheckSetup setup{platform.text_encoding, kestrel::db::odbc::InspectOdbcDriver,
                                [&state](const std::string& server) {
                                  return kestrel::PathFromStateDirectory(
                                      state.services.installation,
                                      kestrel::db::SandboxDeskOf(server).value_or(""));
                                }};
  setup.odbc_login_hint = kestrel::db::odbc::OdbcLoginHint;
  setup.odbc_name_lookup = [](const std::string& server) {
    return kestrel::db::odbc::FindStalledNameLookup(server);
  };
  setup.sandbox_login_hint = kestrel::db::sandbox::SandboxLoginHintFor;
  setup.request_folders = kestrel::EnvironmentPathList(kestrel::kCheckFoldersVariable);
  return setup;
}

}  // namespace

int main(int argc, char** argv) {
  kestrel::SystemPlatform platform = kestrel::OpenSystemPlatform(argc, argv);

  kestrel::db::BackendOpener open_database = kestrel::db::RouteByServer(
      kestrel::db::odbc::OpenOdbcBackend,
      [installation = platform.installation](const kestrel::db::ConnectionString& cs) {
        return kestrel::db::sandbox::OpenSandboxBackend(cs, installation);
      });

  const kestrel::FrontDoorOption option = kestrel::FrontDoorOptionOf(platform.program.arguments);
  // A person who typed an incomplete command line is told how to use it; a
  // calling program (its standard error no terminal) sees nothing new.
  const bool hint_usage = platform.standard_error_is_terminal &&
                          !kestrel::CommandLineNamesNameAndDirectory(platform.program.arguments);
  kestrel::RunState state(kestrel::Services{
      *platform.clock, *platform.files, *platform.registry, std::move(platform.program),
      std::move(platform.installation), std::move(open_database)});
  switch (option) {
    case kestrel::FrontDoorOption::kHelp:
      std::fputs(kestrel::UsageText(state.services.installation).c_str(), stdout);
      return 0;
    case kestrel::FrontDoorOption::kVersion:
      std::fputs(kestrel::VersionText().c_str(), stdout);
      return 0;
    case kestrel::FrontDoorOption::kCheck:
      return kestrel::EndOfProcess(
          kestrel::RunSelfCheck(state, CheckSetup(platform, state), std::cout));
    case kestrel::FrontDoorOption::kProbe: {
      // The probe may leave a log-in that outlived its bound behind in
      // another thread: the process ends here, without waiting for it.
      const int status = kestrel::RunProbe(state, CheckSetup(platform, state), std::cout);
      std::cout.flush();
      std::fflush(stdout);
      std::_Exit(status);
    }
    case kestrel::FrontDoorOption::kMetrics:
      return kestrel::WriteRunMetrics(state, std::cout, std::cerr);
    case kestrel::FrontDoorOption::kNone:
      if (hint_usage) std::fputs(kestrel::UsageHint().c_str(), stderr);
      break;
  }
  const kestrel::RunJournal journal(state);
  kestrel::Main(state);
  const std::optional<kestrel::RunError> journal_failure = journal.Write(state);
  if (journal_failure) {
    std::fprintf(stderr, "Kestrelbatch: the run journal was not written: %s\n",
                 journal_failure->context().empty() ? journal_failure->description().c_str()
                                                    : journal_failure->context().c_str());
  }
  if (const std::optional<std::string> event =
          kestrel::FailedRunEventText(state, journal, journal_failure)) {
    kestrel::ReportErrorEvent(*event);
  }
  const bool outcome_status = kestrel::EnvironmentText(kestrel::kExitStatusVariable) == "outcome";
  // A database step that ran out left its driver call running: the process
  // ends without waiting for it.
  return kestrel::EndOfProcess(outcome_status && kestrel::RunFailed(state.record) ? 1 : 0);
}
