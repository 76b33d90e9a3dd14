// kestrel-setup.exe: what the Windows installer does to the machine beyond
// copying files, run by it as SYSTEM (and by an administrator to repair):
//
//   kestrel-setup.exe [--account ACCOUNT] [--state-folder DIR] [--key-file FILE]
//     Narrows the rights of the installation's secrets and state to
//     Administrators, SYSTEM and the account that runs requests: the login
//     settings key (created when missing; ACCOUNT may read it), the state
//     folder (created when missing; ACCOUNT may change what is in it) and the
//     dialog's scramble key file (when there; ACCOUNT may read it). ACCOUNT is
//     remembered for the next upgrade, which names none.
//   kestrel-setup.exe --path-add DIR | --path-remove DIR
//     Adds DIR to, or takes it off, the machine's PATH.
//
// Exits 0 when done, 1 with the reason on standard error when not.
#include "platform/windows/win32.h"  // windows.h, before its companions

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "run/login_settings.h"

namespace kestrel {
namespace {

constexpr wchar_t kProductKey[] = L"Software\\Kestrelbatch";
constexpr wchar_t kAccountValue[] = L"RunAsAccount";
constexpr wchar_t kEnvironmentKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

struct Failure {
  std::string what;
};

std::string Win32Text(DWORD code) { return Win32Error(code, "").description(); }

void Check(DWORD status, const std::string& what) {
  if (status != ERROR_SUCCESS) throw Failure{what + ": " + Win32Text(status)};
}

// A REG_SZ or REG_EXPAND_SZ value as stored (not expanded); empty when missing.
std::wstring ReadText(HKEY root, const wchar_t* key, const wchar_t* value) {
  DWORD size = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  if (::RegGetValueW(root, key, value, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (::RegGetValueW(root, key, value, flags, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return {};
  text.resize(text.find(L'\0'));
  return text;
}

void WriteText(HKEY root, const wchar_t* key, const wchar_t* value, const std::wstring& text,
               DWORD type) {
  HKEY opened = nullptr;
  Check(::RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
        "cannot open " + Utf8FromWide(key));
  const DWORD status =
      ::RegSetValueExW(opened, value, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(opened);
  Check(status, "cannot write " + Utf8FromWide(value));
}

// The account's security identifier in its string form ("S-1-5-21-...").
std::wstring SidOf(const std::wstring& account) {
  DWORD sid_size = 0, domain_size = 0;
  SID_NAME_USE use;
  ::LookupAccountNameW(nullptr, account.c_str(), nullptr, &sid_size, nullptr, &domain_size, &use);
  std::vector<BYTE> sid(sid_size == 0 ? 1 : sid_size);
  std::wstring domain(domain_size == 0 ? 1 : domain_size, L'\0');
  if (!::LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sid_size, domain.data(),
                            &domain_size, &use)) {
    throw Failure{"no account " + Utf8FromWide(account) +
                  " is known: " + Win32Text(::GetLastError())};
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) {
    throw Failure{"cannot name the account's SID: " + Win32Text(::GetLastError())};
  }
  std::wstring result = text;
  ::LocalFree(text);
  return result;
}

// Replaces the access list of `name` with `sddl`'s, not inheriting from above.
void SetAccessList(const std::wstring& name, SE_OBJECT_TYPE type, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    throw Failure{"bad access list " + Utf8FromWide(sddl)};
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::wstring object = name;
  const DWORD status = ::SetNamedSecurityInfoW(
      object.data(), type, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
      nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
  Check(status, "cannot set the rights of " + Utf8FromWide(name));
}

// "(A;FLAGS;RIGHTS;;;SID)" for the account, when one is named.
std::wstring AccountEntry(const std::wstring& sid, const wchar_t* flags, const wchar_t* rights) {
  if (sid.empty()) return {};
  return std::wstring(L"(A;") + flags + L";" + rights + L";;;" + sid + L")";
}

void NarrowRights(std::wstring account, const std::wstring& state_folder,
                  const std::wstring& key_file) {
  if (account.empty()) {
    account = ReadText(HKEY_LOCAL_MACHINE, kProductKey, kAccountValue);
  } else {
    WriteText(HKEY_LOCAL_MACHINE, kProductKey, kAccountValue, account, REG_SZ);
  }
  const std::wstring sid = account.empty() ? std::wstring() : SidOf(account);

  // The settings key: the account reads, nobody else but the administrators.
  const std::wstring key = WideFromUtf8(kLoginSettingsKey);
  HKEY created = nullptr;
  Check(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                          &created, nullptr),
        "cannot create the settings key");
  ::RegCloseKey(created);
  SetAccessList(L"MACHINE\\" + key, SE_REGISTRY_KEY,
                L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)" + AccountEntry(sid, L"CI", L"KR"));

  if (!state_folder.empty()) {
    if (!::CreateDirectoryW(state_folder.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      throw Failure{"cannot create " + Utf8FromWide(state_folder) + ": " +
                    Win32Text(::GetLastError())};
    }
    // 0x1301bf: read, write, run and delete what is inside (Modify).
    SetAccessList(state_folder, SE_FILE_OBJECT,
                  L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)" + AccountEntry(sid, L"OICI", L"0x1301bf"));
  }
  if (!key_file.empty() && ::GetFileAttributesW(key_file.c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetAccessList(key_file, SE_FILE_OBJECT,
                  L"D:P(A;;FA;;;SY)(A;;FA;;;BA)" + AccountEntry(sid, L"", L"FR"));
  }
}

// A folder as PATH names it: without a trailing "\" or "\.".
std::wstring PathEntry(std::wstring folder) {
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'.')) folder.pop_back();
  return folder;
}

bool SameEntry(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

void ChangePath(const std::wstring& folder, bool add) {
  const std::wstring entry = PathEntry(folder);
  const std::wstring path = ReadText(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path");
  std::wstring kept;
  bool present = false;
  size_t begin = 0;
  while (begin <= path.size()) {
    const size_t end = std::min(path.find(L';', begin), path.size());
    const std::wstring part = path.substr(begin, end - begin);
    if (SameEntry(PathEntry(part), entry)) {
      present = true;
    } else if (!part.empty()) {
      kept += (kept.empty() ? L"" : L";") + part;
    }
    begin = end + 1;
  }
  if (add == present) return;
  if (add) kept += (kept.empty() ? L"" : L";") + entry;
  WriteText(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path", kept, REG_EXPAND_SZ);
  // Programs started from now on see the new PATH.
  ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, nullptr);
}

int Run(const std::vector<std::wstring>& arguments) {
  std::wstring account, state_folder, key_file;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& option = arguments[i];
    if (i + 1 >= arguments.size()) throw Failure{"missing the value of " + Utf8FromWide(option)};
    const std::wstring& value = arguments[++i];
    if (option == L"--path-add" || option == L"--path-remove") {
      ChangePath(value, option == L"--path-add");
      return 0;
    }
    if (option == L"--account") {
      account = value;
    } else if (option == L"--state-folder") {
      state_folder = PathEntry(value);
    } else if (option == L"--key-file") {
      key_file = value;
    } else {
      throw Failure{"unknown option " + Utf8FromWide(option)};
    }
  }
  NarrowRights(account, state_folder, key_file);
  return 0;
}

}  // namespace
}  // namespace kestrel

int wmain(int argc, wchar_t** argv) {
  try {
    return kestrel::Run(std::vector<std::wstring>(argv + 1, argv + argc));
  } catch (const kestrel::Failure& failure) {
    std::fprintf(stderr, "kestrel-setup: %s\n", failure.what.c_str());
    return 1;
  }
}
