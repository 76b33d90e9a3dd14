/*
 * Carries values between a caller's parameters and the ones a procedure declares, in both
 * directions. On the way in, each value first takes the caller's own type (Sent) and then the
 * declared one (ToInt or ToText), and the ProcedureCall is built from the results. Once the body
 * has run, ReturnOutputs converts its outputs back to the caller's types. Both directions match by
 * position, so ReturnOutputs needs the supplied parameters in the order in which they were bound.
 */
#include "db/sandbox/procedure_arguments.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "db/sandbox/sql_server_errors.h"
#include "db/value_conversion.h"
#include "platform/ascii_text.h"
#include "platform/utf16.h"

namespace kestrel::db::sandbox {

namespace {

const char* CallerTypeName(DataType type) {
  switch (type) {
    case DataType::kInteger:
      return "int";
    case DataType::kVarWChar:
      return "nvarchar";
    case DataType::kVarChar:
      break;
  }
  return "varchar";
}

int64_t CheckedInt(int64_t value) {
  // Integers travel as int64_t although the SQL type has 32 bits, so the range is enforced here:
  // 2147483647 passes, 2147483648 raises the overflow error.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    ThrowArithmeticOverflow("int");
  }
  return value;
}

std::string DateTimeText(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Converts one value to an int; `from` names the value's type in messages.
DbValue ToInt(const DbValue& value, const char* from) {
  struct Visitor {
    const char* from;
    DbValue operator()(DbEmpty) const { return DbNull{}; }
    DbValue operator()(DbNull) const { return DbNull{}; }
    DbValue operator()(int64_t v) const { return CheckedInt(v); }
    DbValue operator()(double v) const {
      if (v != static_cast<double>(static_cast<int64_t>(v))) ThrowConversionFailed("float", "int");
      return CheckedInt(static_cast<int64_t>(v));
    }
    // Whole-number text as SQL Server converts varchar to int: optional
    // blanks around, an optional sign, digits.
    DbValue operator()(const std::string& v) const {
      const std::optional<int64_t> number = ParseDecimalInteger(Trim(v));
      if (!number) ThrowConversionFailed(from, "int");
      return CheckedInt(*number);
    }
    DbValue operator()(const DateTime&) const { ThrowConversionFailed("datetime", "int"); }
  };
  return std::visit(Visitor{from}, value);
}

DbValue ToText(const DbValue& value) {
  struct Visitor {
    DbValue operator()(DbEmpty) const { return DbNull{}; }
    DbValue operator()(DbNull) const { return DbNull{}; }
    DbValue operator()(int64_t v) const { return std::to_string(v); }
    DbValue operator()(double v) const { return ColumnToText(v); }
    DbValue operator()(const std::string& v) const { return v; }
    DbValue operator()(const DateTime& v) const { return DateTimeText(v); }
  };
  return std::visit(Visitor{}, value);
}

// What the caller sends for an input: its value converted to the caller's
// declared type, as every back end receives it (NULL stays NULL).
DbValue Sent(const Parameter& p) {
  // A parameter that is not an input is bound as NULL whatever the caller left in it, so an old
  // value can neither reach the body nor fail to convert.
  if (p.direction != Direction::kInput) return DbNull{};
  if (p.type == DataType::kInteger) {
    const std::optional<int32_t> number = SentInteger(p.value);
    return number ? DbValue(int64_t{*number}) : DbValue(DbNull{});
  }
  std::optional<std::string> text = SentText(p.value);
  return text ? DbValue(std::move(*text)) : DbValue(DbNull{});
}

}  // namespace

ProcedureCall BindArguments(const ProcedureDefinition& procedure,
                            const std::vector<Parameter>& supplied) {
  const auto& declared = procedure.parameters;
  // Must come before the loop, which indexes the declaration once for each supplied value.
  if (supplied.size() > declared.size()) ThrowTooManyArguments(procedure.name);
  std::vector<DbValue> arguments;
  arguments.reserve(supplied.size());
  for (size_t i = 0; i < supplied.size(); ++i) {
    const DeclaredParameter& d = declared[i];
    const Parameter& p = supplied[i];
    // Only this mismatch is refused. An input supplied for an OUTPUT parameter is accepted, and
    // ReturnOutputs later skips it.
    if (p.direction == Direction::kOutput && !d.output) ThrowNotAnOutputParameter(d.name);
    const DbValue sent = Sent(p);
    if (d.type == SqlType::kInt) {
      arguments.push_back(ToInt(sent, CallerTypeName(p.type)));
      continue;
    }
    DbValue text = ToText(sent);
    if (const auto* s = std::get_if<std::string>(&text)) {
      // An nvarchar is measured in UTF-16 units, a varchar in bytes of the string. "abcde" counts
      // 5 either way, so a declared length of 4 refuses it and 5 accepts it. NULL has no length
      // and skips the check.
      const size_t length = d.type == SqlType::kNVarChar ? Utf16Length(*s) : s->size();
      if (length > static_cast<size_t>(d.length)) ThrowStringTruncated();
    }
    arguments.push_back(std::move(text));
  }
  // Reached after the supplied values have converted, so a bad value is reported ahead of a
  // missing one. The size is the index of the first parameter without a value: with 3 supplied of
  // 9 declared, it is the fourth that is named.
  if (supplied.size() < declared.size()) {
    ThrowMissingParameter(procedure.name, declared[supplied.size()].name);
  }
  return ProcedureCall(declared, std::move(arguments));
}

void ReturnOutputs(const ProcedureCall& call, std::vector<Parameter>& supplied) {
  for (size_t i = 0; i < supplied.size(); ++i) {
    Parameter& p = supplied[i];
    if (p.direction != Direction::kOutput) continue;
    const DbValue& value = call.OutputAt(i);
    // The "varchar" shows only in the message for a text output that is no whole number; an
    // integer output can fail only by its range.
    p.value = p.type == DataType::kInteger ? ToInt(value, "varchar") : ToText(value);
  }
}

}  // namespace kestrel::db::sandbox
