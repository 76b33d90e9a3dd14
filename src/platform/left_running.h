#pragma once

namespace kestrel {

// Work the program stopped waiting for at its deadline (a driver call, a
// name lookup) goes on, on a thread of its own, until the process ends: it
// cannot be interrupted, and what it uses is given up to it for good. Such a
// process must end without waiting for it, and without the library clean-up
// of a normal exit, which could block on that thread or pull its memory away.

// Notes that a thread was left running with work the program gave up on.
// Safe from any thread.
void NoteThreadLeftRunning();

// The status for main to return when no thread was left running. Otherwise
// flushes the standard streams and ends the process at once with `status`,
// running no destructor and no library's clean-up.
int EndOfProcess(int status);

}  // namespace kestrel
