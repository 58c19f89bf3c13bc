// Inside the library: the core objects behind series, settings, points and
// point states narrowed to the class a property belongs to, and the log
// line of the series classes.
#pragma once

#include "NInherits.h"
#include "VistraAccess.h"
#include "VistraPointState.h"

namespace vistra {

struct PointStateAccess {
    static GrafonPointState* pointState3D(const VistraPointState& state) { return state.m_pointState3D.get(); }
};

namespace internal {

inline NObject* coreObjectOf(const VistraSeries& series) { return SeriesAccess::series3D(series); }
inline NObject* coreObjectOf(const VistraSeriesSettings& settings)
{
    return SeriesSettingsAccess::seriesSettings3D(settings);
}

// The core object as a T; null when it is none.
template <class T, class Wrapper> T* core(const Wrapper& wrapper) { return NQueryClass<T>(coreObjectOf(wrapper)); }

// One line to the debug log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace internal
} // namespace vistra
