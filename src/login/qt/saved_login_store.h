#pragma once

#include <QString>

#include <optional>

namespace kestrel::login {

// The per-user saved-settings store: text entries addressed by application
// name, section and key (the store that VB's SaveSetting writes).
class SavedLoginStore {
 public:
  virtual ~SavedLoginStore() = default;

  // Writes one entry and makes it durable before returning. Throws RunError
  // when the store refuses the write; the entry is then not (or not durably)
  // written, and entries written by earlier calls stay as they are.
  virtual void SaveSetting(const QString& application, const QString& section, const QString& key,
                           const QString& value) = 0;
};

// SavedLoginStore through QSettings.
//
// Per-user store (default constructor): the INI file QSettings keeps for the
// organisation <application> in the user scope, i.e.
// $XDG_CONFIG_HOME/<application>.ini (normally
// ~/.config/ZODOZUZarededArezozeri.ini). (Windows draws the dialog with Win32
// and keeps the entries in the registry: win32/saved_login_registry.h.)
//
// File store (constructor with a path): the INI file at that path, whatever
// the application (tests, or an explicit choice by the caller).
//
// INI files are created readable and writable by their owner only (0600) and
// are set back to 0600 after every write. Every text survives whole, the
// character of code 0 included (QSettings writes such a value as
// @String(...) with escapes; QString values round-trip exactly).
//
// Failures (RunError): 70 Permission denied when the file cannot be written
// (QSettings::AccessError, e.g. a read-only file or folder, a path under a
// regular file, a path that is a folder) or its permissions cannot be set;
// 75 Path/File access error when the existing file cannot be parsed
// (QSettings::FormatError). The description names the file.
class QSettingsLoginStore : public SavedLoginStore {
 public:
  QSettingsLoginStore() = default;
  explicit QSettingsLoginStore(QString ini_path) : ini_path_(std::move(ini_path)) {}

  void SaveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override;

  // The file the entries of `application` go to.
  QString Location(const QString& application) const;

 private:
  std::optional<QString> ini_path_;
};

}  // namespace kestrel::login
