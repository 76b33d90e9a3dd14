// make-login-key: makes the login dialog's scramble key of this installation,
// unless there is one. Exit codes: 0 made or kept, 1 it could not be made,
// 2 a bad command line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_version.h"
#include "login/scramble_key_file.h"
#include "login/scramble_text.h"
#include "platform/cryptography.h"
#include "platform/run_error.h"
#include "platform/system_platform.h"

namespace {

// Also returned after --help and --version.
constexpr int kMadeOrKept = 0;
constexpr int kNotMade = 1;
constexpr int kBadCommandLine = 2;

// Windows keeps text files with CR LF (a key file reads either way), and
// names an environment variable as %NAME%.
#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#define KEY_FILE_VARIABLE "%KESTREL_LOGIN_KEY_FILE%"
#else
constexpr std::string_view kLineEnd = "\n";
#define KEY_FILE_VARIABLE "$KESTREL_LOGIN_KEY_FILE"
#endif

// KEY_FILE_VARIABLE is a macro because only a literal can be joined to the string literals around
// it at compile time.
constexpr char kUsage[] =
    "Usage: make-login-key [--from SOURCE] [KEY_FILE]\n"
    "Makes the scramble key the login dialog saves passwords with: one line of\n"
    "8 printable ASCII characters in KEY_FILE, by default the file that\n" KEY_FILE_VARIABLE
    " names, else KestrelLogin.key beside this program.\n"
    "An existing key file is never changed: the passwords saved with it would\n"
    "no longer read.\n\n"
    "  --from SOURCE  copy the key in the key file SOURCE (a key machines share)\n"
    "                 instead of drawing a new one\n"
    "  --version      show the version and exit\n"
    "  --help         show this text and exit\n";

// An empty string means not given: main then uses the default path for key_file, and draws a new
// key when source is empty.
struct CommandLine {
  std::string key_file;
  std::string source;
};

// Returns the exit code so that main can refuse and leave in one statement.
int Refuse(const std::string& what) {
  std::fprintf(stderr, "make-login-key: %s\n%s", what.c_str(), kUsage);
  return kBadCommandLine;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel::login;
  kestrel::SystemPlatform platform = kestrel::OpenSystemPlatform(argc, argv);
  const std::vector<std::string>& arguments = platform.program.arguments;
  CommandLine command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Arguments are acted on in order and the first bad one ends the program, so "--help --bad"
    // prints the help while "--bad --help" is refused. Either way no key has been read or made
    // yet.
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      std::fputs(kUsage, stdout);
      return kMadeOrKept;
    }
    if (argument == "--version") {
      std::printf("make-login-key (Kestrelbatch) %s\n", kestrel::kProjectVersion);
      return kMadeOrKept;
    }
    if (argument == "--from") {
      if (i + 1 == arguments.size()) return Refuse("--from needs a key file");
      // Takes the next argument as it stands, even one that starts with '-'. A later --from
      // replaces an earlier one.
      command.source = arguments[++i];
    } else if (argument.rfind("--from=", 0) == 0) {
      // "--from=" is 7 characters long, so "--from=shared.key" leaves "shared.key".
      command.source = argument.substr(7);
    } else if (argument.starts_with('-') && argument.size() > 1) {
      // The size test lets a lone "-" through to the next branch, where it counts as a file name.
      return Refuse("unknown option '" + argument + "'");
    } else if (command.key_file.empty() && !argument.empty()) {
      command.key_file = argument;
    } else {
      return Refuse("one key file at the most");
    }
  }
  // Filled in after the whole line is read, so a KEY_FILE on the command line takes precedence
  // over the default path.
  if (command.key_file.empty())
    command.key_file =
        ScrambleKeyFilePath(platform.program.program_directory, platform.program.separator);

  try {
    // The key is obtained before the target is handled, so a source that cannot be read ends in
    // the catch below with MakeScrambleKeyFile never called. A key is drawn or read even when the
    // target turns out to exist and is kept.
    const std::string key = command.source.empty() ? NewScrambleKey(kestrel::SystemRandomBytes)
                                                   : ReadScrambleKeyFile(command.source);
    // Has to come before MakeScrambleKeyFile, or an empty key would be passed on to be written.
    if (key.empty()) {
      std::fputs("make-login-key: the system's random source gave nothing\n", stderr);
      return kNotMade;
    }
    // Both results are a success with the same exit code, so a setup step can run this again; only
    // the printed line tells them apart.
    switch (MakeScrambleKeyFile(*platform.files, command.key_file, key, kLineEnd)) {
      case KeyFileMade::kMade:
        std::printf("made the key %s\n", command.key_file.c_str());
        break;
      case KeyFileMade::kKept:
        std::printf("kept the existing key %s\n", command.key_file.c_str());
        break;
    }
    return kMadeOrKept;
  } catch (const kestrel::RunError& error) {
    // The number and description, then where and the system's words.
    std::string told = std::to_string(error.number()) + " " + error.description();
    if (!error.context().empty()) told += ": " + error.context();
    // Failures go to standard error, which leaves standard output to the made and kept lines.
    std::fprintf(stderr, "make-login-key: %s\n", told.c_str());
    return kNotMade;
  }
}
