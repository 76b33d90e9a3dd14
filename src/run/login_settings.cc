#include "run/login_settings.h"

#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LoginKeyFullName() { return std::string("HKEY_LOCAL_MACHINE\\") + kLoginSettingsKey; }

std::string LoginSettingsPlace(const InstalledPath& settings) {
  return settings.rule == PathRule::kMachineRegistry ? LoginKeyFullName() : settings.path;
}

std::string TextForm(const RegistryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  return {};
}

bool IsLoginValueType(uint32_t type) { return type == kRegSz || type == kRegDword; }

int32_t QueryRegistryValue(Registry& registry, RegistryKey key, const std::string& value_name,
                           RegistryValue& value) {
  int32_t status = 0;
  CatchRunError(
      [&] {
        uint32_t type = kRegNone;
        uint32_t size = 0;
        status = registry.QueryValueEx(key, value_name, &type, nullptr, &size);
        if (status != kErrorSuccess) return;
        if (!IsLoginValueType(type)) {
          status = -1;
          return;
        }

        if (type == kRegSz) {
          std::string buffer(size, '\0');
          uint32_t returned = size;
          status = registry.QueryValueEx(key, value_name, nullptr,
                                         reinterpret_cast<uint8_t*>(buffer.data()), &returned);
          if (status != kErrorSuccess) {
            value = std::string();
            return;
          }
          buffer.resize(returned);
          // Drop the terminating NUL only where one is stored.
          if (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
          value = std::move(buffer);
        } else {
          int32_t number = 0;
          uint32_t returned = size;
          status = registry.QueryValueEx(key, value_name, nullptr,
                                         reinterpret_cast<uint8_t*>(&number), &returned);
          if (status == kErrorSuccess) value = number;
        }
      },
      [](const RunError&) {});
  return status;
}

RegistryValue ReadRegistryString(Registry& registry, RegistryKey root, const std::string& key_path,
                                 const std::string& value_name) {
  RegistryValue value;
  CatchRunError(
      [&] {
        RegistryKey key = 0;
        // Reading is all that follows, so reading is all that is asked for.
        // A key that did not open has no handle to query or close.
        if (registry.OpenKeyEx(root, key_path, 0, kKeyRead, &key) != kErrorSuccess) return;
        QueryRegistryValue(registry, key, value_name, value);
        registry.CloseKey(key);
      },
      [&](const RunError&) { value = std::monostate(); });
  return value;
}

void GetFromRegistry(RunState& state) {
  CatchRunError(
      [&] {
        Registry& registry = state.services.registry;
        state.UserId = TextForm(
            ReadRegistryString(registry, kHkeyLocalMachine, kLoginSettingsKey, kUserValueName));
        state.Password = TextForm(
            ReadRegistryString(registry, kHkeyLocalMachine, kLoginSettingsKey, kPasswordValueName));
        state.ServerName = TextForm(
            ReadRegistryString(registry, kHkeyLocalMachine, kLoginSettingsKey, kServerValueName));
        WriteToLogFile(state, "GetFromRegistry() called.");
        WriteToLogFile(state, "UserId := " + state.UserId);
        WriteToLogFile(state, "Password := ");
        WriteToLogFile(state, "Server := " + state.ServerName);
        if (const std::string refusal = registry.Refusal(); !refusal.empty())
          WriteToLogFile(state, "Login settings not read: " + refusal + ".");
      },
      [&](const RunError& error) {
        WriteToLogFile(state, "GetFromRegistry() caused an error.");
        AppendErrorToOutputData(state, error, "frmLogin.GetFromRegistry");
      });
}

}  // namespace kestrel
