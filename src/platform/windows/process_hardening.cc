#include "platform/process_hardening.h"

namespace kestrel {

// Nothing to do on Windows: files are opened as handles, which never take the
// place of the standard handles, and whether a crashing process is dumped is
// the machine's error-reporting policy (LocalDumps), an administrator's
// choice rather than the program's.
void HardenProcess() {}

}  // namespace kestrel
