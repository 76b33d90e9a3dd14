/*
 * Creates a new desk file and fills it with demonstration data. Both passwords are fetched before
 * CreateNew runs, so a missing one ends in UsageError before any file is created.
 */
#include <iostream>

#include "commands.h"
#include "db/sandbox/demo_seed.h"
#include "db/sandbox/desk_file.h"
#include "tool_arguments.h"

namespace kestrel::sandbox_tool {

using db::sandbox::DemoCredentials;
using db::sandbox::DeskFile;

int CreateCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {"login", "login-password", "user-password"});
  arguments.ExpectPositionals(1);
  DemoCredentials credentials;
  // Without --login the name DemoCredentials starts with stays in place; a given value replaces
  // it, even an empty one.
  if (auto login = arguments.Option("login")) credentials.login_name = *login;
  credentials.login_password =
      SecretFrom(arguments, "login-password", "KESTREL_SANDBOX_LOGIN_PASSWORD");
  credentials.user_password =
      SecretFrom(arguments, "user-password", "KESTREL_SANDBOX_USER_PASSWORD");

  const std::string& path = arguments.Positional(0);
  // Refuses an existing path; a failure leaves nothing behind.
  DeskFile::CreateNew(path, [&](DeskFile& desk) { SeedDemonstrationData(desk, credentials); });
  // Names the login but neither password.
  std::cout << "created desk " << path << " (database login '" << credentials.login_name
            << "'; desk users demo, jsmith, opsbot)\n";
  return kExitOk;
}

}  // namespace kestrel::sandbox_tool
