#pragma once

#include <string>

namespace kestrel::db::sandbox {

class DeskFile;

// The secrets of a demonstration desk. They are given by whoever creates the
// desk (the tool takes them from its environment or command line); the code
// holds no password of its own.
struct DemoCredentials {
  std::string login_name = "kestrel";  // the database login
  std::string login_password;
  std::string user_password;  // of every seeded desk user
};

// Fills an empty desk with the demonstration data described in
// docs/sandbox-desk.md: one database login, desk users, enumerations,
// not-supported codes, customers and objects, configuration groups, SCIM
// items and two tickets (demo_seed.sql, with the login and users added in
// code). Runs in one transaction.
void SeedDemonstrationData(DeskFile& desk, const DemoCredentials& credentials);

}  // namespace kestrel::db::sandbox
