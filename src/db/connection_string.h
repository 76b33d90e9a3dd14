#pragma once

#include <string>

namespace kestrel::db {

// The ODBC driver every connection names, as it must be registered with the
// driver manager (odbcinst.ini's section, or the Windows driver list). Its one
// home: the ODBC back end and the self-check read it from here.
inline constexpr char kDriverName[] = "SQL Server";

// The login and target of the run's one database connection: uid, password
// and server from the login settings, the fixed database and driver.
// It holds the password: never log it.
struct ConnectionString {
  std::string uid;
  std::string password;
  std::string server;
  std::string database = "Object";
  std::string driver = std::string("{") + kDriverName + "}";

  // The form the ODBC driver manager reads: UID, PWD, SERVER, DATABASE and
  // DRIVER. A value that
  // holds ';', '{', '}' or outer blanks is brace-quoted with '}' doubled, so
  // no setting can add keys of its own.
  std::string OdbcText() const;
};

// Quotes one value of an ODBC connection string where needed (see OdbcText).
std::string OdbcAttributeValue(const std::string& value);

}  // namespace kestrel::db
