// kestrel-sandbox: the administration tool of sandbox service desks.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "db/sandbox/desk_file.h"
#include "tool_arguments.h"

namespace {

using namespace kestrel::sandbox_tool;

// Printed as it stands. Neither this text nor kCommands is derived from the other, so a new or
// renamed command has to be entered in both.
constexpr char kHelp[] = R"(usage: kestrel-sandbox COMMAND PATH [ARGUMENTS]

Creates and inspects sandbox service desks (one SQLite file each).

commands:
  create PATH [--login NAME]   create a desk with demonstration data; refuses
                               an existing PATH. The database login (default
                               "kestrel") gets KESTREL_SANDBOX_LOGIN_PASSWORD,
                               the desk users demo, jsmith and opsbot get
                               KESTREL_SANDBOX_USER_PASSWORD (or the options
                               --login-password / --user-password, which other
                               local users can see in the process list)
  tickets PATH                 list the tickets
  sessions PATH                list the application-server sessions
  add-user PATH USER_ID [--name FULL_NAME]
                               add a desk user; password from
                               KESTREL_SANDBOX_PASSWORD (or --password)
  add-login PATH LOGIN         add a database login; password as for add-user
  add-object PATH CID ID NAME [--customer ID] [--path PATH]
                               add an object (with its customer and path)
  add-scim PATH CID ID ITEM VALUE
                               add a SCIM item of an object
  add-config PATH GROUP NAME VALUE
                               append an entry to a configuration group
  set-server-down PATH on|off  mark the application server down or up

exit status: 0 done, 1 failed, 2 wrong command line.
)";

struct NamedCommand {
  const char* name;
  Command run;
};

// Searched from the top for an exact, case-sensitive match: "Tickets" or "ticket" does not find
// "tickets".
constexpr NamedCommand kCommands[] = {
    {"create", CreateCommand},       {"tickets", TicketsCommand},
    {"sessions", SessionsCommand},   {"add-user", AddUserCommand},
    {"add-login", AddLoginCommand},  {"add-object", AddObjectCommand},
    {"add-scim", AddScimCommand},    {"add-config", AddConfigCommand},
    {"set-server-down", SetServerDownCommand},
};

}  // namespace

// Picks the command by the first argument and turns its outcome into the exit status. Error
// messages go to stderr, so stdout carries only the help text and whatever a command prints there.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "kestrel-sandbox: no command given; see kestrel-sandbox --help\n";
    return kExitUsage;
  }
  // Tested before the table, so help needs no PATH. Asked-for help is a success on stdout, unlike
  // the missing command above, which is a usage error.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kHelp;
    return kExitOk;
  }
  for (const NamedCommand& command : kCommands) {
    if (args[0] != command.name) continue;
    try {
      // The command gets only what follows its name: `tickets desk.db` passes one argument,
      // "desk.db".
      return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
      // Handlers are tried in order, so this one stays ahead of the general one: a wrong command
      // line exits with kExitUsage and points to the help, other exceptions with kExitFailure.
      std::cerr << "kestrel-sandbox: " << e.what() << "; see kestrel-sandbox --help\n";
      return kExitUsage;
    } catch (const std::exception& e) {
      std::cerr << "kestrel-sandbox " << command.name << ": " << e.what() << '\n';
      return kExitFailure;
    }
  }
  // Reached only when no name matched, since a matching command returns from its try block or from
  // a handler.
  std::cerr << "kestrel-sandbox: unknown command '" << args[0] << "'; see kestrel-sandbox --help\n";
  return kExitUsage;
}
