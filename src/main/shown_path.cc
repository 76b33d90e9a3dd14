/*
 * Turns a located file into display text, noting the given spelling whenever making the path
 * absolute changed it.
 */
#include "main/shown_path.h"

#include "platform/file_access.h"

namespace kestrel {

ShownPath ShowInstalledPath(const InstalledPath& located) {
  if (located.path.empty()) return {{}, located.rule_text};
  ShownPath shown{AbsolutePath(located.path), located.rule_text};
  if (shown.path != located.path) shown.rule += ", given as \"" + located.path + "\"";
  return shown;
}

}  // namespace kestrel
