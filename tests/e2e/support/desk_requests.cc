#include "support/desk_requests.h"

#include <sqlite3.h>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace kestrel::e2e {

std::vector<std::string> ProblemRequest(const std::string& method, const std::string& object_cid,
                                        const std::string& object_id,
                                        const std::vector<std::string>& more) {
  std::vector<std::string> lines = {
      "REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|" + method,
      "REQUEST_OBJECT_CID|1|1|" + object_cid, "REQUEST_OBJECT_ID|1|1|" + object_id};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::vector<std::string> EnumRequest() { return ProblemRequest("REQUEST_ENUM", "0001", "1"); }
std::vector<std::string> UnsupportedRequest() {
  return ProblemRequest("REQUEST_DELETE", "0001", "1");
}

std::string SandboxInstallTest::Answer(const std::string& name,
                                       const std::vector<std::string>& lines) {
  install.WriteRequest(name, lines);
  const ProcessResult run = install.RunRequest(name);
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
  if (column != "date_entered" && column != "date_updated" && column != "date_closed") {
    throw std::invalid_argument("not a date of a ticket: " + column);
  }
  sqlite3* opened = nullptr;
  const int open_status =
      sqlite3_open_v2(desk_path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> desk(opened, sqlite3_close_v2);
  sqlite3_stmt* prepared = nullptr;
  if (open_status != SQLITE_OK ||
      sqlite3_prepare_v2(desk.get(),
                         ("UPDATE tickets SET " + column + " = ?1 WHERE problem_id = ?2").c_str(),
                         -1, &prepared, nullptr) != SQLITE_OK) {
    throw std::runtime_error(desk_path + ": " + sqlite3_errmsg(desk.get()));
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> update(prepared, sqlite3_finalize);
  sqlite3_bind_text(update.get(), 1, desk_date.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(update.get(), 2, problem_id.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(update.get()) != SQLITE_DONE)
    throw std::runtime_error(desk_path + ": " + sqlite3_errmsg(desk.get()));
  if (sqlite3_changes(desk.get()) != 1)
    throw std::runtime_error("no ticket " + problem_id + " on " + desk_path);
}

}  // namespace kestrel::e2e
