#include "main/shown_path.h"

#include "platform/file_access.h"

namespace kestrel {

ShownPath ShowInstalledPath(const InstalledPath& located) {
  if (located.rule == PathRule::kNone) return {{}, PathRuleText(located)};
  ShownPath shown{AbsolutePath(located.path), PathRuleText(located)};
  if (shown.path != located.path) shown.rule += ", given as \"" + located.path + "\"";
  return shown;
}

}  // namespace kestrel
