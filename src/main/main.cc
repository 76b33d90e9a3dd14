// The executable: wires the real platform services and database back ends
// into one run state and hands control to Main. The outcome of a run travels
// only in the response and log files; the exit status is always 0.
#include <clocale>

#include "db/backend_router.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/sandbox_backend.h"
#include "main/main_routine.h"
#include "platform/system_platform.h"
#include "run/run_state.h"

int main(int argc, char** argv) {
  // Text crosses the ODBC driver in the locale's character set.
  std::setlocale(LC_ALL, "");

  kestrel::SystemPlatform platform = kestrel::OpenSystemPlatform(argc, argv);

  kestrel::db::BackendOpener open_database = kestrel::db::RouteByServer(
      kestrel::db::odbc::OpenOdbcBackend,
      [program = platform.program](const kestrel::db::ConnectionString& cs) {
        return kestrel::db::sandbox::OpenSandboxBackend(cs, program);
      });

  kestrel::RunState state(kestrel::Services{*platform.clock, *platform.files, *platform.registry,
                                            std::move(platform.program),
                                            std::move(open_database)});
  kestrel::Main(state);
  return 0;
}
