#include "support/odbc_test_environment.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/tds_peer.h"

namespace kestrel::testing {

namespace {

// The configuration directory; removed when the process ends.
struct ConfigurationDirectory {
  std::string path;
  ~ConfigurationDirectory() {
    for (const char* name : {"/odbcinst.ini", "/odbc.ini", "/freetds.conf"}) {
      std::remove((path + name).c_str());
    }
    rmdir(path.c_str());
  }
};

}  // namespace

bool PrepareOdbcTestEnvironment(std::string& why) {
  static const ConfigurationDirectory directory{[] {
    const std::string dir = MakeTemporaryDirectory();
    std::ofstream(dir + "/odbcinst.ini") << "[SQL Server]\n"
                                         << "Description=FreeTDS for the integration tests\n"
                                         << "Driver=" << KESTREL_TDS_DRIVER << "\n";
    std::ofstream(dir + "/odbc.ini");
    std::ofstream(dir + "/freetds.conf");
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("FREETDSCONF", (dir + "/freetds.conf").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    return dir;
  }()};
  if (std::string(KESTREL_TDS_DRIVER).empty() || access(KESTREL_TDS_DRIVER, R_OK) != 0) {
    why = "FreeTDS's ODBC driver (libtdsodbc.so) is not installed";
    return false;
  }
  return !directory.path.empty();
}

}  // namespace kestrel::testing
