// Reads a machine key's access list for groups of many accounts.
#include "platform/machine_key_rights.h"

#include "platform/windows/win32.h"  // windows.h, before its companions

#include <aclapi.h>

namespace kestrel {

namespace {

struct BroadGroup {
  WELL_KNOWN_SID_TYPE type;
  const char* name;
};

constexpr BroadGroup kBroadGroups[] = {
    {WinBuiltinUsersSid, "Users"},
    {WinWorldSid, "Everyone"},
    {WinAuthenticatedUserSid, "Authenticated Users"},
    {WinInteractiveSid, "Interactive"},
};

// Whether `mask` lets its holder read a value.
bool ReadsValues(ACCESS_MASK mask) {
  // An entry can still carry generic bits that were never mapped to registry rights, so they are
  // tested beside KEY_QUERY_VALUE; one bit in common is enough.
  return (mask & (KEY_QUERY_VALUE | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED)) != 0;
}

}  // namespace

std::vector<std::string> BroadReadersOfMachineKey(const std::string& key_path) {
  std::vector<std::string> readers;
  PACL dacl = nullptr;
  // `dacl` points into this one block, so the block is freed only after the loop and `dacl` is
  // never freed by itself.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = L"MACHINE\\" + WideFromUtf8(key_path);
  if (::GetNamedSecurityInfoW(name.data(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return readers;
  }
  // A null list grants everyone full access, unlike an empty list, which grants nobody and passes
  // through the loop without a match.
  if (dacl == nullptr) {
    readers.push_back("Everyone (the key has no access list)");
  } else {
    for (const BroadGroup& group : kBroadGroups) {
      BYTE sid[SECURITY_MAX_SID_SIZE];
      DWORD sid_size = sizeof sid;
      if (!::CreateWellKnownSid(group.type, nullptr, sid, &sid_size)) continue;
      for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // An inherit-only entry is there for subkeys to inherit and grants nothing on this key.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
          continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is the first DWORD of a SID stored inside the entry, so its address serves as
        // the SID's.
        if (ReadsValues(allowed->Mask) && ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid)) {
          readers.push_back(group.name);
          break;
        }
      }
    }
  }
  ::LocalFree(descriptor);
  return readers;
}

}  // namespace kestrel
