#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

// The most bytes of one message that a log line carries. Every message the
// program writes is far shorter; only a value echoed from a request or a
// server answer can be longer, and one such must not swell the log.
inline constexpr size_t kLogMessageMaxBytes = 8 * 1024;

// Appends `message` to `line` so that it stays one line and drives no
// terminal that shows it:
// - each control character is written as its name in angle brackets: CR as
//   "<CR>", LF as "<LF>", ESC as "<ESC>", BEL as "<BEL>", NUL as "<NUL>",
//   DEL as "<DEL>" (the ASCII names), and a C1 control character encoded in
//   UTF-8 (U+0080 to U+009F, NEL among them) as "<U+0085>"; TAB stays as it
//   is, being neither a line break nor a terminal command;
// - every other byte is written unchanged;
// - at most `max_bytes` bytes are appended for the message, cut before a
//   character or name that does not fit whole and followed by
//   "... (N more bytes)", N counting the message's bytes left out.
void AppendLogMessage(std::string& line, std::string_view message,
                      size_t max_bytes = kLogMessageMaxBytes);

// `text` when it has at most `max_bytes` bytes; else its first bytes, cut at
// a character boundary, followed by "... (N more bytes)" with N the bytes
// left out. Bytes are kept as they are.
std::string CutToBound(std::string_view text, size_t max_bytes);

}  // namespace kestrel
