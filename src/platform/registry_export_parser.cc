// Reads the "regedit" export format. Every rule is strict: one line that does
// not fit makes the whole file unusable, so a damaged file never yields a
// setting that was not meant.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/registry_export.h"
#include "platform/utf16.h"

namespace kestrel {
namespace {

constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Blanks around names, data and list items: spaces and tabs.
std::string_view TrimBlanks(std::string_view text) { return Trim(text, " \t"); }

// Text files hold no control characters besides tab and the line ends (a CR
// only before an LF or at the very end); any other, NUL included, means
// binary or damaged bytes. The 1-based line of the first such character, or 0.
size_t LineOfStrayControlCharacter(std::string_view text) {
  size_t line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (c == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) continue;
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return line;
  }
  return 0;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hex digits, nothing else.
std::optional<uint32_t> ParseHexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t number = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    number = (number << 4) | static_cast<uint32_t>(digit);
  }
  return number;
}

bool IsTextType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// Splits text into lines ended by LF or CR LF; the last line may lack its end.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    ++number_;
    const size_t end = text_.find('\n', pos_);
    const size_t stop = end == std::string_view::npos ? text_.size() : end;
    *line = text_.substr(pos_, stop - pos_);
    pos_ = stop == text_.size() ? stop : stop + 1;
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }

  // The 1-based number of the line Next gave last.
  size_t number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t number_ = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lines_(text) {}

  // The file's keys, or nullopt with error() saying why.
  std::optional<RegistryExport> Run() {
    if (!ReadHeader()) return std::nullopt;
    std::string_view line;
    while (lines_.Next(&line)) {
      line = TrimBlanks(line);
      if (line.empty() || line.front() == ';') continue;
      bool ok = false;
      if (line.front() == '[') {
        ok = ParseKeyLine(line);
      } else if (line.front() == '"' || line.front() == '@') {
        ok = ParseValueLine(line);
      } else {
        ok = Fail("not a key, value or comment line");
      }
      if (!ok) return std::nullopt;
      if (export_->key_count() + values_set_ > kMaxRegistryEntries) {
        Fail("more keys and values than a settings file holds");
        return std::nullopt;
      }
    }
    return std::move(export_);
  }

  const RegistryExportError& error() const { return error_; }

 private:
  // Records why the file is unusable, at the line read last; returns false.
  bool Fail(const char* reason) {
    error_ = {lines_.number(), reason};
    return false;
  }

  bool ReadHeader() {
    std::string_view line;
    do {
      if (!lines_.Next(&line)) {
        error_ = {0, "no header line"};
        return false;
      }
      line = TrimBlanks(line);
    } while (line.empty());
    if (line == kVersion5Header) {
      export_.emplace(RegistryExport::Format::kVersion5);
    } else if (line == kRegedit4Header) {
      export_.emplace(RegistryExport::Format::kRegedit4);
    } else {
      return Fail("not a registry export header");
    }
    return true;
  }

  // "[ROOT\path]" opens (creating) a key; "[-ROOT\path]" deletes one, and the
  // value lines that follow it, up to the next key line, are skipped.
  bool ParseKeyLine(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') return Fail("key line does not end in ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool deleting = !inner.empty() && inner.front() == '-';
    if (deleting) inner.remove_prefix(1);
    const size_t slash = inner.find('\\');
    const std::optional<RegistryKey> root = PredefinedKeyByName(inner.substr(0, slash));
    if (!root) return Fail("unknown root key");
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    constexpr char kEmptyName[] = "empty key name in the path";
    if (slash != std::string_view::npos && path.empty()) return Fail(kEmptyName);  // "[HKLM\]"
    current_key_ = nullptr;
    in_deleted_key_ = deleting;
    if (deleting) return export_->DeleteKey(*root, path) || Fail(kEmptyName);
    current_key_ = export_->CreateKey(*root, path);
    return current_key_ != nullptr || Fail(kEmptyName);
  }

  // NAME=DATA where NAME is "text" or @ (the default value) and DATA is
  // "text", dword:XXXXXXXX, hex:.., hex(N):.. or - (delete the value).
  bool ParseValueLine(std::string_view line) {
    if (current_key_ == nullptr && !in_deleted_key_) return Fail("value line outside a key");
    std::string name;
    std::string_view rest = line;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (!ParseQuoted(&rest, &name)) {
      return Fail(kBadQuotes);
    }
    rest = TrimBlanks(rest);
    if (rest.empty() || rest.front() != '=') return Fail("no '=' after the value name");
    rest = TrimBlanks(rest.substr(1));

    if (rest == "-") {
      if (current_key_ != nullptr) current_key_->DeleteValue(name);
      return true;
    }
    std::optional<RegistryExportValue> value = ParseData(rest);
    if (!value) return false;  // ParseData said why
    if (current_key_ != nullptr) {
      current_key_->SetValue(name, std::move(*value));
      ++values_set_;
    }
    return true;
  }

  // The value of DATA; nullopt after Fail.
  std::optional<RegistryExportValue> ParseData(std::string_view data) {
    const auto fail = [this](const char* reason) {
      Fail(reason);
      return std::nullopt;
    };
    RegistryExportValue value;
    if (!data.empty() && data.front() == '"') {
      std::string text;
      if (!ParseQuoted(&data, &text)) return fail(kBadQuotes);
      if (!TrimBlanks(data).empty()) return fail("text after the closing quote");
      value.type = kRegSz;
      value.data = std::move(text);
      value.data += '\0';  // a string's stored bytes include its terminating NUL
      return value;
    }
    if (StartsWithIgnoringAsciiCase(data, "dword:")) {
      const std::string_view digits = data.substr(6);
      const std::optional<uint32_t> number = ParseHexNumber(digits);
      if (digits.size() != 8 || !number) return fail("dword value is not 8 hex digits");
      value.type = kRegDword;
      for (int shift = 0; shift < 32; shift += 8) {
        value.data += static_cast<char>((*number >> shift) & 0xFF);  // little-endian
      }
      return value;
    }
    if (StartsWithIgnoringAsciiCase(data, "hex")) {
      data.remove_prefix(3);
      value.type = kRegBinary;
      if (!data.empty() && data.front() == '(') {
        constexpr char kBadType[] = "hex(N) type is not 1 to 8 hex digits in parentheses";
        const size_t close = data.find(')');
        if (close == std::string_view::npos) return fail(kBadType);
        const std::optional<uint32_t> type = ParseHexNumber(data.substr(1, close - 1));
        if (!type) return fail(kBadType);
        value.type = *type;
        data.remove_prefix(close + 1);
      }
      if (data.empty() || data.front() != ':') return fail("no ':' after hex");
      data.remove_prefix(1);
      if (!ReadHexBytes(data, &value.data)) return std::nullopt;  // it said why
      if (export_->format() == RegistryExport::Format::kVersion5 && IsTextType(value.type)) {
        // Version 5.00 stores text as UTF-16LE; the narrow query functions
        // hand it out converted, with what cannot convert replaced.
        value.data = *Utf16LeToUtf8(value.data, Utf16Errors::kReplace);
      }
      return value;
    }
    return fail("value data is none of \"text\", dword: and hex:");
  }

  // A quoted string at the front of `*rest`, with the escapes \\ and \"; on
  // success `*rest` is what follows the closing quote.
  static bool ParseQuoted(std::string_view* rest, std::string* out) {
    for (size_t i = 1; i < rest->size(); ++i) {
      const char c = (*rest)[i];
      if (c == '"') {
        rest->remove_prefix(i + 1);
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= rest->size()) return false;
        const char escaped = (*rest)[++i];
        if (escaped != '\\' && escaped != '"') return false;
        out->push_back(escaped);
      } else {
        out->push_back(c);
      }
    }
    return false;  // no closing quote on the line
  }

  // Comma-separated two-digit hex bytes; a line ending in '\' continues on
  // the next one (its leading blanks dropped). False after Fail.
  bool ReadHexBytes(std::string_view first_line, std::string* bytes) {
    std::string list(first_line);
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      std::string_view next;
      if (!lines_.Next(&next)) return Fail("the file ends inside a continued hex value");
      list += TrimBlanks(next);
    }
    const std::string_view items = TrimBlanks(list);
    if (items.empty()) return true;  // hex: with no bytes at all
    size_t start = 0;
    while (true) {
      const size_t comma = items.find(',', start);
      const std::string_view item = TrimBlanks(items.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      constexpr char kBadBytes[] = "hex bytes are not two hex digits each, separated by commas";
      if (item.size() != 2) return Fail(kBadBytes);
      const int high = HexDigitValue(item[0]);
      const int low = HexDigitValue(item[1]);
      if (high < 0 || low < 0) return Fail(kBadBytes);
      bytes->push_back(static_cast<char>((high << 4) | low));
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }

  static constexpr char kBadQuotes[] =
      "a quoted name or text without its closing quote, or with an escape other than \\\\ "
      "and \\\"";

  LineReader lines_;
  RegistryExportError error_;
  std::optional<RegistryExport> export_;
  RegistryExportKey* current_key_ = nullptr;
  bool in_deleted_key_ = false;
  size_t values_set_ = 0;
};

}  // namespace

std::string DescribeRegistryExportError(const RegistryExportError& error) {
  if (error.line == 0) return error.reason;
  return "line " + std::to_string(error.line) + ": " + error.reason;
}

std::optional<RegistryExport> ParseRegistryExport(std::string_view file_bytes,
                                                  RegistryExportError* error) {
  const auto fail = [error](size_t line, const char* reason) {
    if (error != nullptr) *error = {line, reason};
    return std::nullopt;
  };
  if (file_bytes.size() > kMaxRegistryFileBytes)
    return fail(0, "larger than a settings file can be");
  std::optional<std::string> decoded;
  std::string_view text = file_bytes;
  if (text.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
    decoded = Utf16LeToUtf8(text.substr(kUtf16LeBom.size()), Utf16Errors::kReject);
    if (!decoded) return fail(0, "not well-formed UTF-16LE after its byte-order mark");
    text = *decoded;
  } else if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  if (const size_t line = LineOfStrayControlCharacter(text); line != 0) {
    return fail(line, "a control character that no text file holds");
  }
  Parser parser(text);
  std::optional<RegistryExport> result = parser.Run();
  if (!result && error != nullptr) *error = parser.error();
  return result;
}

}  // namespace kestrel
