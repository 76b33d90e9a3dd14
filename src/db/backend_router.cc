#include "db/backend_router.h"

namespace kestrel::db {

BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox) {
  return [production = std::move(production),
          sandbox = std::move(sandbox)](const ConnectionString& cs) -> std::unique_ptr<Backend> {
    if (cs.server.rfind(kSandboxServerPrefix, 0) == 0) return sandbox(cs);
    return production(cs);
  };
}

}  // namespace kestrel::db
