#pragma once

#include <string>

namespace kestrel::testing {

// Points the ODBC driver manager and FreeTDS at configuration of the test's
// own, once per process and before any ODBC call: an odbcinst.ini that
// registers the driver "SQL Server" (FreeTDS's libtdsodbc.so), an empty
// odbc.ini and an empty freetds.conf; and runs under the C.UTF-8 locale, as
// the program does (setlocale(LC_ALL, "")). Returns false, with `why` set,
// when the driver library is not installed.
bool PrepareOdbcTestEnvironment(std::string& why);

}  // namespace kestrel::testing
