// The drawer of step series: the line drawer's polyline with every change
// of value made as a right-angled step at the new point's x. From the
// previous point the line runs along x at the previous height, then along
// y at the new point's x, and in 3D along z last; a corner is added only
// where the old or the new line changes y (or z), and takes the point's
// colours. A repeated vertex (a series' first point, the ends of a gap)
// gets no corner.
//
// Stacked series (additive or percent axes) are pushed apart along z by
// 0.005 x (n / 2 - i) / n for series i of n, so that the risers of
// different series do not coincide; absolute series stay in place.
//
// The animation type comes from the chart's step settings; whether
// vanished points are drawn is the line settings' isRudimentEnabled.
#pragma once

#include "GrafonLineDrawer.h"

N_DECLARE_CLASSNAME(GrafonStepDrawer);

class GrafonStepDrawer : public NInherits<GrafonStepDrawer, GrafonLineDrawer, GrafonStepDrawer_className> {
public:
    // One, two or three vertices: the y corner, the z corner, the point.
    void addBorderVertex(const GrafonVector& oldPosition, const GrafonVector& newPosition, const GrafonVector& oldColor,
                         const GrafonVector& newColor, const GrafonVector& lastOld, const GrafonVector& lastNew,
                         float* oldLength, float* newLength) override;
    void shiftPos(float& z, uint64_t seriesIndex, uint64_t seriesCount) override;
    // Takes animationType from the chart's step settings.
    void getSettings() override;
};
