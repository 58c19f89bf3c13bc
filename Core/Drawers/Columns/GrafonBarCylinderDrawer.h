// The drawer of bar series: columns lying along the X axis with their
// categories on Y. Everything is the column cylinder drawer's, computed in
// column space (x along the categories, y and w the ends along the value
// axis), with needSwap() true: positions and normals are written with x and
// y exchanged and every triangle's winding exchanged to match, so the
// faces stay turned outwards. In 2D the column drawer's flat bars run with
// the same swap. Bars always take the full path, also in streaming mode.
//
// What differs from columns: the settings and the series counter are the
// bars' (GrafonBarSeriesSettings, the counter of the series' class); new
// bodies grow from the zero of the X (or secondary X) axis; the pixel
// scale of the highlight pass is (height / width, 1); labels point with
// orientation 1; and tooltip and label anchors, computed in column space,
// are exchanged when attached.
#pragma once

#include "GrafonColumnCylinderDrawer.h"

N_DECLARE_CLASSNAME(GrafonBarCylinderDrawer);

class GrafonBarCylinderDrawer
    : public NInherits<GrafonBarCylinderDrawer, GrafonColumnCylinderDrawer, GrafonBarCylinderDrawer_className> {
public:
    // The base attachment, then the origin's pivots (y, x, z, 1) of the
    // previous and the new anchor.
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;
    // Orientation 1.
    bool labelsAllowed(int32_t& orientation) override;
    // y and w become the zero of the X axis (SX when sx).
    void obtainZeroValue(GrafonVector& vector, bool sx, bool sy, bool sz) const override;
    // (height / width, 1); (1, 1) for a frame without width.
    void obtainPixelScale(const NRect& frame, float& x, float& y) override;
    // The column table with the second and third index of every triangle
    // exchanged.
    const uint32_t* obtainRawIndices() const override;
    bool needSwap() override { return true; }
    // The six settings from the chart's GrafonBarSeriesSettings.
    void getSettings() override;
    // The chart's counter of bar series, which places each series in its
    // own slot of a category.
    NSmartPtr<GrafonSeriesCounter> getSeriesCounter() override;
};
