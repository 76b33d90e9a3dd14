#include "platform/process_end.h"

#include <windows.h>

#include <cstdlib>

namespace kestrel {

// TerminateProcess rather than the C runtime's _exit (ExitProcess): the
// latter calls every loaded library's detach routine, which may wait on a
// lock the stopped thread holds inside the driver.
void EndProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached: the call above does not return
}

}  // namespace kestrel
