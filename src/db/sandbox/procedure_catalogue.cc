/*
 * Collects the procedure definitions of every family into one list and searches it by name and
 * argument count. The list is built at the first lookup and never changed afterwards, so the
 * pointers FindProcedure returns stay valid between calls.
 */
#include "db/sandbox/procedure_catalogue.h"

#include <vector>

#include "db/sandbox/configuration_procedure.h"
#include "db/sandbox/enumeration_procedures.h"
#include "db/sandbox/object_lookup_procedures.h"
#include "db/sandbox/problem_list_procedure.h"
#include "db/sandbox/session_procedures.h"
#include "db/sandbox/ticket_procedures.h"
#include "platform/ascii_text.h"

namespace kestrel::db::sandbox {
namespace {

// Every procedure the desk offers; a new procedure family is added here.
std::vector<ProcedureDefinition> AllProcedures() {
  std::vector<ProcedureDefinition> all;
  // Elements of an initializer list are const, so each group is taken as a copy, which the inner
  // loop may then move from.
  for (auto group : {SessionProcedures(), TicketProcedures(), EnumerationProcedures(),
                     ObjectLookupProcedures()}) {
    for (auto& procedure : group) all.push_back(std::move(procedure));
  }
  all.push_back(ProblemListProcedure());
  all.push_back(ConfigurationProcedure());
  return all;
}

}  // namespace

const ProcedureDefinition* FindProcedure(std::string_view name, size_t argument_count) {
  static const std::vector<ProcedureDefinition> catalog = AllProcedures();
  const ProcedureDefinition* longest = nullptr;
  for (const ProcedureDefinition& procedure : catalog) {
    if (!EqualsIgnoringAsciiCase(procedure.name, name)) continue;
    // An exact count wins at once: _ZEMConnect with 3 arguments is the log-out form, with 6 the
    // log-in form. With 5 the search falls back to the longer log-in form, which BindArguments
    // then refuses.
    if (procedure.parameters.size() == argument_count) return &procedure;
    if (!longest || procedure.parameters.size() > longest->parameters.size()) longest = &procedure;
  }
  return longest;
}

}  // namespace kestrel::db::sandbox
