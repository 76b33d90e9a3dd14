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
#include "db/odbc/driver_registration.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/sandbox_backend.h"
#include "main/command_line.h"
#include "main/front_door.h"
#include "main/main_routine.h"
#include "main/self_check.h"
#include "platform/system_platform.h"
#include "run/log_file.h"
#include "run/login_settings.h"
#include "run/run_journal.h"
#include "run/run_state.h"

namespace {

// Where this installation's login settings are read from, in words for --help.
std::string SettingsLocation(const kestrel::SystemPlatform& platform) {
  if (!platform.settings_file.empty()) return platform.settings_file;
  return std::string("HKEY_LOCAL_MACHINE\\") + kestrel::kLoginSettingsKey;
}

}  // namespace

int main(int argc, char** argv) {
  kestrel::SystemPlatform platform = kestrel::OpenSystemPlatform(argc, argv);
  const std::string settings_location = SettingsLocation(platform);

  kestrel::db::BackendOpener open_database = kestrel::db::RouteByServer(
      kestrel::db::odbc::OpenOdbcBackend,
      [program = platform.program](const kestrel::db::ConnectionString& cs) {
        return kestrel::db::sandbox::OpenSandboxBackend(cs, program);
      });

  const kestrel::FrontDoorOption option = kestrel::FrontDoorOptionOf(platform.program.arguments);
  kestrel::RunState state(kestrel::Services{*platform.clock, *platform.files, *platform.registry,
                                            std::move(platform.program), std::move(open_database)});
  switch (option) {
    case kestrel::FrontDoorOption::kHelp:
      std::fputs(kestrel::UsageText(settings_location, kestrel::LogFilePath(state)).c_str(),
                 stdout);
      return 0;
    case kestrel::FrontDoorOption::kVersion:
      std::fputs(kestrel::VersionText().c_str(), stdout);
      return 0;
    case kestrel::FrontDoorOption::kCheck: {
      kestrel::SelfCheckSetup setup{
          platform.settings_file, platform.text_encoding, kestrel::db::odbc::InspectOdbcDriver,
          [&state](const std::string& server) {
            return kestrel::PathFromProgramDirectory(
                state.services.program, kestrel::db::SandboxDeskOf(server).value_or(""));
          }};
      return kestrel::RunSelfCheck(state, setup, std::cout);
    }
    case kestrel::FrontDoorOption::kNone:
      break;
  }
  const kestrel::RunJournal journal(state, platform.settings_file);
  kestrel::Main(state);
  if (const std::optional<kestrel::RunError> failure = journal.Write(state)) {
    std::fprintf(
        stderr, "Kestrelbatch: the run journal was not written: %s\n",
        failure->context().empty() ? failure->description().c_str() : failure->context().c_str());
  }
  return 0;
}
