/*
 * Commands that add a user, a database login, an object, a SCIM item or a configuration entry to
 * an existing desk. Each one parses its words, checks the number of positionals and converts or
 * fetches its values first, so a wrong command line throws UsageError before the desk is opened.
 * ChangeDesk then opens the file named by positional 0, applies the change in one write
 * transaction and reports it.
 */
#include <iostream>

#include "commands.h"
#include "db/sandbox/desk_admin.h"
#include "db/sandbox/desk_file.h"
#include "tool_arguments.h"

namespace kestrel::sandbox_tool {

using db::sandbox::DeskFile;
using db::sandbox::WriteTransaction;

namespace {

// Shared by add-user and add-login; read only when --password is absent or empty.
constexpr char kPasswordVariable[] = "KESTREL_SANDBOX_PASSWORD";

// Runs `change` on the desk at `path` in one write transaction.
template <typename Change>
int ChangeDesk(const std::string& path, Change change, const std::string& done) {
  auto desk = DeskFile::OpenExisting(path);
  // Declared after `desk`, so it is destroyed before the desk it refers to. An exception from
  // `change` skips both Commit and the success line.
  WriteTransaction transaction(*desk);
  change(*desk);
  transaction.Commit();
  std::cout << done << '\n';
  return kExitOk;
}

}  // namespace

int AddUserCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {"name", "password"});
  arguments.ExpectPositionals(2);
  const std::string& user = arguments.Positional(1);
  const std::string password = SecretFrom(arguments, "password", kPasswordVariable);
  // An omitted --name reaches AddDeskUser as an empty string, not as a missing value.
  const std::string name = arguments.Option("name").value_or("");
  return ChangeDesk(
      arguments.Positional(0),
      [&](DeskFile& desk) { db::sandbox::AddDeskUser(desk, user, name, password); },
      "added desk user " + user);
}

int AddLoginCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {"password"});
  arguments.ExpectPositionals(2);
  const std::string& login = arguments.Positional(1);
  const std::string password = SecretFrom(arguments, "password", kPasswordVariable);
  return ChangeDesk(
      arguments.Positional(0),
      [&](DeskFile& desk) { db::sandbox::AddDatabaseLogin(desk, login, password); },
      "added database login " + login);
}

int AddObjectCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {"customer", "path"});
  arguments.ExpectPositionals(4);
  const std::string& cid = arguments.Positional(1);
  const int64_t id = ObjectIdFrom(arguments.Positional(2));
  return ChangeDesk(
      arguments.Positional(0),
      [&](DeskFile& desk) {
        // The options stay optional here: without --customer the call gets nullopt, which differs
        // from an empty text given on the command line.
        db::sandbox::AddObject(desk, cid, id, arguments.Positional(3), arguments.Option("customer"),
                               arguments.Option("path"));
      },
      "added object " + cid + " " + std::to_string(id));
}

int AddScimCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {});
  arguments.ExpectPositionals(5);
  const int64_t id = ObjectIdFrom(arguments.Positional(2));
  return ChangeDesk(
      arguments.Positional(0),
      [&](DeskFile& desk) {
        db::sandbox::AddScimItem(desk, arguments.Positional(1), id, arguments.Positional(3),
                                 arguments.Positional(4));
      },
      "added SCIM item " + arguments.Positional(3));
}

int AddConfigCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {});
  arguments.ExpectPositionals(4);
  return ChangeDesk(
      arguments.Positional(0),
      [&](DeskFile& desk) {
        // Positionals 1 to 3 are GROUP, NAME and VALUE, in the order of the usage text.
        db::sandbox::AddConfigurationEntry(desk, arguments.Positional(1), arguments.Positional(2),
                                           arguments.Positional(3));
      },
      "added configuration entry " + arguments.Positional(2));
}

}  // namespace kestrel::sandbox_tool
