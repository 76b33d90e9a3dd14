// kestrel-sandbox: the administration tool of sandbox service desks.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "kestrel_version.h"
#include "tool_arguments.h"

namespace {

using namespace kestrel::sandbox_tool;

// One command as the dispatcher and both help texts see it: `name` is compared with the first
// word, `run` gets the words after it.
struct NamedCommand {
  const char* name;
  Command run;
  const char* usage;        // the words after "kestrel-sandbox"
  const char* description;  // lines indented for the help
};

// Dispatch, the general help and the command help all read this table, so a new command needs only
// an entry here and a function of type Command. Line breaks in a description are written out
// because PrintIndented indents line by line and does not wrap.
constexpr NamedCommand kCommands[] = {
    {"create", CreateCommand, "create PATH [--login NAME]",
     "create a desk with demonstration data, readable by its owner only;\n"
     "refuses an existing PATH and leaves nothing behind when it fails.\n"
     "The database login (default \"kestrel\") gets\n"
     "KESTREL_SANDBOX_LOGIN_PASSWORD, the desk users demo, jsmith and opsbot\n"
     "get KESTREL_SANDBOX_USER_PASSWORD (or the options --login-password /\n"
     "--user-password, which other local users can see in the process list)"},
    {"tickets", TicketsCommand, "tickets PATH", "list the tickets"},
    {"sessions", SessionsCommand, "sessions PATH",
     "list the application-server sessions (live, ended or expired)"},
    {"add-user", AddUserCommand, "add-user PATH USER_ID [--name FULL_NAME]",
     "add a desk user; password from KESTREL_SANDBOX_PASSWORD (or --password)"},
    {"add-login", AddLoginCommand, "add-login PATH LOGIN",
     "add a database login; password as for add-user"},
    {"add-object", AddObjectCommand, "add-object PATH CID ID NAME [--customer ID] [--path PATH]",
     "add an object (with its customer and path); a CID has at most 4\n"
     "bytes, the size the desk's procedures declare for it"},
    {"add-scim", AddScimCommand, "add-scim PATH CID ID ITEM VALUE",
     "add a SCIM item of an object that is on the desk"},
    {"add-config", AddConfigCommand, "add-config PATH GROUP NAME VALUE",
     "append an entry to a configuration group"},
    {"set-server-down", SetServerDownCommand, "set-server-down PATH on|off",
     "mark the application server down or up"},
};

// Each line of `text` indented by `indent` spaces.
void PrintIndented(std::string_view text, int indent) {
  // For "ab\ncd" (size 5) the first pass prints "ab" and sets begin to 3; the second finds no
  // newline, so min turns npos into 5, prints "cd" and sets begin to 6, which ends the loop.
  // Because of the <=, an empty text still prints one line.
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::cout << std::string(static_cast<size_t>(indent), ' ') << text.substr(begin, end - begin)
              << '\n';
    begin = end + 1;
  }
}

void PrintHelp() {
  std::cout << "usage: kestrel-sandbox COMMAND PATH [ARGUMENTS]\n"
               "       kestrel-sandbox COMMAND --help\n"
               "       kestrel-sandbox --help | --version\n\n"
               "Creates and inspects sandbox service desks (one SQLite file each).\n\n"
               "commands:\n";
  for (const NamedCommand& command : kCommands) {
    std::cout << "  " << command.usage << '\n';
    PrintIndented(command.description, 6);
  }
  std::cout << "\nAn argument that starts with - is an option; put -- before a PATH or value\n"
               "that starts with - (kestrel-sandbox create -- -odd.sqlite).\n"
               "\nexit status: 0 done, 1 failed, 2 wrong command line.\n";
}

void PrintCommandHelp(const NamedCommand& command) {
  std::cout << "usage: kestrel-sandbox " << command.usage << "\n\n";
  PrintIndented(command.description, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name, so args[0] is the command.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // A missing command is an error on standard error with exit code 2, while help that was asked
    // for goes to standard output with 0.
    std::cerr << "kestrel-sandbox: no command given; see kestrel-sandbox --help\n";
    return kExitUsage;
  }
  // Tested before the table, so a command named "help" could not be reached.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp();
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "kestrel-sandbox (Kestrelbatch) " << kestrel::kProjectVersion << '\n';
    return kExitOk;
  }
  for (const NamedCommand& command : kCommands) {
    if (args[0] != command.name) continue;
    // Only the word right after the command counts as a call for help. "tickets -h" prints the
    // help, while "tickets -- -h" goes on to the command and lists the desk file named "-h".
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
      PrintCommandHelp(command);
      return kExitOk;
    }
    // UsageError is itself a std::exception, so its handler has to come first; in the other order
    // a wrong command line would exit with 1 and lose its usage line.
    try {
      // Drops the command name, which makes the desk PATH positional 0 in the commands.
      return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
      std::cerr << "kestrel-sandbox " << command.name << ": " << e.what()
                << "\nusage: kestrel-sandbox " << command.usage << '\n';
      return kExitUsage;
    } catch (const std::exception& e) {
      std::cerr << "kestrel-sandbox " << command.name << ": " << e.what() << '\n';
      return kExitFailure;
    }
  }
  // Reached only when no name matched, since a matching entry returns on each of its paths.
  std::cerr << "kestrel-sandbox: unknown command '" << args[0] << "'; see kestrel-sandbox --help\n";
  return kExitUsage;
}
