// The executable: wires the real platform services and database back ends
// into one run state and hands control to Main. The outcome of a run travels
// only in the response and log files; the exit status is 0. The options that
// stand for the whole command line (--help, --version, --check) answer on
// standard output instead and never touch the log or a request.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "db/backend.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/sandbox_backend.h"
#include "main/command_line.h"
#include "main/front_door.h"
#include "main/main_routine.h"
#include "main/self_check.h"
#include "platform/installed_paths.h"
#include "platform/system_platform.h"
#include "run/run_journal.h"
#include "run/run_state.h"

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
    case kestrel::FrontDoorOption::kCheck: {
      kestrel::SelfCheckSetup setup{platform.text_encoding, kestrel::db::odbc::InspectOdbcDriver,
                                    [&state](const std::string& server) {
                                      return kestrel::PathFromStateDirectory(
                                          state.services.installation,
                                          kestrel::db::SandboxDeskOf(server).value_or(""));
                                    }};
      setup.odbc_login_hint = kestrel::db::odbc::OdbcLoginHint;
      return kestrel::RunSelfCheck(state, setup, std::cout);
    }
    case kestrel::FrontDoorOption::kNone:
      if (hint_usage) std::fputs(kestrel::UsageHint().c_str(), stderr);
      break;
  }
  const kestrel::RunJournal journal(state);
  kestrel::Main(state);
  if (const std::optional<kestrel::RunError> failure = journal.Write(state)) {
    std::fprintf(
        stderr, "Kestrelbatch: the run journal was not written: %s\n",
        failure->context().empty() ? failure->description().c_str() : failure->context().c_str());
  }
  return 0;
}
