#include "db/sandbox/demo_seed.h"

#include "db/sandbox/desk_admin.h"
#include "db/sandbox/desk_file.h"

namespace kestrel::db::sandbox {

// The text of demo_seed.sql, built into the program (see CMakeLists.txt).
extern const char kDemoSeedSql[];

void SeedDemonstrationData(DeskFile& desk, const DemoCredentials& credentials) {
  WriteTransaction transaction(desk);
  // The login and the users are added here, not in the SQL text: each password
  // is stored as a hash with a salt drawn at this moment.
  AddDatabaseLogin(desk, credentials.login_name, credentials.login_password);
  AddDeskUser(desk, "demo", "Demonstration User", credentials.user_password);
  AddDeskUser(desk, "jsmith", "Jane Smith", credentials.user_password);
  AddDeskUser(desk, "opsbot", "Operations Robot", credentials.user_password);
  desk.Run(kDemoSeedSql);
  transaction.Commit();
}

}  // namespace kestrel::db::sandbox
