#include "support/test_run.h"

#include "db/connection.h"
#include "run/login_settings.h"

namespace kestrel::testing {

namespace {

ProgramIdentity TestProgram(std::string command_line) {
  return ProgramIdentity{"Kestrelbatch", "/apps", {std::move(command_line)}, '/'};
}

}  // namespace

// The state is declared after the clock, files, registry, database and stream, so these exist by
// the time it is built from them. The command line is copied, not moved, because two program
// identities are made from it.
TestRun::TestRun(std::string command_line)
    : state(Services{clock, files, registry, TestProgram(command_line),
                     LocateInstallation(TestProgram(command_line), PathSources{}),
                     database.Opener(), standard_error}) {
  // Listed because a directory with nothing in it would not exist otherwise, and writing there
  // would fail with path not found.
  files.directories = {"/apps/", "/work/"};
}

PathSources SourceBuildWith(std::map<std::string, std::string> environment) {
  PathSources sources;
  // The lambda owns the map, so the sources stay usable after this call. A variable that is not
  // set reads as empty text.
  sources.environment = [environment = std::move(environment)](const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
  };
  return sources;
}

void TestRun::Relocate(const PathSources& sources) {
  // Uses the program as it stands in the state, so changes a test made to it count.
  state.services.installation = LocateInstallation(state.services.program, sources);
}

void TestRun::NameRequest(const std::string& name) {
  state.WorkDirectory = "/work/";
  state.RequestName = name;
}

void TestRun::StoreLoginSettings(const std::string& user, const std::string& password,
                                 const std::string& server) {
  auto& key = registry.keys[kLoginSettingsKey];
  key["User"] = InMemoryRegistry::Text(user);
  key["Password"] = InMemoryRegistry::Text(password);
  key["Server"] = InMemoryRegistry::Text(server);
}

void TestRun::CreateConnection() {
  state.DbConnection = std::make_unique<db::Connection>(state.services.open_database);
}

// An empty connection string is enough, since the scripted opener only records it. With
// open_failure set, the opener throws instead of making a backend.
void TestRun::Connect() {
  CreateConnection();
  state.DbConnection->Open(db::ConnectionString{});
}

void TestRun::Request(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) state.InputLines.push_back(line);
}

std::string TestRun::RequestFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Steps over both characters of each line end: the six bytes of "a", CR LF, "b", CR LF give "a"
// and "b", with begin going 0, 3, 6. An empty line is kept as an empty string.
std::vector<std::string> TestRun::Output() const {
  std::vector<std::string> lines;
  const std::string_view bytes = state.OutputLines.Bytes();
  for (size_t begin = 0; begin < bytes.size();) {
    const size_t end = bytes.find("\r\n", begin);
    lines.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

std::vector<std::string> TestRun::LogMessages() const {
  std::vector<std::string> messages;
  const auto it = files.files.find(kLogPath);
  if (it == files.files.end()) return messages;
  const std::string& log = it->second;
  // Built from the clock's present time, so a line logged before a test changed the clock keeps
  // its prefix.
  const std::string prefix = GeneralDateText(clock.now) + " - ";
  size_t begin = 0;
  // Only lines ended by CR LF count; text after the last one is left out.
  for (size_t end; (end = log.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    std::string line = log.substr(begin, end - begin);
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    messages.push_back(line);
  }
  return messages;
}

}  // namespace kestrel::testing
