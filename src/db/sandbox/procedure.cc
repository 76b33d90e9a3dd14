/*
 * Resolves a procedure's parameters by declared name, so that bodies read inputs and set outputs
 * without knowing positions. A name's index in the declaration is also its index in the argument
 * and output vectors, which is why all three must have the same length.
 */
#include "db/sandbox/procedure.h"

#include <stdexcept>
#include <vector>

namespace kestrel::db::sandbox {

size_t ProcedureCall::PositionOf(std::string_view name) const {
  for (size_t i = 0; i < declared_.size(); ++i) {
    if (declared_[i].name == name) return i;
  }
  throw std::logic_error("the procedure declares no parameter " + std::string(name));
}

std::optional<int64_t> ProcedureCall::Integer(std::string_view name) const {
  // Nothing is converted here: only a stored int64_t gives a value, so a text argument asked for
  // as an integer reads like NULL.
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

}  // namespace kestrel::db::sandbox
