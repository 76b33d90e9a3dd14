#pragma once

#include <optional>
#include <string_view>

#include "db/backend.h"

namespace kestrel::db {

// The PATH of a server setting of the form "sandbox:PATH" (as written, possibly
// empty), or nullopt when the setting names a production server. The only
// place that knows the prefix.
std::optional<std::string_view> SandboxDeskOf(std::string_view server);

// An opener that sends a server setting of the form "sandbox:PATH" to the
// sandbox desk, with PATH alone as the connection string's server, and every
// other one to the production (ODBC) back end as it stands.
BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox);

}  // namespace kestrel::db
