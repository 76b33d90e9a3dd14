/*
 * Chooses between two openers by the prefix of the server setting, and strips that prefix before
 * the sandbox opener sees it.
 */
#include "db/backend_router.h"

namespace kestrel::db {

std::optional<std::string_view> SandboxDeskOf(std::string_view server) {
  constexpr std::string_view kSandboxServerPrefix = "sandbox:";
  if (!server.starts_with(kSandboxServerPrefix)) return std::nullopt;
  return server.substr(kSandboxServerPrefix.size());
}

BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox) {
  return [production = std::move(production),
          sandbox = std::move(sandbox)](const ConnectionString& cs) -> std::unique_ptr<Backend> {
    const std::optional<std::string_view> desk = SandboxDeskOf(cs.server);
    if (!desk) return production(cs);
    ConnectionString desk_cs = cs;
    // The view points into cs.server, not into the copy, so overwriting the copy's server leaves
    // it intact.
    desk_cs.server = std::string(*desk);
    return sandbox(desk_cs);
  };
}

}  // namespace kestrel::db
