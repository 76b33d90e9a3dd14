#pragma once

namespace kestrel::login {

// Twips per inch: the unit the dialog's layout is written in.
inline constexpr double kTwipsPerInch = 1440.0;

// Converts a length in twips to device-independent pixels for a screen of
// `logical_dpi` dots per inch, rounded to the nearest pixel (halves away from
// zero). At 96 DPI this is 15 twips per pixel. A non-positive or non-finite
// `logical_dpi` is taken as 96.
int TwipsToPixels(int twips, double logical_dpi);

}  // namespace kestrel::login
