#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

struct RunState;

// Hands the request to the handler that REQUEST_METHOD and REQUEST_TYPE select,
// or answers an unsupported method ("50000", the message, the method echoed).
void ProcessInput(RunState& state);

// The most bytes of one request value that the dispatcher echoes into the
// response or a log line.
inline constexpr size_t kEchoedValueMaxBytes = 1024;

// `value` as the dispatcher echoes it: unchanged up to kEchoedValueMaxBytes;
// a longer value is cut there (never inside a UTF-8 sequence) and followed by
// "… (N more bytes)", N the bytes left out.
std::string EchoOfRequestValue(std::string_view value);

// The routine for recognised combinations that are not handled: it does nothing.
void PlaceholderNoAction(RunState& state);

}  // namespace kestrel
