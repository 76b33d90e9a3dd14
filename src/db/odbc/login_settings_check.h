#pragma once

#include "db/connection_string.h"

namespace kestrel::db::odbc {

// Refuses (DatabaseFailure, before any connection is tried) login settings
// that the driver manager and driver cannot receive as the values they are.
// unixODBC with FreeTDS does not undo the doubling of '}' inside a
// brace-quoted value: it ends the value at the first "};", so a '}' in a
// setting would either be sent wrong or let the setting add keys of its own.
// The failure names the setting, never its value.
void CheckLoginSettingsArePassable(const ConnectionString& connection_string);

}  // namespace kestrel::db::odbc
