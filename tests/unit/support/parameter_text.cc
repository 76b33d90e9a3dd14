/*
 * Turns recorded parameters into lines of text, so that tests compare whole calls as strings and a
 * mismatch is readable. Each line joins the name, type, direction, size and value, in that order.
 */
#include "support/parameter_text.h"

#include <variant>

namespace kestrel::testing {

namespace {

std::string TypeName(db::DataType type) {
  switch (type) {
    case db::DataType::kInteger:
      return "adInteger";
    case db::DataType::kVarChar:
      return "adVarChar";
    case db::DataType::kVarWChar:
      return "adVarWChar";
  }
  // Reached by a value outside the cases above, which then shows as its number instead of passing
  // for a known type.
  return "type " + std::to_string(static_cast<int32_t>(type));
}

std::string DirectionName(db::Direction direction) {
  switch (direction) {
    case db::Direction::kInput:
      return "input";
    case db::Direction::kOutput:
      return "output";
  }
  return "direction " + std::to_string(static_cast<int32_t>(direction));
}

// Each kind of value gets its own form, so equal-looking values stay apart: the integer 12 gives
// 12, the text gives '12', and an empty text gives '' rather than NULL or (none).
std::string ValueText(const db::DbValue& value) {
  struct Visitor {
    std::string operator()(db::DbEmpty) const { return "(none)"; }
    std::string operator()(db::DbNull) const { return "NULL"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return "double " + std::to_string(v); }
    std::string operator()(const std::string& v) const { return "'" + v + "'"; }
    std::string operator()(const DateTime& v) const { return "date " + GeneralDateText(v); }
  };
  // The visitor has one overload per kind and no catch-all, so a kind added to DbValue without one
  // stops the build here.
  return std::visit(Visitor{}, value);
}

}  // namespace

std::string ParameterText(const db::Parameter& p) {
  return p.name + " " + TypeName(p.type) + " " + DirectionName(p.direction) + " " +
         std::to_string(p.size) + " " + ValueText(p.value);
}

std::vector<std::string> ParameterTexts(const std::vector<db::Parameter>& parameters) {
  std::vector<std::string> texts;
  for (const db::Parameter& p : parameters) texts.push_back(ParameterText(p));
  return texts;
}

}  // namespace kestrel::testing
