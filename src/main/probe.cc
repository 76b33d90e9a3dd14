/*
 * Reports in a monitoring plugin's form whether a request could run and how many recent runs
 * failed. RunProbe reads its thresholds from the environment, counts journal entries inside the
 * time window, then runs the installation check in a detached thread and waits for it up to a
 * deadline. Both results feed one status that can only get worse, and the summary, performance
 * data and details are printed from them. The thread may still be running when RunProbe returns,
 * so the caller must keep the RunState alive until the process ends.
 */
#include "main/probe.h"

#include <charconv>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/date_time.h"
#include "platform/environment.h"
#include "platform/installed_paths.h"
#include "run/journal_reading.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

constexpr size_t kFailedRunsShown = 5;

// Reads a whole number from `variable` into `value`, within [low, high].
// False when it is set and is not one.
bool TakeNumber(const char* variable, int low, int high, int& value) {
  const std::string text = EnvironmentText(variable);
  // Empty text counts as not set and leaves the default in `value`.
  if (text.empty()) return true;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: "15m" stops at the 'm' and is refused, and so is " 15",
  // because from_chars skips no leading space.
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
    return false;
  value = number;
  return true;
}

// The check, run where it may be abandoned: its lines and verdict are read
// only once it has finished.
struct BoundedCheck {
  std::ostringstream lines;
  SelfCheckVerdict verdict;
};

// Text for the plugin's lines: a '|' would start performance data.
std::string PluginText(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '/';
  }
  return text;
}

const char* StatusWord(int status) {
  switch (status) {
    case kProbeOk:
      return "OK";
    case kProbeWarning:
      return "WARNING";
    case kProbeCritical:
      return "CRITICAL";
    default:
      return "UNKNOWN";
  }
}

}  // namespace

ProbeThresholdsOrProblem ProbeThresholdsFromEnvironment() {
  ProbeThresholdsOrProblem result;
  ProbeThresholds& t = result.thresholds;
  int window = static_cast<int>(t.window.count());
  int timeout = static_cast<int>(t.timeout.count());
  const struct {
    const char* variable;
    int low, high;
    // A reference, so TakeNumber writes straight into the locals or the thresholds the row names.
    // The two durations go through plain ints and are converted after the loop.
    int& value;
  } numbers[] = {
      {"KESTRELBATCH_PROBE_WINDOW_MINUTES", 1, 525600, window},
      {"KESTRELBATCH_PROBE_FAILED_WARNING", 1, 1000000, t.failed_warning},
      {"KESTRELBATCH_PROBE_FAILED_CRITICAL", 1, 1000000, t.failed_critical},
      {"KESTRELBATCH_PROBE_TIMEOUT_SECONDS", 1, 60, timeout},
  };
  for (const auto& number : numbers) {
    // The first bad variable ends the reading, so only one problem is reported at a time.
    if (!TakeNumber(number.variable, number.low, number.high, number.value)) {
      result.problem = std::string(number.variable) + "=\"" + EnvironmentText(number.variable) +
                       "\" is not a whole number from " + std::to_string(number.low) + " to " +
                       std::to_string(number.high);
      return result;
    }
  }
  t.window = std::chrono::minutes(window);
  t.timeout = std::chrono::seconds(timeout);
  return result;
}

