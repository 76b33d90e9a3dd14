#include "db/sandbox/procedure.h"

#include <stdexcept>
#include <vector>

#include "db/sandbox/configuration_procedure.h"
#include "db/sandbox/enumeration_procedures.h"
#include "db/sandbox/object_lookup_procedures.h"
#include "db/sandbox/problem_list_procedure.h"
#include "db/sandbox/session_procedures.h"
#include "db/sandbox/ticket_procedures.h"
#include "platform/ascii_text.h"

namespace kestrel::db::sandbox {

size_t ProcedureCall::PositionOf(std::string_view name) const {
  for (size_t i = 0; i < declared_.size(); ++i) {
    if (declared_[i].name == name) return i;
  }
  throw std::logic_error("the procedure declares no parameter " + std::string(name));
}

std::optional<int64_t> ProcedureCall::Integer(std::string_view name) const {
  const DbValue& value = arguments_.at(PositionOf(name));
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  return std::nullopt;
}

std::string ProcedureCall::Text(std::string_view name) const {
  const DbValue& value = arguments_.at(PositionOf(name));
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

void ProcedureCall::SetOutput(std::string_view name, DbValue value) {
  const size_t position = PositionOf(name);
  if (!declared_[position].output) {
    throw std::logic_error("parameter " + std::string(name) + " is not declared OUTPUT");
  }
  outputs_.at(position) = std::move(value);
}

std::vector<ResultSet> OneResultSet(ResultSet set) {
  std::vector<ResultSet> sets;
  sets.push_back(std::move(set));
  return sets;
}

namespace {

std::vector<ProcedureDefinition> AllProcedures() {
  std::vector<ProcedureDefinition> all;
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
    if (procedure.parameters.size() == argument_count) return &procedure;
    if (!longest || procedure.parameters.size() > longest->parameters.size()) longest = &procedure;
  }
  return longest;
}

}  // namespace kestrel::db::sandbox
