#pragma once

namespace kestrel {

// Guards a program that handles passwords, called first thing at start-up,
// before it opens a file:
// - a standard descriptor (0, 1, 2) that is closed is opened on the null
//   device, so no file the program opens later (a staged response, the log)
//   takes its number and receives what a library writes to standard output;
// - the process may not be dumped (no core file, and on Linux no other
//   process of the same account may read its memory), so no dump holds a
//   password.
// Never fails: what the system refuses is left as it is.
void HardenProcess();

}  // namespace kestrel
