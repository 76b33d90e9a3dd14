#include "files/log_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf16.h"

namespace kestrel {

namespace {

constexpr std::string_view kControlNames[32] = {
    "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
    "<BS>",  "\t",    "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
    "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
    "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};

// One piece of a message as it is written: `written` for the `consumed`
// bytes it stands for.
struct Piece {
  std::string_view written;
  size_t consumed;
};

// The piece at the start of `rest`: a named control character, a whole UTF-8
// character, or one byte of anything else. `name` holds a "<U+00XX>" name.
Piece NextPiece(std::string_view rest, char (&name)[9]) {
  const auto lead = static_cast<uint8_t>(rest[0]);
  if (lead < 0x20) return {kControlNames[lead], 1};
  if (lead == 0x7F) return {"<DEL>", 1};
  if (lead < 0x80) return {rest.substr(0, 1), 1};
  const size_t length = Utf8SequenceLength(rest);
  if (length == 0) return {rest.substr(0, 1), 1};
  if (lead == 0xC2 && static_cast<uint8_t>(rest[1]) < 0xA0) {  // U+0080 to U+009F
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto code = static_cast<uint8_t>(rest[1]);
    name[0] = '<';
    name[1] = 'U';
    name[2] = '+';
    name[3] = '0';
    name[4] = '0';
    name[5] = kHex[code >> 4];
    name[6] = kHex[code & 0xF];
    name[7] = '>';
    name[8] = '\0';
    return {std::string_view(name, 8), 2};
  }
  return {rest.substr(0, length), length};
}

void AppendCutMark(std::string& out, size_t left_out) {
  out += "... (";
  out += std::to_string(left_out);
  out += " more bytes)";
}

// The longest run at the start of `text` that needs no name, within `limit`.
size_t PlainRun(std::string_view text, size_t limit) {
  size_t n = 0;
  while (n < text.size() && n < limit) {
    const auto c = static_cast<uint8_t>(text[n]);
    if (c < 0x20 || c >= 0x7F) break;
    ++n;
  }
  return n;
}

}  // namespace

void AppendLogMessage(std::string& line, std::string_view message, size_t max_bytes) {
  size_t written = 0;
  char name[9];
  while (!message.empty()) {
    // Plain ASCII, by far the most of any message, goes in whole runs.
    if (const size_t plain = PlainRun(message, max_bytes - written); plain > 0) {
      line.append(message.substr(0, plain));
      written += plain;
      message.remove_prefix(plain);
      continue;
    }
    const Piece piece = NextPiece(message, name);
    if (written + piece.written.size() > max_bytes) break;
    line.append(piece.written);
    written += piece.written.size();
    message.remove_prefix(piece.consumed);
  }
  if (!message.empty()) AppendCutMark(line, message.size());
}

std::string CutToBound(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t kept = 0;
  while (kept < max_bytes) {
    const size_t length = std::max<size_t>(Utf8SequenceLength(text.substr(kept)), 1);
    if (kept + length > max_bytes) break;
    kept += length;
  }
  std::string cut(text.substr(0, kept));
  AppendCutMark(cut, text.size() - kept);
  return cut;
}

}  // namespace kestrel
