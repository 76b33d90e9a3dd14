// The executable: wires the real platform services and database back ends
// into one run state and hands control to Main. The outcome of a run travels
// only in the response and log files; the exit status is always 0.
#include <clocale>

#include "db/backend_router.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/sandbox_backend.h"
#include "main/main_routine.h"
#include "platform/file_registry.h"
#include "platform/posix/current_program.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/process_start.h"
#include "platform/posix/registry_file_path.h"
#include "run/run_state.h"

int main(int argc, char** argv) {
  kestrel::StartPosixProcess();
  // Text crosses the ODBC driver in the locale's character set.
  std::setlocale(LC_ALL, "");

  kestrel::ProgramIdentity program = kestrel::CurrentProgram(argc, argv);
  kestrel::PosixClock clock;
  kestrel::PosixFileSystem files;
  kestrel::FileRegistry registry(
      kestrel::RegistryFilePath(program.program_directory, program.program_name));

  const std::string program_directory = program.program_directory;
  kestrel::db::BackendOpener open_database = kestrel::db::RouteByServer(
      kestrel::db::odbc::OpenOdbcBackend,
      [program_directory](const kestrel::db::ConnectionString& cs) {
        return kestrel::db::sandbox::OpenSandboxBackend(cs, program_directory);
      });

  kestrel::RunState state(
      kestrel::Services{clock, files, registry, std::move(program), std::move(open_database)});
  kestrel::Main(state);
  return 0;
}
