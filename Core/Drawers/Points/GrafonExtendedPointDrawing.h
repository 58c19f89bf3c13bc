// What the drawers of extended point states (candlestick, OHLC, sequence)
// share: the state a point shows at a time index, and the half width of a
// glyph that shares its category cell with the other visible series of its
// kind.
#pragma once

#include <algorithm>
#include <cstdint>

#include "GrafonCartesianSystem.h"
#include "GrafonPoint.h"
#include "GrafonValueAxis.h"

// The point's state at the time index when it is an extended one.
inline GrafonExtendedPointState* extendedStateOf(GrafonPoint* point, uint64_t timeIndex)
{
    return point ? NQueryClass<GrafonExtendedPointState>(point->state(timeIndex)) : nullptr;
}

// fillRatio x the X cell step x 0.5 / n x fillRatio for n visible series of
// the kind (no visible series counts as one); in 3D fillRatio x the smaller
// of the X and Z cell steps x 0.5.
inline float sharedCellHalfWidth(GrafonCartesianSystem* system, float fillRatio, uint64_t seriesCount, bool in3D)
{
    const float stepX = float(system->valueAxisForKind(0)->resolveCellStep());
    if (in3D) {
        const float stepZ = float(system->valueAxisForKind(4)->resolveCellStep());
        return std::min(fillRatio * stepX, fillRatio * stepZ) * 0.5f;
    }
    return fillRatio * stepX * 0.5f / float(std::max<uint64_t>(seriesCount, 1)) * fillRatio;
}
