#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "support/in_memory_file_system.h"
#include "support/in_memory_registry.h"
#include "support/scripted_database.h"

namespace kestrel::testing {

// What a source build (no defaults baked in) whose process environment holds
// `environment` locates its installation's paths from.
PathSources SourceBuildWith(std::map<std::string, std::string> environment = {});

// A clock that always tells the same time.
class FixedClock : public Clock {
 public:
  DateTime now{2002, 3, 14, 14, 5, 9};
  DateTime Now() override { return now; }
};

// One run with in-memory services: files, registry, clock and a scripted
// database. The program is /apps/Kestrelbatch, located as a source build with
// an empty environment (settings and log beside it, no journal); requests
// live in /work/.
struct TestRun {
  FixedClock clock;
  InMemoryFileSystem files;
  InMemoryRegistry registry;
  ScriptedDatabase database;
  // What the run wrote to standard error.
  std::ostringstream standard_error;
  RunState state;

  // The command line given as one argument, the way a caller passing one
  // string starts the run; set state.services.program.arguments for more.
  explicit TestRun(std::string command_line = "req42 /work");

  // Locates the installation's paths again from `sources`.
  void Relocate(const PathSources& sources);
  // Names the request as the main routine does from its command line: the
  // request `name` in the folder /work/.
  void NameRequest(const std::string& name = "req42");
  // Stores the login settings in the registry, where the run reads them.
  void StoreLoginSettings(const std::string& user, const std::string& password,
                          const std::string& server);
  // Makes DbConnection on the scripted database, not yet open, as the run
  // does before it logs in.
  void CreateConnection();
  // Opens DbConnection on the scripted database, as a successful connect does.
  void Connect();
  // Holds these request lines in InputLines.
  void Request(const std::vector<std::string>& lines);
  // The request file's content for these lines, CR LF after each.
  static std::string RequestFileText(const std::vector<std::string>& lines);

  // The messages of the log, without their date prefix.
  std::vector<std::string> LogMessages() const;
  // The response lines held in memory as a reader of the response file sees
  // them: split at each CR LF, so a value holding one reads as two lines.
  std::vector<std::string> Output() const;

  static constexpr const char* kLogPath = "/apps/Kestrelbatch.log";
};

}  // namespace kestrel::testing
