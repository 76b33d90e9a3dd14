// The Windows half of the platform: the clock, the program's identity and the
// factory of the real services.
#include <cstdint>
#include <string>

#include "platform/installed_paths.h"
#include "platform/process_hardening.h"
#include "platform/system_platform.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_registry.h"

namespace kestrel {

namespace {

// The system clock read as local time.
class WindowsClock : public Clock {
 public:
  DateTime Now() override {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    return DateTime{local.wYear, local.wMonth,  local.wDay,
                    local.wHour, local.wMinute, local.wSecond};
  }

  ZonedDateTime NowZoned() override {
    SYSTEMTIME utc;
    ::GetSystemTime(&utc);
    SYSTEMTIME local = utc;
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    const auto ticks = [](const SYSTEMTIME& t) {
      FILETIME f{};
      ::SystemTimeToFileTime(&t, &f);
      return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) |
                                  f.dwLowDateTime);
    };
    constexpr int64_t kTicksPerMinute = 60LL * 10'000'000;  // 100 ns ticks
    return ZonedDateTime{
        DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond},
        local.wMilliseconds, static_cast<int>((ticks(local) - ticks(utc)) / kTicksPerMinute)};
  }
};

// The running executable's full path, in UTF-8 with "\" separators.
std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "Kestrelbatch.exe";
    if (n < buffer.size()) {
      buffer.resize(n);
      return Utf8FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
  }
}

// The state folder the Windows installer recorded for this installation (the
// "StateFolder" value of HKEY_LOCAL_MACHINE\Software\Kestrelbatch, which only
// administrators may change); empty for a copy no installer put in place.
std::string InstalledStateDirectory() {
  constexpr wchar_t kKey[] = L"Software\\Kestrelbatch";
  constexpr wchar_t kValue[] = L"StateFolder";
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(value.find(L'\0') == std::wstring::npos ? value.size() : value.find(L'\0'));
  std::string folder = Utf8FromWide(value);
  // The installer's folder properties end in a separator.
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

}  // namespace

int64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

SystemPlatform OpenSystemPlatform(int argc, const char* const* argv) {
  HardenProcess();
  SystemPlatform platform;
  platform.text_encoding = UseUtf8CharacterType();
  DWORD console_mode = 0;
  platform.standard_error_is_terminal =
      ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &console_mode) != FALSE;
  platform.program = IdentifyProgram(ExecutablePath(), '\\', argc, argv);
  platform.clock = std::make_unique<WindowsClock>();
  platform.files = std::make_unique<WindowsFileSystem>();
  platform.registry = std::make_unique<WindowsRegistry>();
  PathSources sources = SystemPathSources();
  sources.settings_in_machine_registry = true;
  sources.percent_variables = true;
  sources.installed_state_directory = InstalledStateDirectory();
  platform.installation = LocateInstallation(platform.program, sources);
  return platform;
}

}  // namespace kestrel
