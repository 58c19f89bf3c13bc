// The font set of the test programs that lay out text: DejaVu Sans,
// regular and bold, alone (tests/support/fonts.conf.in). Including this
// header in one source file of a test program points fontconfig at that
// configuration before anything uses fontconfig; the developer's fonts
// play no part.
#pragma once

#include <cstdlib>

namespace testsupport {

// The file of the regular face and of the bold face.
inline constexpr const char* kPinnedRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kPinnedBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline bool pinFonts()
{
    setenv("FONTCONFIG_FILE", VISTRANE_TEST_FONTCONFIG, 1);
    return true;
}

// Runs before main, and so before the first font is looked up.
inline const bool g_fontsPinned = pinFonts();

} // namespace testsupport
