/*
 * Turns the column cylinder drawer into one for horizontal bars: the inherited updateData keeps
 * computing bodies in column space and calls these overrides for settings, series slots and start
 * values.
 */
#include "GrafonBarCylinderDrawer.h"

#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "GrafonTooltip.h"

N_DEFINE_CLASSNAME(GrafonBarCylinderDrawer);

void GrafonBarCylinderDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point,
                                                   const NVector& oldPosition, const NVector& newPosition)
{
    // The base call runs first, so the exchanged pivots set below are the ones that stay; an
    // anchor (2, 5, 0) becomes (5, 2, 0, 1).
    GrafonDrawer::attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
    if (GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr) {
        origin->setOldPivot(NVector(oldPosition.y, oldPosition.x, oldPosition.z, 1));
        origin->setNewPivot(NVector(newPosition.y, newPosition.x, newPosition.z, 1));
    }
}

bool GrafonBarCylinderDrawer::labelsAllowed(int32_t& orientation)
{
    orientation = 1;
    return true;
}

void GrafonBarCylinderDrawer::obtainZeroValue(GrafonVector& vector, bool sx, bool, bool) const
{
    const float zero = float(chart()->cartesianSystem()->valueAxisForKind(sx ? 1 : 0)->resolveZero());
    vector.y = zero;
    vector.w = zero;
}

void GrafonBarCylinderDrawer::obtainPixelScale(const NRect& frame, float& x, float& y)
{
    // A frame 400 wide and 200 high gives x = 0.5.
    x = frame.size.width > 0 ? float(frame.size.height / frame.size.width) : 1.0f;
    y = 1;
}

const uint32_t* GrafonBarCylinderDrawer::obtainRawIndices() const { return GrafonBarDrawer::barRawIndices(); }

void GrafonBarCylinderDrawer::getSettings() { takeSettings(chart()->seriesSettings<GrafonBarSeriesSettings>()); }

NSmartPtr<GrafonSeriesCounter> GrafonBarCylinderDrawer::getSeriesCounter()
{
    // Without a counter updateData uses one slot, total 1 and index 0.
    return chart() ? chart()->seriesCounterOfType<GrafonBarSeries>() : nullptr;
}
