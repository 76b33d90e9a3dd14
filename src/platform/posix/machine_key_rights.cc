// POSIX keeps no machine registry: the settings file's rights are checked
// where it is opened.
#include "platform/machine_key_rights.h"

namespace kestrel {

std::vector<std::string> BroadReadersOfMachineKey(const std::string&) { return {}; }

}  // namespace kestrel