int RunProbe(RunState& state, const SelfCheckSetup& setup, std::ostream& out) {
  // Taken before the journal is read, so that reading uses up part of the timeout and is included
  // in check_time.
  const auto started = std::chrono::steady_clock::now();
  const ProbeThresholdsOrProblem taken = ProbeThresholdsFromEnvironment();
  if (!taken.problem.empty()) {
    out << "KESTRELBATCH UNKNOWN - " << PluginText(taken.problem) << "\n";
    return kProbeUnknown;
  }
  const ProbeThresholds& thresholds = taken.thresholds;

  // The journal's recent runs: read first, it is local and quick.
  const int64_t now_ms = UnixMilliseconds(state.services.clock.NowZoned());
  const int64_t since_ms = now_ms - std::chrono::milliseconds(thresholds.window).count();
  const InstalledPath& journal = state.services.installation.journal;
  int runs = 0;
  std::vector<JournalEntry> failed;
  JournalReading reading;
  if (journal.rule != PathRule::kNone) {
    reading = ReadJournal(state.services.files, journal.path, [&](const JournalEntry& entry) {
      // Entries without a time are left out of both counts, so every entry in `failed` has the
      // time that is printed further down.
      if (!entry.time_unix_ms || *entry.time_unix_ms < since_ms) return;
      ++runs;
      if (entry.failed) failed.push_back(entry);
    });
  }

  // The check, bounded by the wall clock: a database that does not answer
  // leaves its thread behind, never the probe waiting.
  auto check = std::make_shared<BoundedCheck>();
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  // The thread holds its own share of `check` and a copy of `setup`, so both outlast this function
  // if the wait gives up. `state` is only referenced.
  std::thread([check, &state, setup, finished = std::move(finished)]() mutable {
    check->verdict = CheckInstallation(state, setup, check->lines);
    // Must follow the verdict: fulfilling the promise is what lets the waiting thread read
    // `verdict` and `lines`.
    finished.set_value();
  }).detach();
  const bool check_finished =
      done.wait_until(started + thresholds.timeout) == std::future_status::ready;
  const auto check_time = std::chrono::steady_clock::now() - started;

  std::string summary;
  int status = kProbeOk;
  const auto raise = [&status](int to) {
    // CRITICAL outranks UNKNOWN, which outranks WARNING.
    const int rank[] = {0, 1, 3, 2};
    // The status values index `rank`. From WARNING (rank 1), UNKNOWN (rank 2) takes over; a later
    // WARNING would then change nothing.
    if (rank[to] > rank[status]) status = to;
  };
  // `check` must not be read in this branch, as the thread may still be writing to it.
  if (!check_finished) {
    raise(kProbeCritical);
    summary = "the check did not finish within " + std::to_string(thresholds.timeout.count()) +
              " s (does the database answer?)";
  } else if (check->verdict.failures > 0) {
    raise(kProbeCritical);
    summary = "a request could not run: " + check->verdict.first_failure;
  } else {
    summary = "a request could run";
    if (check->verdict.warnings > 0) raise(kProbeWarning);
  }
  const int failed_runs = static_cast<int>(failed.size());
  if (journal.rule == PathRule::kNone) {
    summary += "; no run journal is kept";
  } else if (!reading.failures.empty()) {
    raise(kProbeUnknown);
    summary += "; the run journal cannot be read";
  } else {
    summary += "; " + std::to_string(failed_runs) + " of " + std::to_string(runs) +
               " runs failed in the last " + std::to_string(thresholds.window.count()) + " min";
    // Critical is tested first, so it wins even when its threshold is set below the warning one.
    if (failed_runs >= thresholds.failed_critical) {
      raise(kProbeCritical);
    } else if (failed_runs >= thresholds.failed_warning) {
      raise(kProbeWarning);
    }
  }

  // Each figure reads value;warning;critical;minimum, with a field left empty where there is no
  // threshold.
  out << "KESTRELBATCH " << StatusWord(status) << " - " << PluginText(summary)
      << " | failed_runs=" << failed_runs << ";" << thresholds.failed_warning << ";"
      << thresholds.failed_critical << ";0 runs=" << runs << ";;;0";
  // These counts exist only for a finished check, so they are left out after a timeout.
  if (check_finished) {
    out << " check_problems=" << check->verdict.failures
        << ";;;0 check_warnings=" << check->verdict.warnings << ";;;0";
  }
  out << " check_time=" << SecondsText(check_time, 3) << "s;;" << thresholds.timeout.count()
      << ";0\n";

  for (const std::string& failure : reading.failures)
    out << "the run journal cannot be read: " << PluginText(failure) << "\n";
  // Shows the last kFailedRunsShown entries in journal order: with 8 failures it starts at index
  // 3. The size test keeps the unsigned subtraction from wrapping when there are fewer.
  for (size_t i = failed.size() > kFailedRunsShown ? failed.size() - kFailedRunsShown : 0;
       i < failed.size(); ++i) {
    const JournalEntry& run = failed[i];
    std::string code;
    for (const JournalEntry::ReturnCode& answered : run.return_codes) {
      // Only the first return code other than "0" is shown; a run that failed without one gets no
      // code.
      if (answered.code != "0") {
        code = answered.code;
        break;
      }
    }
    out << "failed run " << PluginText(run.request_name.empty() ? "(no request)" : run.request_name)
        << " at " << *run.time_unix_ms / 1000 << " (epoch seconds)"
        << (code.empty() ? std::string() : ", return code " + PluginText(code)) << "\n";
  }
  if (check_finished) out << PluginText(check->lines.str());
  return status;
}

}  // namespace kestrel
