#pragma once

namespace kestrel {

// Ends the process at once with `status`: other threads stop where they
// are, and no destructor, exit handler or library unload routine runs (each
// could wait for a thread that never comes back). Buffered output is lost:
// flush it first.
[[noreturn]] void EndProcessNow(int status);

}  // namespace kestrel
