/*
 * Reads the database login settings through the registry interface and diagnoses them for whoever
 * sets the program up. A run calls GetFromRegistry, which fetches the three values one by one and
 * leaves them in the run state as text, empty where a value is missing or unusable. The diagnosis
 * functions look at the same file, key and values but return findings with suggested fixes, and
 * change nothing. Both sides share QueryRegistryValue and TextForm, so a diagnosis sees a value as
 * a run would.
 */
#include "run/login_settings.h"

#include "platform/ascii_text.h"
#include "platform/file_access.h"
#include "platform/file_diagnosis.h"
#include "platform/file_registry.h"
#include "platform/machine_key_rights.h"
#include "platform/registry_export.h"
#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LoginKeyFullName() { return std::string("HKEY_LOCAL_MACHINE\\") + kLoginSettingsKey; }

// The place is a key name when the settings live in the machine's registry and a file path under
// the other rules.
std::string LoginSettingsPlace(const InstalledPath& settings) {
  return settings.rule == PathRule::kMachineRegistry ? LoginKeyFullName() : settings.path;
}

std::string ServerSettingForms() {
  return std::string("\"") + kServerValueName +
         "\" takes \"host\", \"host,port\" or \"host\\instance\" (a SQL Server through ODBC), or "
         "\"sandbox:PATH\" (a sandbox desk file)";
}

namespace {

// The fix for a settings file others may change: each keeps the file
// readable by the account that runs requests.
std::string FixLooseSettings(const LooseSettings& loose, const FileAccess& access) {
  // Ownership comes first because tightening the mode does not help while another account owns the
  // file and can change the mode back.
  if (loose.foreign_owner) {
    return "give it to root or to the account that runs Kestrelbatch: chown root " + loose.path;
  }
  if (loose.folder) return "let only its owner write the folder: chmod go-w " + loose.path;
  // Mode 600 is suggested only when this account is the owner. For another owner it would shut
  // this account out, so there just the write rights of group and others are removed.
  if (access.owner == CurrentAccountName()) {
    return "let only its owner read and write it: chmod 600 " + loose.path;
  }
  return "let only its owner write it: chmod go-w " + loose.path;
}

}  // namespace

// The first test that matches gives the answer, so the order matters: access and existence come
// before kind, rights and content, which mean little until the earlier ones hold. A leading true
// marks settings a run cannot use; the last finding leads with false because the file works but is
// readable too widely. An empty result means there is nothing to report.
SettingsFileDiagnosis DiagnoseSettingsFile(const std::string& path) {
  const FileAccess access = InspectFileAccess(path);
  const std::string account = CurrentAccountName();
  const std::string file = "settings file " + path;
  if (access.blocked) {
    return {true, file + ": permission denied" + SystemWordsAside(access),
            "let the account " + account + " reach it, or name another file with " +
                kSettingsFileVariable};
  }
  if (!access.exists) {
    return {true, file + " does not exist" + SystemWordsAside(access),
            "write it in the registry export format with the key [" + LoginKeyFullName() +
                "] and the values \"" + kUserValueName + "\", \"" + kPasswordValueName +
                "\" and \"" + kServerValueName + "\" (see the README)"};
  }
  if (!access.regular) {
    return {true, file + " is " + access.kind + ", not a regular file", {}};
  }
  if (!access.readable) {
    return {true,
            file + ": permission denied: it belongs to " + access.owner + " (mode " +
                PermissionBitsText(access.mode) + "), and this account (" + account +
                ") may not read it",
            "let the account " + account + " read it: chown " + account + " " + path +
                ", or give it a group of that account with mode 0640"};
  }
  // Tested before the content, since a run refuses such a file however well it is written.
  if (const std::optional<LooseSettings> loose = FindLooseSettings(path)) {
    return {true, DescribeLooseSettings(*loose) + ": a run refuses it, as if the key were missing",
            FixLooseSettings(*loose, access)};
  }
  if (const std::optional<RegistryExportError> fault = RegistryFileFault(path)) {
    // A fault without a line number concerns the file as a whole, hence the other wording.
    return {true,
            file +
                (fault->line > 0 ? " is malformed at line " + std::to_string(fault->line) + ": "
                                 : std::string(" is not a registry export file: ")) +
                fault->reason + "; a run reads it as if the key were missing",
            kRegistryExportFormatRules};
  }
  if (!access.readable_beyond_account) return {};
  // Each fix keeps the file readable by this account, so none leads into a refusal.
  return {false,
          "its group or others can read the settings file, which holds the database password",
          access.owner == account
              ? "let only the account that runs Kestrelbatch read it: chmod 600 " + path
              : "let only root and the account that runs Kestrelbatch read it: chmod 640 " + path +
                    " with a group that holds that account alone (the package's own)"};
}

