#include "support/desk_requests.h"

#include <sstream>
#include <stdexcept>

namespace kestrel::e2e {

std::vector<std::string> ProblemRequest(const std::string& method, const std::string& object_cid,
                                        const std::string& object_id,
                                        const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|" + method,
                                    "REQUEST_OBJECT_CID|1|1|" + object_cid,
                                    "REQUEST_OBJECT_ID|1|1|" + object_id};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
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
  if (listed.exit_code != 0) throw std::runtime_error("kestrel-sandbox " + what + ": " + listed.output);
  std::istringstream in(listed.output);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = SplitOn(line, '\t');
  std::vector<ListedRow> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = SplitOn(line, '\t');
    ListedRow row;
    for (size_t i = 0; i < header.size(); ++i) row.emplace_back(header[i], i < cells.size() ? cells[i] : "");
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
  for (const ListedRow& session : ListDesk("sessions", desk_path)) live += Column(session, "state") == "live";
  return live;
}

}  // namespace kestrel::e2e
