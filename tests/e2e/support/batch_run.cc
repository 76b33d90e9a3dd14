/*
 * Sets up a throwaway installation of the batch program and runs it as a separate process,
 * natively or under Wine. A test first writes the settings and the requests as files, then starts
 * runs, then reads the response files and the log they leave. The runs go through RunProcess,
 * which builds the arguments and environment, waits for the end and collects the output. The
 * installation's environment map is laid over the caller's for ordinary runs, while RunWithOnly
 * starts from an empty one. One variable, KESTREL_E2E_WINDOWS_BIN, decides which build is tested.
 */
#include "support/batch_run.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kestrel::e2e {

namespace fs = std::filesystem;

namespace {

// Returns null when the variable is unset or empty, so setting it to nothing also selects the
// native build.
const char* WindowsBin() {
  const char* bin = std::getenv("KESTREL_E2E_WINDOWS_BIN");
  return bin != nullptr && *bin != '\0' ? bin : nullptr;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size check comes first because the subtraction is unsigned and would wrap around for a
  // text shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return only right before a line feed: "a\r\r\nb" becomes "a\r\nb", and a
    // lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The script that runs a Windows program under Wine.
std::string WineLauncher() {
  const char* launcher = std::getenv("KESTREL_E2E_WINE_RUN");
  if (launcher == nullptr) throw std::runtime_error("KESTREL_E2E_WINE_RUN is not set");
  return launcher;
}

}  // namespace

bool TestingWindowsBuild() { return WindowsBin() != nullptr; }

std::string BatchProgramPath() {
  return TestingWindowsBuild() ? std::string(WindowsBin()) + "/Kestrelbatch.exe"
                               : KESTRELBATCH_PATH;
}

std::string SandboxToolPath() {
  return TestingWindowsBuild() ? std::string(WindowsBin()) + "/kestrel-sandbox.exe"
                               : KESTREL_SANDBOX_TOOL_PATH;
}

std::string BatchProgramFileName() {
  return TestingWindowsBuild() ? "Kestrelbatch.exe" : "Kestrelbatch";
}

std::string NativePath(const std::string& path) {
  if (!TestingWindowsBuild()) return path;
  // Wine shows the root of the Linux file system as drive Z:, so "/tmp/a" becomes "Z:\tmp\a".
  std::string native = "Z:" + path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

// Runs a program to its end and returns its exit code with stdout and stderr together. The first
// argument must be a path, since posix_spawn does not search PATH. If the program cannot be
// started, the exit code keeps its initial value and the output is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv_in,
                         const std::map<std::string, std::string>& environment,
                         const std::string& as_user) {
  std::vector<std::string> argv_strings;
  if (!as_user.empty()) {
    // Root passes every permission check: run as another user where the test
    // needs a permission to be refused.
    argv_strings = {"/usr/bin/setpriv", "--reuid=" + as_user, "--regid=" + as_user,
                    "--clear-groups"};
  }
  // Judged by the first argument alone. RunWithOnly passes /usr/bin/env there, so it has to add
  // the launcher and strip the output itself.
  const bool windows_program = !argv_in.empty() && EndsWith(argv_in[0], ".exe");
  if (windows_program) {
    argv_strings.push_back(WineLauncher());
  }
  argv_strings.insert(argv_strings.end(), argv_in.begin(), argv_in.end());

  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Splits at the first '=', since a value may hold more of them: "A=b=c" gives A the value
    // "b=c".
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Laid over the inherited entries, so the caller of this function wins. An empty value replaces
  // an inherited one but does not unset it.
  for (const auto& [k, v] : environment) env[k] = v;
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);

