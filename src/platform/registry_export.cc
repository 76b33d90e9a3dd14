#include "platform/registry_export.h"
#include "platform/ascii_text.h"

#include <array>
#include <cstdio>

namespace kestrel {
namespace {

// The map key of a key: the root's number in hex, then each path component in
// lower case after a '\'. Nullopt when a component is empty ("a\\b", "a\").
std::optional<std::string> CanonicalKeyName(RegistryKey root, std::string_view path) {
  std::array<char, 9> root_text{};
  std::snprintf(root_text.data(), root_text.size(), "%08x", static_cast<unsigned>(root));
  std::string name(root_text.data());
  if (path.empty()) return name;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    const std::string_view component =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (component.empty()) return std::nullopt;
    name += '\\';
    name += AsciiLower(component);
    if (end == std::string_view::npos) return name;
    start = end + 1;
  }
}

}  // namespace

const RegistryExportValue* RegistryExportKey::FindValue(std::string_view name) const {
  const auto found = values_.find(AsciiLower(name));
  return found == values_.end() ? nullptr : &found->second;
}

void RegistryExportKey::SetValue(std::string_view name, RegistryExportValue value) {
  values_[AsciiLower(name)] = std::move(value);
}

void RegistryExportKey::DeleteValue(std::string_view name) { values_.erase(AsciiLower(name)); }

const RegistryExportKey* RegistryExport::FindKey(RegistryKey root, std::string_view path) const {
  if (!IsPredefinedKey(root)) return nullptr;
  const std::optional<std::string> name = CanonicalKeyName(root, path);
  if (!name) return nullptr;
  const auto found = keys_.find(*name);
  if (found != keys_.end()) return &found->second;
  // A parent of a listed key exists without values of its own. Parents are not
  // stored, so a deep key line costs memory in proportion to its length only.
  if (path.empty() || HasKeyBelow(*name)) return &empty_key_;
  return nullptr;
}

bool RegistryExport::HasKeyBelow(const std::string& name) const {
  const std::string prefix = name + '\\';
  const auto next = keys_.lower_bound(prefix);
  return next != keys_.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

RegistryExportKey* RegistryExport::CreateKey(RegistryKey root, std::string_view path) {
  const std::optional<std::string> name = CanonicalKeyName(root, path);
  if (!name) return nullptr;
  RegistryExportKey& key = keys_[*name];
  if (key.name().empty()) {
    std::string spelled(PredefinedKeyName(root));
    if (!path.empty()) spelled += '\\' + std::string(path);
    key.set_name(std::move(spelled));
  }
  return &key;
}

std::vector<std::string> RegistryExport::KeyNames() const {
  std::vector<std::string> names;
  for (const auto& [canonical, key] : keys_) {
    if (!key.name().empty()) names.push_back(key.name());
  }
  return names;
}

bool RegistryExport::DeleteKey(RegistryKey root, std::string_view path) {
  const std::optional<std::string> name = CanonicalKeyName(root, path);
  if (!name) return false;
  if (FindKey(root, path) == nullptr) return true;
  // The parent outlives its child, even when it only existed through it.
  const size_t last_slash = name->rfind('\\');
  if (last_slash != std::string::npos) keys_.try_emplace(name->substr(0, last_slash));
  keys_.erase(*name);
  const std::string prefix = *name + '\\';
  auto it = keys_.lower_bound(prefix);
  while (it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    it = keys_.erase(it);
  }
  return true;
}

}  // namespace kestrel
