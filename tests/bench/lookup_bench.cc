// All lookups of one run against a request file of 100,000 lines: the required
// values, the dispatcher's two, the session's four and a ticket change's
// eleven, one of them a NAME that occurs on many lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "db/backend.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "run/request_file.h"
#include "run/run_state.h"

namespace {

// Builds one request of 100,021 lines in memory and, for each iteration, copies it into a new
// RunState while the timer is paused, then times GetValueFromPair once per entry of kLookups. The
// stub services exist to fill RunState's Services with fixed answers, so nothing reached through
// them touches the real clock, disk or registry. The value sizes are summed and handed to
// DoNotOptimize, which keeps the compiler from dropping the lookups.
class NoClock : public kestrel::Clock {
 public:
  kestrel::DateTime Now() override { return {}; }
};

class NoFiles : public kestrel::FileSystem {
 public:
  bool Exists(const std::string&) override { return false; }
  std::unique_ptr<kestrel::SequentialFile> OpenForReading(const std::string&) override {
    return nullptr;
  }
  void Delete(const std::string&) override {}
  void Append(const std::string&, std::string_view, kestrel::LockPatience&) override {}
  std::optional<kestrel::AppendFault> InspectAppend(const std::string&) override {
    return std::nullopt;
  }
  std::unique_ptr<kestrel::StagedFile> CreateStaged(const std::string&) override { return nullptr; }
};

class NoRegistry : public kestrel::Registry {
 public:
  int32_t OpenKeyEx(kestrel::RegistryKey, const std::string&, uint32_t, uint32_t,
                    kestrel::RegistryKey*) override {
    return 2;
  }
  int32_t QueryValueEx(kestrel::RegistryKey, const std::string&, uint32_t*, uint8_t*,
                       uint32_t*) override {
    return 2;
  }
  int32_t CloseKey(kestrel::RegistryKey) override { return 6; }
};

// A sequence of calls, not a set: the four required names and REQUEST_USER_ID stand twice because
// each entry is one lookup.
const char* const kLookups[] = {
    "REQUEST_TYPE",        "REQUEST_METHOD",       "REQUEST_OBJECT_CID",
    "REQUEST_OBJECT_ID",   "REQUEST_TYPE",         "REQUEST_METHOD",
    "REQUEST_OBJECT_CID",  "REQUEST_OBJECT_ID",    "REQUEST_USER_ID",
    "REQUEST_PASSWORD",    "REQUEST_PROBLEM_ID",   "REQUEST_USER_ID",
    "REQUEST_SYSTEM",      "REQUEST_COMPONENT",    "REQUEST_ITEM",
    "REQUEST_MODULE",      "REQUEST_SEVERITY",     "REQUEST_PROBLEM_CODE",
    "REQUEST_DESCRIPTION", "REQUEST_PROBLEM_TYPE", "REQUEST_PROBLEM_SOLUTION"};

void BM_AllLookupsOfOneRun(benchmark::State& bench) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    // Gives 10,000 REQUEST_DESCRIPTION lines, "part 0" to "part 99990"; the other 90,000 names are
    // all different and never asked for.
    if (i % 10 == 0) {
      lines.push_back("REQUEST_DESCRIPTION|1|1|part " + std::to_string(i));
    } else {
      lines.push_back("EXTRA_VALUE_" + std::to_string(i) + "|1|1|" + std::string(40, 'v'));
    }
  }
  // Added last, so a search from the front passes all 100,000 lines before it meets any name but
  // REQUEST_DESCRIPTION.
  for (const char* name : kLookups) lines.push_back(std::string(name) + "|1|1|value");

  NoClock clock;
  NoFiles files;
  NoRegistry registry;
  for (auto _ : bench) {
    bench.PauseTiming();
    // A new state each time, so nothing an earlier iteration's lookups may leave in it can shorten
    // this one.
    kestrel::RunState state(
        kestrel::Services{clock, files, registry, {}, {}, kestrel::db::BackendOpener()});
    for (const std::string& line : lines) state.InputLines.push_back(line);
    bench.ResumeTiming();
    size_t total = 0;
    for (const char* name : kLookups) total += kestrel::GetValueFromPair(state, name).size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_AllLookupsOfOneRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
