/*
 * Supplies the request lines, program runs and desk access that the end-to-end tests share.
 * Requests are plain "NAME|1|1|VALUE" lines, which Answer writes to a file, runs and reads back as
 * response text. Desk state is read through the sandbox tool's tab-separated listing: ListDesk
 * turns it into rows and Column picks a cell by name. SetTicketDate goes round both programs and
 * writes to the desk file itself.
 */
#include "support/desk_requests.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::e2e {

std::vector<std::string> TicketFields(const std::string& severity, const std::string& problem_code,
                                      const std::string& description,
                                      const std::string& component) {
  // The order matters to callers: the refused-session test overwrites entry 1 to send a wrong
  // password, so the password must stay second.
  return {"REQUEST_USER_ID|1|1|demo",
          std::string("REQUEST_PASSWORD|1|1|") + BatchInstall::kDeskUserPassword,
          "REQUEST_SYSTEM|1|1|WEBSHOP",
          "REQUEST_COMPONENT|1|1|" + component,
          "REQUEST_ITEM|1|1|web-01",
          "REQUEST_MODULE|1|1|TLS",
          "REQUEST_SEVERITY|1|1|" + severity,
          "REQUEST_PROBLEM_CODE|1|1|" + problem_code,
          "REQUEST_DESCRIPTION|1|1|" + description,
          "REQUEST_PROBLEM_TYPE|1|1|INCIDENT"};
}

std::vector<std::string> EnumRequest() { return ProblemRequest("REQUEST_ENUM", "0001", "1"); }
std::vector<std::string> UnsupportedRequest() {
  return ProblemRequest("REQUEST_DELETE", "0001", "1");
}

std::string SandboxInstallTest::Answer(const std::string& name,
                                       const std::vector<std::string>& lines) {
  install.WriteRequest(name, lines);
  const ProcessResult run = install.RunRequest(name);
  // A failed exit is recorded without stopping, since a gtest ASSERT cannot be used in a function
  // that returns a value; the response is still read.
  EXPECT_EQ(run.exit_code, 0) << name << ": " << run.output;
  return install.Response(name);
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

ProcessResult RunSandboxTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SandboxToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline yields no part after a final separator, so the empty last cell is added here: "a\t"
  // gives "a" and "", which fits a header of two columns.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

}  // namespace

std::vector<ListedRow> ListDesk(const std::string& what, const std::string& desk_path) {
  const ProcessResult listed = RunSandboxTool({what, desk_path});
  if (listed.exit_code != 0)
    throw std::runtime_error("kestrel-sandbox " + what + ": " + listed.output);
  std::istringstream in(listed.output);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = SplitOn(line, '\t');
  std::vector<ListedRow> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = SplitOn(line, '\t');
    ListedRow row;
    // The header sets the width of each row: missing cells become empty text, and cells beyond the
    // header are dropped.
    for (size_t i = 0; i < header.size(); ++i)
      row.emplace_back(header[i], i < cells.size() ? cells[i] : "");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Column(const ListedRow& row, const std::string& name) {
  for (const auto& [column, value] : row) {
    if (column == name) return value;
  }
  throw std::runtime_error("no column " + name + " in the listing");
}

int LiveSessionCount(const std::string& desk_path) {
  int live = 0;
  for (const ListedRow& session : ListDesk("sessions", desk_path))
    live += Column(session, "state") == "live";
  return live;
}

void SetTicketDate(const std::string& desk_path, const std::string& problem_id,
                   const std::string& column, const std::string& desk_date) {
  // A column name cannot be bound as a parameter and is joined into the SQL text below, so nothing
  // but these three names may pass.
  if (column != "date_entered" && column != "date_updated" && column != "date_closed") {
    throw std::invalid_argument("not a date of a ticket: " + column);
  }
  const auto desk = db::sandbox::DeskFile::OpenExisting(desk_path);
  // RETURNING makes the update yield a row for a changed ticket, so a Step without one means that
  // the id matched nothing.
  db::sandbox::Statement update(
      *desk, "UPDATE tickets SET " + column + " = ?1 WHERE problem_id = ?2 RETURNING ticket_no");
  if (!update.Bind(1, desk_date).Bind(2, problem_id).Step()) {
    throw std::runtime_error("no ticket " + problem_id + " on " + desk_path);
  }
}

}  // namespace kestrel::e2e
