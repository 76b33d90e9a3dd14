/*
 * Sets SIGXFSZ to ignored for the whole process, a disposition that exec'd programs inherit.
 */
#include "platform/posix/process_start.h"

#include <signal.h>

namespace kestrel {

void StartPosixProcess() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kestrel
