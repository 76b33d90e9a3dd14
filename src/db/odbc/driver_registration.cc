/*
 * Reports what the driver manager's configuration says about a driver, and can load that driver's
 * library ahead of use. Inspection gathers the configuration locations, then the registered names,
 * and looks up the library only if the wanted name is among them. Both entry points resolve the
 * library through the same configuration lookup, so they agree on which file is meant.
 */
#include "db/odbc/driver_registration.h"

// windows.h (through odbc_api.h) must come before odbcinst.h on Windows.
#include "db/odbc/odbc_api.h"

#include <odbcinst.h>

#include <vector>

#include "platform/file_access.h"
#include "platform/shared_library.h"

#ifndef _WIN32
// unixODBC's installer library tells where it reads its configuration
// ("odbcinst -j" prints these); its public header leaves them out.
extern "C" {
char* odbcinst_system_file_path(char* buffer);
char* odbcinst_system_file_name(char* buffer);
char* odbcinst_user_file_path(char* buffer);
char* odbcinst_user_file_name(char* buffer);
}
#endif

namespace kestrel::db::odbc {

namespace {

constexpr int kBufferSize = 4096;

std::vector<std::string> LooksIn() {
#ifdef _WIN32
  return {"drivers from HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI",
          "system data sources from HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI",
          "user data sources from HKEY_CURRENT_USER\\SOFTWARE\\ODBC\\ODBC.INI"};
#else
  char directory[kBufferSize];
  char name[kBufferSize];
  // Copied into a std::string at once, because `directory` is filled again below for the user's
  // path.
  const std::string system_directory = odbcinst_system_file_path(directory);
  const std::string drivers = system_directory + "/" + odbcinst_system_file_name(name);
  const std::string user_directory = odbcinst_user_file_path(directory);
  const std::string user_drivers = user_directory + "/" + odbcinst_user_file_name(name);
  return {"drivers from " + drivers, "user drivers from " + user_drivers,
          "system data sources from " + system_directory + "/odbc.ini"};
#endif
}

// The library the driver manager loads for `driver_name`; empty when its
// configuration names none.
std::string DriverLibrary(const std::string& driver_name) {
  char library[kBufferSize] = "";
  // A result of zero or less covers a missing section, a missing key and an empty value alike, so
  // callers need to test only for an empty string.
  if (SQLGetPrivateProfileString(driver_name.c_str(), "Driver", "", library, sizeof library,
                                 "ODBCINST.INI") <= 0)
    return {};
  return library;
}

}  // namespace

DriverFacts InspectOdbcDriver(const std::string& driver_name) {
  DriverFacts facts;
  facts.looks_in = LooksIn();

  // One byte is held back from the call: 65536 - 1 = 65535 is the largest value a WORD holds,
  // while 65536 itself would wrap to 0.
  std::vector<char> names(64 * 1024);
  WORD length = 0;
  if (SQLGetInstalledDrivers(names.data(), static_cast<WORD>(names.size() - 1), &length)) {
    // Puts a terminator in the byte the call was not offered, so building a string from the last
    // name cannot read past the buffer.
    names.back() = '\0';
    // Names separated by NUL, ended by an empty one.
    for (const char* name = names.data(); *name != '\0' && name < names.data() + names.size();
         name += std::string(name).size() + 1) {
      facts.registered.emplace_back(name);
      // The comparison is exact, so a name that differs only in letter case leaves the driver
      // unregistered here.
      if (facts.registered.back() == driver_name) facts.driver_registered = true;
    }
  }
  if (facts.driver_registered) {
    facts.driver_library = DriverLibrary(driver_name);
    if (!facts.driver_library.empty()) {
      const FileAccess access = InspectFileAccess(facts.driver_library);
      // A library that exists but cannot be read counts as absent.
      facts.driver_library_exists = access.exists && access.readable;
    }
  }
  return facts;
}

void LoadOdbcDriverLibrary(const std::string& driver_name) {
  if (const std::string library = DriverLibrary(driver_name); !library.empty())
    static_cast<void>(LoadLibraryForGood(library));
}

}  // namespace kestrel::db::odbc
