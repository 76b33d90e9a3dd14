/*
 * Writes ODBC configuration files into a temporary directory, points the process environment at
 * them and then checks that the driver library can be read. The setup is the constructor of a
 * function-local static, so it runs on the first call of PrepareOdbcTestEnvironment, and later
 * calls repeat only the driver check.
 */
#include "support/odbc_test_environment.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "common/scoped_temp_dir.h"

namespace kestrel::testing {

namespace {

// The test's own configuration files, in a directory removed when the
// process ends, named to the driver manager and FreeTDS.
struct OdbcConfiguration {
  ScopedTempDir directory{"kestrel-odbc-"};
  OdbcConfiguration() {
    const std::string dir = directory.path().string();
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // environment names it.
    std::ofstream(dir + "/odbcinst.ini") << "[SQL Server]\n"
                                         << "Description=FreeTDS for the integration tests\n"
                                         << "Driver=" << KESTREL_TDS_DRIVER << "\n";
    std::ofstream(dir + "/odbc.ini");
    std::ofstream(dir + "/freetds.conf");
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("FREETDSCONF", (dir + "/freetds.conf").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // Takes the locale from the environment, so it has to follow the setenv of LC_ALL.
    std::setlocale(LC_ALL, "");
  }
};

}  // namespace

bool PrepareOdbcTestEnvironment(std::string& why) {
  static const OdbcConfiguration configuration;
  if (std::string(KESTREL_TDS_DRIVER).empty() || access(KESTREL_TDS_DRIVER, R_OK) != 0) {
    why = "FreeTDS's ODBC driver (libtdsodbc.so) is not installed";
    return false;
  }
  return true;
}

}  // namespace kestrel::testing
