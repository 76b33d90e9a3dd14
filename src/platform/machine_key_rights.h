#pragma once

#include <string>
#include <vector>

namespace kestrel {

// The groups of many accounts (Users, Everyone, Authenticated Users,
// Interactive) that may read values of the machine's registry key `key_path`
// (below HKEY_LOCAL_MACHINE), by name, as its access list grants them; or
// "Everyone (the key has no access list)". Empty when none may, when the key's
// rights cannot be read, and on POSIX, where the login settings are a file
// whose own rights are checked instead.
std::vector<std::string> BroadReadersOfMachineKey(const std::string& key_path);

}  // namespace kestrel
