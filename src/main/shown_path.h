#pragma once

#include <string>

#include "platform/installed_paths.h"

namespace kestrel {

// An installed file as --help and --check name it: its path made absolute
// against the working directory, and the rule that chose it in words, with the
// path as given where that was relative ("set by $KESTRELBATCH_LOG, given as
// \"run.log\""). A file no rule names (or the machine's registry) keeps an
// empty path.
struct ShownPath {
  std::string path;
  std::string rule;
};

ShownPath ShowInstalledPath(const InstalledPath& located);

}  // namespace kestrel
