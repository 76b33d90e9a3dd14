/*
 * Prints a desk's tickets or sessions to standard output as tab-separated text. Each command opens
 * the desk named by its only positional, prepares one SELECT and hands it to PrintRows, which
 * takes its header from the statement, so the SQL alone decides the columns and their order.
 */
#include <iostream>

#include "commands.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sqlite_statement.h"
#include "tool_arguments.h"

namespace kestrel::sandbox_tool {

using db::sandbox::DeskFile;
using db::sandbox::Statement;

namespace {

// Prints every row tab-separated under a header of the column names; NULL
// shows as "NULL".
void PrintRows(Statement& statement) {
  const int columns = statement.ColumnCount();
  // The tab goes before each column but the first, so no line ends in one. The header precedes the
  // first Step and appears even when there are no rows.
  for (int i = 0; i < columns; ++i) std::cout << (i ? "\t" : "") << statement.ColumnName(i);
  std::cout << '\n';
  while (statement.Step()) {
    for (int i = 0; i < columns; ++i) {
      std::cout << (i ? "\t" : "") << (statement.IsNull(i) ? "NULL" : statement.Text(i));
    }
    std::cout << '\n';
  }
}

}  // namespace

int TicketsCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {});
  arguments.ExpectPositionals(1);
  auto desk = DeskFile::OpenExisting(arguments.Positional(0));
  // Sorted by ticket_no, which is not itself printed.
  Statement tickets(*desk,
                    "SELECT problem_id, status, object_cid, object_id, user_id, system, "
                    "component, item, module, severity, problem_code, problem_type, "
                    "date_entered, date_updated, date_closed, description, solution "
                    "FROM tickets ORDER BY ticket_no");
  PrintRows(tickets);
  return kExitOk;
}

int SessionsCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {});
  arguments.ExpectPositionals(1);
  auto desk = DeskFile::OpenExisting(arguments.Positional(0));
  // DESK_SESSION_STATE is joined to the neighbouring literals at compile time, so it must expand
  // to a string literal; "AS state" gives the computed column its header.
  Statement sessions(*desk, "SELECT handle, " DESK_SESSION_STATE
                            " AS state, object_cid, object_id, user_id, opened_at, closed_at "
                            "FROM sessions ORDER BY handle");
  PrintRows(sessions);
  return kExitOk;
}

}  // namespace kestrel::sandbox_tool