  // These pointers lead into argv_strings and env_strings, which must not change from here until
  // the spawn. Both arrays need the closing null.
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  char output_template[] = "/tmp/kestrel-e2e-output-XXXXXX";
  // A file rather than a pipe: the program can write any amount while nobody reads, so waiting for
  // its end cannot hang on a full pipe. mkstemp puts the real name into output_template, which is
  // used again below.
  const int output_fd = ::mkstemp(output_template);
  if (output_fd < 0) throw std::runtime_error("mkstemp failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its input gets end of file instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  // Both streams share one open file and so one write position; neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, output_fd, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output_fd);
  ProcessResult result;
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal is reported as a shell does it: signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.output = ReadFileText(output_template);
  if (windows_program) result.output = WithoutCarriageReturns(std::move(result.output));
  ::unlink(output_template);
  return result;
}

std::vector<std::string> ProblemRequest(const std::string& method, const std::string& object_cid,
                                        const std::string& object_id,
                                        const std::vector<std::string>& more) {
  // These four lines come first, in this order, and the ticket's fields follow in the order given.
  std::vector<std::string> lines = {
      "REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|" + method,
      "REQUEST_OBJECT_CID|1|1|" + object_cid, "REQUEST_OBJECT_ID|1|1|" + object_id};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Finds a loopback port with no listener, for tests that need a connection to be refused. The port
// in the address is 0, so the system picks a free one and getsockname tells which. It is not held
// after the return.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  // A line counts only once its "\r\n" is there: "a\r\nb" gives just "a", and an empty text gives
  // no lines.
  for (size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(text.substr(begin, end - begin));
  }
  return lines;
}

// root_ is read from directory_, so directory_ must stay declared before it in the class.
BatchInstall::BatchInstall() : root_(directory_.path().string()) {
  ::chmod(root_.c_str(), 0755);  // open to the other account some tests run as
  fs::create_directories(bin());
  fs::create_directories(requests());
  fs::copy_file(BatchProgramPath(), bin() + "/" + BatchProgramFileName());
  // Point the registry at the file beside the copy even if the caller's
  // environment names another one.
  environment["KESTRELBATCH_REGISTRY"] = bin() + "/Kestrelbatch.reg";
  // An empty value keeps the log beside the copy whatever the caller's says.
  environment["KESTRELBATCH_LOG"] = "";
  // No journal unless a test names one.
  environment["KESTRELBATCH_JOURNAL"] = "";
  environment["LC_ALL"] = "C.UTF-8";
}

// Replaces the whole settings file. The values go in as given, with no escaping added, and binary
// mode keeps the line ends as written.
void BatchInstall::WriteRegistry(const std::string& user, const std::string& password,
                                 const std::string& server) {
  std::ofstream out(bin() + "/Kestrelbatch.reg", std::ios::binary);
  out << "Windows Registry Editor Version 5.00\r\n\r\n"
      << "[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB]\r\n"
      << "\"User\"=\"" << user << "\"\r\n"
      << "\"Password\"=\"" << password << "\"\r\n"
      << "\"Server\"=\"" << server << "\"\r\n";
}

// Makes the desk with the sandbox tool, handing both passwords over in its environment, and then
// points the settings at it. A failure throws before the settings are touched, with the tool's
// output in the message.
void BatchInstall::CreateSandboxDesk(const std::string& user_password) {
  const ProcessResult created = RunProcess({SandboxToolPath(), "create", DeskPath()},
                                           {{"KESTREL_SANDBOX_LOGIN_PASSWORD", kDeskLoginPassword},
                                            {"KESTREL_SANDBOX_USER_PASSWORD", user_password}});
  if (created.exit_code != 0) throw std::runtime_error("desk not created: " + created.output);
  WriteRegistry(kDeskLogin, kDeskLoginPassword, "sandbox:desk.sqlite");
}

void WriteCrLfFile(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  // The last line gets its "\r\n" as well, without which SplitCrLf would leave it out.
  for (const std::string& line : lines) out << line << "\r\n";
}

void BatchInstall::WriteRequest(const std::string& name, const std::vector<std::string>& lines) {
  WriteCrLfFile(requests() + "/" + name + ".in", lines);
}

ProcessResult BatchInstall::Run(const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& extra) {
  std::vector<std::string> argv = {bin() + "/" + BatchProgramFileName()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Works on a copy, so the extra entries end with this run and parallel runs do not change the
  // shared map.
  std::map<std::string, std::string> env = environment;
  for (const auto& [k, v] : extra) env[k] = v;
  return RunProcess(argv, env);
}

ProcessResult BatchInstall::RunWithOnly(const std::vector<std::string>& args,
                                        const std::map<std::string, std::string>& only) {
  // RunProcess passes on the caller's environment, so env -i is put in between to clear it. The
  // installation's own entries are cleared too: a test that needs one must name it in `only`.
  std::vector<std::string> argv = {"/usr/bin/env", "-i"};
  for (const auto& [k, v] : only) argv.push_back(k + "=" + v);
  if (TestingWindowsBuild()) {
    // Wine itself needs its prefix; the Windows program sees only what Wine
    // sets for every process, as a service started with no environment does.
    for (const char* wine : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"}) {
      if (const char* value = std::getenv(wine)) argv.push_back(std::string(wine) + "=" + value);
    }
    argv.push_back(WineLauncher());
  }
  argv.push_back(bin() + "/" + BatchProgramFileName());
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = RunProcess(argv);
  if (TestingWindowsBuild()) result.output = WithoutCarriageReturns(std::move(result.output));
  return result;
}

ProcessResult BatchInstall::RunRequest(const std::string& name) { return Run({name, requests()}); }

std::map<std::string, ProcessResult> BatchInstall::RunSideBySide(
    const std::vector<std::string>& lines, int workers, int runs_each) {
  // Writes every request before a thread starts. Names go worker by worker: with 2 workers of 3
  // runs, w0r0 to w0r2 take places 0 to 2 and w1r0 to w1r2 places 3 to 5.
  std::vector<std::string> names;
  for (int w = 0; w < workers; ++w) {
    for (int r = 0; r < runs_each; ++r) {
      names.push_back("w" + std::to_string(w) + "r" + std::to_string(r));
      WriteRequest(names.back(), lines);
    }
  }
  // Sized in advance, so each thread writes to its own elements and no lock is needed.
  std::vector<ProcessResult> results(names.size());
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    // w is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, w] {
      for (int r = w * runs_each; r < (w + 1) * runs_each; ++r) results[r] = RunRequest(names[r]);
    });
  }
  // The results may be moved into the map only once all threads have ended.
  for (std::thread& thread : threads) thread.join();
  std::map<std::string, ProcessResult> by_name;
  for (std::size_t i = 0; i < names.size(); ++i) by_name[names[i]] = std::move(results[i]);
  return by_name;
}

bool BatchInstall::ResponseExists(const std::string& name) const {
  return fs::exists(requests() + "/" + name + ".out");
}

std::string BatchInstall::Response(const std::string& name) const {
  return ReadFileText(requests() + "/" + name + ".out");
}

std::vector<std::string> BatchInstall::LogMessages() const {
  // The time of day is optional in the pattern, and a line without a date in front is kept as it
  // is. Being static, the pattern is compiled once.
  static const std::regex kDatePrefix(R"(^\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)? - )");
  std::vector<std::string> messages;
  for (const std::string& line : SplitCrLf(ReadFileText(LogPath()))) {
    messages.push_back(std::regex_replace(line, kDatePrefix, ""));
  }
  return messages;
}

}  // namespace kestrel::e2e
