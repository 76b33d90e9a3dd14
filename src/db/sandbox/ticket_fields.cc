#include "db/sandbox/ticket_fields.h"

#include "db/sandbox/column_checks.h"

namespace kestrel::db::sandbox {

namespace {

// Column widths of the tickets table (see desk_schema.cc).
constexpr size_t kNameColumn = 50;
constexpr size_t kProblemCodeColumn = 20;
constexpr size_t kDescriptionColumn = 255;
constexpr size_t kProblemTypeColumn = 30;

}  // namespace

TicketFields ReadTicketFields(const ProcedureCall& call, size_t first) {
  return TicketFields{call.Text(first),         call.Text(first + 1), call.Text(first + 2),
                      call.Text(first + 3),     call.Text(first + 4), call.Integer(first + 5),
                      call.Text(first + 6),     call.Text(first + 7), call.Text(first + 8)};
}

void CheckTicketColumns(const TicketFields& fields) {
  for (const std::string* name :
       {&fields.user_id, &fields.system, &fields.component, &fields.item, &fields.module}) {
    CheckVarCharColumn(*name, kNameColumn);
  }
  if (fields.severity) CheckSmallIntColumn(*fields.severity);
  CheckVarCharColumn(fields.problem_code, kProblemCodeColumn);
  CheckNVarCharColumn(fields.description, kDescriptionColumn);
  CheckVarCharColumn(fields.problem_type, kProblemTypeColumn);
}

}  // namespace kestrel::db::sandbox
