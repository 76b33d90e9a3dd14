/*
 * Binds a call's parameters to an ODBC statement and later copies the outputs back. The
 * constructor makes two passes: the first converts each value into its slot's buffer and notes the
 * types, the second gives the driver the addresses. The driver uses those addresses after the
 * constructor has returned, so slots and buffers must stay in place until StoreOutputs has read
 * them.
 */
#include "db/odbc/bound_parameters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"
#include "db/parameter.h"
#include "platform/utf16.h"

namespace kestrel::db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "wide text is UTF-16");

// One parameter's buffer and length/indicator. The buffer's storage does not
// move once bound (the slots are all created before the first bind).
struct BoundParameters::Slot {
  std::vector<unsigned char> buffer;
  // For an input, the length in bytes or SQL_NULL_DATA; for an output, the driver overwrites it
  // with what it returned.
  SQLLEN indicator = 0;
};

namespace {

// Room for a narrow output of `size` characters in the locale's character
// set: the driver converts from the server's code page, and one character
// can take up to four bytes in UTF-8.
constexpr size_t kMaxBytesPerCharacter = 4;

// Character types need a column size of at least 1, so a declared size of 0 or less is bound as 1.
SQLULEN ColumnSize(int32_t size) { return static_cast<SQLULEN>(std::max(size, 1)); }

template <typename Bytes>
void SetBuffer(std::vector<unsigned char>& buffer, const Bytes& bytes, size_t size, size_t room) {
  // Bytes beyond the content stay zero, which terminates the text.
  buffer.assign(std::max(size, room), 0);
  if (size > 0) std::memcpy(buffer.data(), bytes, size);
}

}  // namespace

BoundParameters::BoundParameters(const OdbcHandle& statement,
                                 const std::vector<Parameter>& parameters) {
  // Sized once and never grown: adding a slot after binding could move the indicators the driver
  // points to.
  slots_.resize(parameters.size());
  struct Binding {
    SQLSMALLINT c_type;
    SQLSMALLINT sql_type;
    SQLULEN column_size;
  };
  std::vector<Binding> bindings;
  bindings.reserve(parameters.size());

  for (size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    Slot& slot = slots_[i];
    const bool input = parameter.direction == Direction::kInput;
    const size_t declared = static_cast<size_t>(std::max(parameter.size, 0));
    switch (parameter.type) {
      case DataType::kInteger: {
        // An input for which SentInteger gives no value is sent as NULL; an output starts as a
        // plain 0.
        const std::optional<int32_t> value =
            input ? SentInteger(parameter.value) : std::optional<int32_t>(0);
        const SQLINTEGER number = value.value_or(0);
        SetBuffer(slot.buffer, &number, sizeof number, sizeof number);
        slot.indicator = value ? 0 : SQL_NULL_DATA;
        bindings.push_back({SQL_C_SLONG, SQL_INTEGER, 0});
        break;
      }
      case DataType::kVarChar: {
        const std::optional<std::string> text =
            input ? SentText(parameter.value) : std::optional<std::string>();
        const std::string bytes = text.value_or(std::string());
        // An input gets its own length plus a terminator, so "abc" takes 4 bytes. An output
        // declared as 10 gets 10 * 4 + 1 = 41.
        SetBuffer(slot.buffer, bytes.data(), bytes.size(),
                  input ? bytes.size() + 1 : declared * kMaxBytesPerCharacter + 1);
        // An output has no text either, so the direction is tested too: only an input without text
        // is marked NULL, while empty text is sent with length 0.
        slot.indicator = input && !text ? SQL_NULL_DATA : static_cast<SQLLEN>(bytes.size());
        bindings.push_back({SQL_C_CHAR, SQL_VARCHAR, ColumnSize(parameter.size)});
        break;
      }
      case DataType::kVarWChar: {
        const std::optional<std::string> text =
            input ? SentText(parameter.value) : std::optional<std::string>();
        const std::u16string units = Utf8ToUtf16(text.value_or(std::string()));
        const size_t bytes = units.size() * sizeof(char16_t);
        SetBuffer(slot.buffer, units.data(), bytes,
                  input ? bytes + sizeof(char16_t) : (declared + 1) * sizeof(char16_t));
        // Counted in bytes, not UTF-16 units, as ODBC expects for wide text too.
        slot.indicator = input && !text ? SQL_NULL_DATA : static_cast<SQLLEN>(bytes);
        bindings.push_back({SQL_C_WCHAR, SQL_WVARCHAR, ColumnSize(parameter.size)});
        break;
      }
    }
  }

  for (size_t i = 0; i < parameters.size(); ++i) {
    Slot& slot = slots_[i];
    const bool input = parameters[i].direction == Direction::kInput;
    // ODBC numbers parameters from 1. The buffer size passed here is the limit on what the driver
    // may write into an output.
    const SQLRETURN result =
        SQLBindParameter(statement.get(), static_cast<SQLUSMALLINT>(i + 1),
                         input ? SQL_PARAM_INPUT : SQL_PARAM_OUTPUT, bindings[i].c_type,
                         bindings[i].sql_type, bindings[i].column_size, 0, slot.buffer.data(),
                         static_cast<SQLLEN>(slot.buffer.size()), &slot.indicator);
    Require(result, statement, "Binding a parameter");
  }
}

// Defined here because Slot is a complete type only in this file.
BoundParameters::~BoundParameters() = default;

void BoundParameters::StoreOutputs(std::vector<Parameter>& parameters) const {
  // Values are matched by position, so the list must have the order it had when it was bound.
  for (size_t i = 0; i < parameters.size() && i < slots_.size(); ++i) {
    Parameter& parameter = parameters[i];
    if (parameter.direction != Direction::kOutput) continue;
    const Slot& slot = slots_[i];
    // Tested first because SQL_NULL_DATA is itself negative, and the length computed below would
    // turn NULL into empty text.
    if (slot.indicator == SQL_NULL_DATA) {
      parameter.value = DbNull{};
      continue;
    }
    // The driver reports the whole length; what fits in the buffer was kept.
    const size_t length = slot.indicator < 0 ? 0 : static_cast<size_t>(slot.indicator);
    switch (parameter.type) {
      case DataType::kInteger: {
        SQLINTEGER number = 0;
        std::memcpy(&number, slot.buffer.data(), sizeof number);
        parameter.value = int64_t{number};
        break;
      }
      case DataType::kVarChar: {
        // The last byte is the terminator's: with a 41-byte buffer and a reported length of 60, 40
        // bytes are kept.
        const size_t kept = std::min(length, slot.buffer.size() - 1);
        parameter.value = std::string(reinterpret_cast<const char*>(slot.buffer.data()), kept);
        break;
      }
      case DataType::kVarWChar: {
        // Both limits are in bytes and the result is in units: a size of 10 gives a 22-byte
        // buffer, so a reported 30 bytes is cut to 20, or 10 units.
        const size_t kept =
            std::min(length, slot.buffer.size() - sizeof(char16_t)) / sizeof(char16_t);
        std::u16string units(kept, u'\0');
        std::memcpy(units.data(), slot.buffer.data(), kept * sizeof(char16_t));
        parameter.value = Utf16ToUtf8(units, "?");
        break;
      }
    }
  }
}

}  // namespace kestrel::db::odbc
