/*
 * Builds the texts the program prints about itself: version, one-line hint and full help. The help
 * is a fixed text with one computed part in the middle, which lists where this installation keeps
 * its login settings, log and journal. That part is assembled from two-line entries whose columns
 * match the fixed lines that follow it. Everything is returned as a string, and printing is left
 * to the caller.
 */
#include "main/front_door.h"

#include "kestrel_version.h"
#include "main/shown_path.h"
#include "run/login_settings.h"

namespace kestrel {

std::string VersionText() { return std::string("Kestrelbatch ") + kProjectVersion + "\n"; }

std::string UsageHint() {
  return "Usage: Kestrelbatch NAME DIRECTORY (Kestrelbatch --help tells more)\n";
}

namespace {

// "  label  path\n                  (rule)\n", the Files part's entry for one file.
std::string FileEntry(const std::string& label, const std::string& where, const std::string& rule) {
  // `label` may hold at most 16 characters: the subtraction is unsigned and would wrap to a huge
  // count beyond that. "login settings" has 14, so 2 spaces follow, and the path starts at column
  // 2 + 16 = 18, the same indent the rule gets below.
  std::string entry = "  " + label + std::string(16 - label.size(), ' ') + where + "\n";
  return entry + std::string(18, ' ') + "(" + rule + ")\n";
}

std::string InstalledFilesText(const InstallationPaths& installation) {
  std::string text;
  const InstalledPath& settings = installation.settings;
  // Settings in the registry have no file path to make absolute, so their place is worded by
  // LoginSettingsPlace and the rule is taken as it stands.
  if (settings.rule == PathRule::kMachineRegistry) {
    text += FileEntry("login settings", LoginSettingsPlace(settings), settings.rule_text);
  } else {
    const ShownPath shown = ShowInstalledPath(settings);
    text += FileEntry("login settings", shown.path, shown.rule);
  }
  const ShownPath log = ShowInstalledPath(installation.log);
  text += FileEntry("log", log.path, log.rule);
  const InstalledPath& journal = installation.journal;
  // Without a journal there is no path to show, so the entry says "none" and names the variable
  // that would turn one on.
  if (journal.rule == PathRule::kNone) {
    text += FileEntry("run journal", "none",
                      journal.rule_text + "; " + journal.variable_reference + " names one");
  } else {
    const ShownPath shown = ShowInstalledPath(journal);
    text += FileEntry("run journal", shown.path, shown.rule);
  }
  return text;
}

}  // namespace

// The raw string is split in two around the Files part. A closing parenthesis directly followed by
// a double quote would end either literal early, so the help must not contain that pair. The
// variable names and exit codes are typed out here, not taken from the code that uses them: a
// change to the names in ProbeThresholdsFromEnvironment, for example, has to be repeated in this
// text.
std::string UsageText(const InstallationPaths& installation) {
  return R"(Usage: Kestrelbatch NAME DIRECTORY
       Kestrelbatch --check | --probe | --metrics | --help | --version | -h | -V

Handles one request: reads DIRECTORY/NAME.in, does the service-desk work it
asks for through the database, writes the answer to DIRECTORY/NAME.out and
ends. Meant to be started by another program, one process per request.

Command line:
  Two or more arguments are taken as given, one each, trimmed of outer
  spaces: a DIRECTORY whose name holds a space works when it is passed as one
  argument. A single argument is read as the whole command-line text and
  split at every space ("NAME DIRECTORY" in one string). Arguments after the
  second are ignored. Without both NAME and DIRECTORY nothing is answered
  (at a terminal, one usage line on standard error says so).
  An option is recognised only as the one and only argument.

Files:
)" + InstalledFilesText(installation) +
         R"(  request         DIRECTORY/NAME.in (UTF-8, lines NAME|1|1|VALUE)
  response        DIRECTORY/NAME.out, replaced by every run that got NAME
                  and DIRECTORY

Text is UTF-8 whatever the environment's locale says.

Exit status:
  A request run exits 0: its outcome is in the response and the log. With
  KESTRELBATCH_EXIT_STATUS=outcome it exits 1 when the run failed as the
  run journal counts it (no connection, no response, a return code not 0).
  --check exits 0 when a request could run, 1 when not.
  --probe exits 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.

Options:
  --check        test the login settings, the log and journal, the free
                 space, the text encoding, the request folders named in
                 $KESTRELBATCH_CHECK_FOLDERS, the driver and the database
                 log-in step by step and say what is wrong; calls no
                 service-desk procedure, writes no response and no log
  --probe        the same checks within a time bound, and the journal's
                 failed runs, as a monitoring plugin: one summary line with
                 performance data, then the details (thresholds from
                 $KESTRELBATCH_PROBE_WINDOW_MINUTES, _FAILED_WARNING,
                 _FAILED_CRITICAL, _TIMEOUT_SECONDS)
  --metrics      the run journal's counts in Prometheus's text format, for
                 a metrics exporter's textfile collector
  --help, -h     show this text
  --version, -V  show the version

The request kinds and their answers are described in requests.md of the
documentation.
)";
}

}  // namespace kestrel
