/*
 * Scales layout lengths to whole pixels: 100 twips at 144 DPI make 10.
 */
#include "login/twips.h"

#include <cmath>

namespace kestrel::login {

int TwipsToPixels(int twips, double logical_dpi) {
  // The negated test also catches NaN, for which "greater than" is false.
  if (!(logical_dpi > 0.0) || !std::isfinite(logical_dpi)) logical_dpi = 96.0;
  return static_cast<int>(std::lround(twips * logical_dpi / kTwipsPerInch));
}

}  // namespace kestrel::login
