#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_run.h"

namespace kestrel::e2e {

// An installation on a seeded sandbox desk, made afresh for each test.
class SandboxInstallTest : public ::testing::Test {
 protected:
  void SetUp() override { install.CreateSandboxDesk(); }

  // Writes <name>.in from `lines`, runs it to a clean exit and returns its
  // response.
  std::string Answer(const std::string& name, const std::vector<std::string>& lines);

  BatchInstall install;
};

// The lines of a ticket that the seeded desk's user "demo" raises on its
// WEBSHOP system (with the user's password), for a REQUEST_ADD or
// REQUEST_UPDATE of object 0001/1.
std::vector<std::string> TicketFields(const std::string& severity, const std::string& problem_code,
                                      const std::string& description,
                                      const std::string& component = "HTTPD");

// The request for the problem codes of object 0001/1, which every desk answers.
std::vector<std::string> EnumRequest();
// A REQUEST_DELETE, which the program answers as not supported without the desk.
std::vector<std::string> UnsupportedRequest();

// Lines joined as a response file holds them: each ended by CR LF.
std::string CrLfText(const std::vector<std::string>& lines);

// Runs the kestrel-sandbox tool of the build.
ProcessResult RunSandboxTool(const std::vector<std::string>& args);

// One row of a kestrel-sandbox listing ("tickets" or "sessions"): column
// name to text, as the tool prints them (tab-separated under a header).
using ListedRow = std::vector<std::pair<std::string, std::string>>;
std::vector<ListedRow> ListDesk(const std::string& what, const std::string& desk_path);
std::string Column(const ListedRow& row, const std::string& name);

// How many application-server sessions of the desk are still live.
int LiveSessionCount(const std::string& desk_path);

// Sets one date of a ticket on the desk ("date_entered", "date_updated" or
// "date_closed") to `desk_date`, a desk date text "YYYY-MM-DD hh:mm:ss", so a
// test can expect fixed dates in the answers. Throws when the desk has no such
// ticket.
void SetTicketDate(const std::string& desk_path, const std::string& problem_id,
                   const std::string& column, const std::string& desk_date);

}  // namespace kestrel::e2e
