/*
 * Hands the status straight to std::_Exit, which never returns, as [[noreturn]] requires.
 */
#include "platform/process_end.h"

#include <cstdlib>

namespace kestrel {

void EndProcessNow(int status) { std::_Exit(status); }

}  // namespace kestrel
