/*
 * Searches a refused login's records for two error numbers, the unopenable database first, so that
 * it wins when both are present; other records give an empty cause and hint.
 */
#include "db/sandbox/login_hint.h"

namespace kestrel::db::sandbox {

SandboxLoginHint SandboxLoginHintFor(const std::vector<DbError>& records, const std::string& desk) {
  if (HasRecord(records, "", kServerCannotOpenDatabase)) {
    return {desk + " is not a sandbox desk",
            "point \"Server\" at a desk made by kestrel-sandbox create"};
  }
  if (HasRecord(records, "", kServerLoginFailed)) {
    return {{},
            "the desk refused the login: check \"User\" and \"Password\" against the desk's logins "
            "(kestrel-sandbox add-login)"};
  }
  return {};
}

}  // namespace kestrel::db::sandbox
