// The chart's colour theme from the desktop's appearance. Linux desktops
// keep no single dark-mode setting that every toolkit reads, and Qt 6.4
// asks the platform for none: the application palette's window colour
// tells instead (a lightness below one half is dark), and the environment
// variable VISTRANE_THEME, "dark" or "light", overrides it (tests and users
// who want one theme whatever the desktop shows). Other values of the
// variable are ignored.
//
// Theme codes are the chart core's: 0 dark, 1 light.
#pragma once

#include <cstdint>

namespace vistra {

enum : int32_t {
    VistraCoreThemeDark = 0,
    VistraCoreThemeLight = 1,
};

// The theme for an override (null or empty when unset) and the lightness
// of the window colour (0 .. 1; negative when unknown, which reads light).
int32_t VistraThemeFromSettings(const char* override, double windowLightness);

// The theme now: VISTRANE_THEME, else the running Qt application's palette
// (light without one). Main thread only.
int32_t VistraQueryColorTheme();

// Where VistraQueryColorTheme reads the override: the environment when no
// source is set (null). A test that changes the override while other
// threads of the process run (a graphics driver's, which read the
// environment) sets a source of its own, since setenv is not safe then.
using VistraThemeOverrideSource = const char* (*)();
void VistraSetThemeOverrideSource(VistraThemeOverrideSource source);

} // namespace vistra
