#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "main/self_check.h"

namespace kestrel {

struct RunState;

// What the probe counts as a problem, from the environment (the command line
// holds "--probe" alone): each variable a whole number, else its default.
struct ProbeThresholds {
  std::chrono::minutes window{60};  // KESTRELBATCH_PROBE_WINDOW_MINUTES: runs looked back on
  int failed_warning = 1;           // KESTRELBATCH_PROBE_FAILED_WARNING: failed runs for WARNING
  int failed_critical = 5;          // KESTRELBATCH_PROBE_FAILED_CRITICAL: ... for CRITICAL
  // KESTRELBATCH_PROBE_TIMEOUT_SECONDS (1 to 60): the bound on the check,
  // below the usual 10 s a monitoring system gives a plugin.
  std::chrono::seconds timeout{8};
};

// The thresholds, or why a variable cannot be taken (its name and value).
struct ProbeThresholdsOrProblem {
  ProbeThresholds thresholds;
  std::string problem;  // empty when every variable was taken
};
ProbeThresholdsOrProblem ProbeThresholdsFromEnvironment();

// The plugin exit statuses monitoring systems take.
enum ProbeStatus { kProbeOk = 0, kProbeWarning = 1, kProbeCritical = 2, kProbeUnknown = 3 };

// "Kestrelbatch --probe", for monitoring systems: checks what --check checks
// (within the timeout, whatever the database does) and counts the failed
// runs the journal holds for the window. Writes one summary line, "KESTRELBATCH
// <STATE> - <summary> | <performance data>", then the details (the check's
// lines, the latest failed runs). CRITICAL when the check found a problem or
// did not finish, or the failed runs reach the critical threshold; UNKNOWN
// when a threshold or the journal cannot be read; WARNING for the check's
// warnings or failed runs at the warning threshold; else OK. Returns the
// status. Writes no log line, response or journal record. The check may still
// run in another thread when this returns: the caller ends the process.
int RunProbe(RunState& state, const SelfCheckSetup& setup, std::ostream& out);

}  // namespace kestrel