// Gives both stored types one text form: the number 1433 becomes "1433", and a value that was not
// read becomes empty text.
std::string TextForm(const RegistryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  return {};
}

bool IsLoginValueType(uint32_t type) { return type == kRegSz || type == kRegDword; }

// Asks twice: the first query passes no buffer and learns the type and size, the second fetches
// the data. If the first fails or the type is not a login type, `value` is left as the caller
// passed it.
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
          // The query itself succeeded, so a status of its own tells the caller that the type was
          // refused.
          status = -1;
          return;
        }

        if (type == kRegSz) {
          std::string buffer(size, '\0');
          // Carries the buffer's size in and the number of bytes stored out, which is why the
          // buffer is cut to it afterwards.
          uint32_t returned = size;
          status = registry.QueryValueEx(key, value_name, nullptr,
                                         reinterpret_cast<uint8_t*>(buffer.data()), &returned);
          if (status != kErrorSuccess) {
            value = std::string();
            return;
          }
          // With "abc" stored with its NUL, four bytes come back and three remain; stored without
          // it, all three are kept.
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

namespace {

// Characters of UTF-8 text (bytes that do not continue a sequence).
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  // Continuation bytes have the top bits 10, so the mask skips them: a two-byte letter such as "é"
  // counts once.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::optional<BroadKeyReaders> FindBroadKeyReaders() {
  const std::vector<std::string> readers = BroadReadersOfMachineKey(kLoginSettingsKey);
  if (readers.empty()) return std::nullopt;
  std::string names;
  for (const std::string& reader : readers) names += (names.empty() ? "" : ", ") + reader;
  return BroadKeyReaders{
      "key " + LoginKeyFullName() + " may be read by " + names +
          ": every account among them can read the database password",
      "let only Administrators, SYSTEM and the account that runs requests read it: as an "
      "administrator run kestrel-setup.exe --account ACCOUNT from the program folder (\"Who may "
      "read what\" in windows.md)"};
}

LoginValueDiagnosis DiagnoseLoginValue(Registry& registry, RegistryKey key,
                                       const std::string& value_name) {
  const std::string value_text = "value " + Quoted(value_name);
  // Just the server value has forms to explain; for the other names the hint stays empty.
  const std::string forms = value_name == kServerValueName ? ServerSettingForms() : std::string();
  uint32_t type = kRegNone;
  uint32_t size = 0;
  if (registry.QueryValueEx(key, value_name, &type, nullptr, &size) != kErrorSuccess) {
    return {{}, true, value_text + " not found", forms};
  }
  if (!IsLoginValueType(type)) {
    return {{},
            true,
            value_text + " is of type " + RegistryTypeName(type) +
                ", which a run reads as empty; store it as a string value",
            {}};
  }
  RegistryValue value;
  QueryRegistryValue(registry, key, value_name, value);
  std::string text = TextForm(value);
  // The type check above left two types, so anything but REG_SZ is a REG_DWORD here.
  const std::string kind = type == kRegSz ? "text (REG_SZ)" : "a number (REG_DWORD)";
  if (text.empty()) return {{}, true, value_text + " is " + kind + " and empty", forms};
  // User and server are shown in full. The password goes on to the wordings below, which must not
  // print what was read.
  if (value_name != kPasswordValueName) {
    return {text, false, value_text + " is " + kind + ": " + text, {}};
  }
  // A value that is set can still be a problem: the example's placeholder is reported like a
  // missing password.
  if (text == kExamplePassword) {
    return {std::move(text), true,
            value_text + " is still the example's placeholder " + Quoted(kExamplePassword),
            "write the database login's password there"};
  }
  // Counted before the return, because the text is moved into the result ahead of the message that
  // needs the count.
  const size_t characters = CharacterCount(text);
  return {std::move(text),
          false,
          value_text + " is " + kind + ", set, " + std::to_string(characters) + " characters",
          {}};
}

// The value starts out holding nothing and stays so when the key does not open; a trapped error
// resets it to that state.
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
        // QueryRegistryValue traps a RunError itself, so a failing query still reaches this close.
        registry.CloseKey(key);
      },
      [&](const RunError&) { value = std::monostate(); });
  return value;
}

// Each setting opens the key anew, so one missing value does not keep the others from being read.
// Nothing is rejected here: ConnectToDatabase later answers an empty setting with the
// missing-login code.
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
        // Asked after the reads, as the empty settings alone would not tell in the log why they
        // are empty.
        if (const std::string refusal = registry.Refusal(); !refusal.empty())
          WriteToLogFile(state, "Login settings not read: " + refusal + ".");
      },
      [&](const RunError& error) {
        WriteToLogFile(state, "GetFromRegistry() caused an error.");
        AppendErrorToOutputData(state, error, "frmLogin.GetFromRegistry");
      });
}

}  // namespace kestrel
