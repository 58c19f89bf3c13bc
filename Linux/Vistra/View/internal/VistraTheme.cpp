/*
 * Picks the theme code from an override string first, then from the palette's window lightness,
 * with light as the fallback.
 */
#include "VistraTheme.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vistra {

int32_t VistraThemeFromSettings(const char* override, double windowLightness)
{
    if (override && std::strcmp(override, "dark") == 0)
        return VistraCoreThemeDark;
    if (override && std::strcmp(override, "light") == 0)
        return VistraCoreThemeLight;
    // Exactly 0.5 reads light, and the -1 that stands for an unknown lightness fails the first
    // test.
    if (windowLightness >= 0 && windowLightness < 0.5)
        return VistraCoreThemeDark;
    return VistraCoreThemeLight;
}

namespace {

std::atomic<VistraThemeOverrideSource> s_overrideSource{nullptr};

} // namespace

void VistraSetThemeOverrideSource(VistraThemeOverrideSource source) { s_overrideSource = source; }

int32_t VistraQueryColorTheme()
{
    double lightness = -1;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        lightness = QGuiApplication::palette().color(QPalette::Window).lightnessF();
    // One read into a local makes the null test and the call use the same pointer, even if another
    // thread sets the source in between.
    const VistraThemeOverrideSource source = s_overrideSource;
    return VistraThemeFromSettings(source ? source() : std::getenv("VISTRANE_THEME"), lightness);
}

} // namespace vistra
