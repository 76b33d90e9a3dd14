// Drives one whole run in process: the input's first bytes choose the file
// faults and the database's answers, the rest is the request file. Whatever
// the request and faults, the run must end with its promises kept: no staged
// file left, a response file with whole CR LF lines or none at all (then
// with the failure reported in memory), and one log line per event.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/main_routine.h"
#include "platform/program_identity.h"
#include "run/login_settings.h"
#include "support/test_run.h"

// The fuzzer runs on in-memory services and links no platform half, whose
// program identity would bring the whole system platform along: the run's
// process number is its own here.
int64_t kestrel::CurrentProcessId() { return 1; }

namespace {

using kestrel::testing::InMemoryRegistry;
using kestrel::testing::ScriptedDatabase;
using kestrel::testing::TestRun;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every procedure the handlers call answers by the fuzzer's choice: outputs
// and rows built from the choice byte, or a server failure.
void ScriptDatabase(ScriptedDatabase& database, uint8_t choice) {
  static const char* const kProcedures[] = {
      "_ZEMConnect",     "_ZEMAutoConnect",         "_ZEMCreateRequest",
      "_ZEMProblemList", "_ZEMGetEnumerations",     "_GetZEMNotSupportedValues",
      "_GetCustomerID",  "_GetSystemConfiguration", "_GetObjectPath",
      "_GetZEMSCIM",     "_ZEMUpdateRequest",       "_ZEMCloseRequest",
      "_ZEMDisconnect"};
  int bit = 0;
  for (const char* procedure : kProcedures) {
    ScriptedDatabase::Answer answer;
    if ((choice >> (bit++ % 8)) & 1) {
      answer.failure = {kestrel::testing::ServerError(50000, "scripted failure")};
    } else {
      answer.outputs = {
          {"out1", int64_t{choice % 3}}, {"out2", std::string("0")}, {"out3", int64_t{0}}};
      std::vector<std::vector<kestrel::db::DbValue>> rows(choice % 5,
                                                          {std::string("v"), int64_t{1}});
      answer.result_sets.push_back(kestrel::testing::Rows({"a", "b"}, std::move(rows)));
    }
    database.AddAnswer(procedure, answer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t faults = data[0];
  const uint8_t answers = data[1];
  const size_t failure_offset = (size_t{data[2]} << 10) | data[3];  // up to 255 KiB
  const std::string request(reinterpret_cast<const char*>(data) + 4, size - 4);

  TestRun run;
  auto& key = run.registry.keys[kestrel::kLoginSettingsKey];
  key["User"] = InMemoryRegistry::Text("kestrel");
  key["Password"] = InMemoryRegistry::Text("pw");
  key["Server"] = InMemoryRegistry::Text("db01");
  if (faults & 1) run.files.files["/work/req42.out"] = "earlier response\r\n";
  if (faults & 2) {
    run.files.non_regular.insert("/work/req42.in");
  } else {
    run.files.files["/work/req42.in"] = request;
  }
  if (faults & 4) {
    run.files.fail_staged_append = kestrel::kDiskFull;
    run.files.staged_failure_offset = failure_offset;
  }
  if (faults & 8) run.files.fail_commit = kestrel::kPermissionDenied;
  if (faults & 16) run.files.fail_create_staged = kestrel::kPathNotFound;
  if (faults & 32) run.files.fail_append = kestrel::kPermissionDenied;
  ScriptDatabase(run.database, answers);

  kestrel::Main(run.state);

  for (const auto& [path, content] : run.files.files) {
    Check(path.find(".staged.") == std::string::npos);
  }
  const auto response = run.files.files.find("/work/req42.out");
  const bool file_failure = (faults & (4 | 8 | 16)) != 0;
  if (response == run.files.files.end()) {
    Check(file_failure);
    // The failure is the last report before any lines of the session release.
    Check(run.state.OutputLines.Bytes().find(
              "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteOutputFile\r\n") !=
          std::string_view::npos);
  } else {
    const std::string& bytes = response->second;
    Check(bytes != "earlier response\r\n");
    Check(bytes.empty() || bytes.substr(bytes.size() - 2) == "\r\n");
  }
  const auto log = run.files.files.find(TestRun::kLogPath);
  if (log != run.files.files.end()) {
    const std::string& text = log->second;
    const std::string prefix = "3/14/2002 2:05:09 PM - ";
    for (size_t begin = 0; begin < text.size();) {
      const size_t end = text.find("\r\n", begin);
      Check(end != std::string::npos);
      const std::string_view line(text.data() + begin, end - begin);
      Check(line.substr(0, prefix.size()) == prefix);
      Check(line.find_first_of("\r\n") == std::string_view::npos);
      begin = end + 2;
    }
  }
  return 0;
}
