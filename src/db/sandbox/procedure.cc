#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

std::optional<int64_t> ProcedureCall::Integer(size_t index) const {
  const DbValue& value = arguments_.at(index);
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  return std::nullopt;
}

std::string ProcedureCall::Text(size_t index) const {
  const DbValue& value = arguments_.at(index);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

std::vector<ResultSet> OneResultSet(ResultSet set) {
  std::vector<ResultSet> sets;
  sets.push_back(std::move(set));
  return sets;
}

}  // namespace kestrel::db::sandbox
