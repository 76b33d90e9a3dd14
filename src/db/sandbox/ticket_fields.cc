/*
 * Declares, reads and checks the block of nine ticket fields that the ticket procedures share.
 * Only the number of the first parameter differs between them.
 */
#include "db/sandbox/ticket_fields.h"

#include "db/sandbox/column_checks.h"

namespace kestrel::db::sandbox {

namespace {

// Column widths of the tickets table (see desk_schema.cc).
constexpr size_t kNameColumn = 50;
constexpr size_t kProblemCodeColumn = 20;
constexpr size_t kDescriptionColumn = 255;
constexpr size_t kProblemTypeColumn = 30;

// The name of the field at `offset` among the nine that start at @in<first>.
std::string FieldName(int first, int offset) { return "@in" + std::to_string(first + offset); }

}  // namespace

// With `first` 4 the block is @in4 to @in12, with 5 it is @in5 to @in13. The order has to match
// ReadTicketFields, which finds fields by offset alone.
std::vector<DeclaredParameter> TicketFieldParameters(int first) {
  auto name = [first](int offset) { return FieldName(first, offset); };
  return {TextIn(name(0), 100), TextIn(name(1), 100),     TextIn(name(2), 100),
          TextIn(name(3), 100), TextIn(name(4), 100),     IntIn(name(5)),
          TextIn(name(6), 100), WideTextIn(name(7), 255), TextIn(name(8), 100)};
}

TicketFields ReadTicketFields(const ProcedureCall& call, int first) {
  auto text = [&call, first](int offset) { return call.Text(FieldName(first, offset)); };
  return TicketFields{text(0), text(1), text(2),
                      text(3), text(4), call.Integer(FieldName(first, 5)),
                      text(6), text(7), text(8)};
}

// Needed besides the declared lengths, which are wider: a 60-byte user id fits its declared 100
// but not the column's 50. A NULL severity skips the range check, so the caller decides whether
// NULL is allowed.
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
