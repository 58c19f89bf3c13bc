// A value-axis mark bound to a series: its value follows the series' points
// in view, and it can keep clear of the other series marks on its axis.
//
// The binding is the series (none at first) and whether the mark avoids
// the other marks (set by default). The main thread posts both to the
// render side; with a render manager the getters read them through the
// transactions, so that a value set in the open transaction is seen.
//
// On the render side the mark's value is a coordinate of one of the
// series' points in view (valueNonatomic): the one nearest to the start of
// the visible X range, or to its end for marks on SY (on a chart with
// swapped axes the roles of X and Y change, and of the ends). A hidden
// series, one without points, or a mark on no axis shows 0. With overlap
// prevention the bubble's frame keeps clear of the frames the axis' other
// series marks took in this frame (in 2D only: in 3D each bubble lies
// about its own origin in the scene).
//
// Render key 58 carries the series, key 59 the overlap flag (a bool
// number); every other key is the mark's.
#pragma once

#include <vector>

#include "GrafonValueAxis.h"
#include "GrafonValueAxisMark.h"

class GrafonSeries;
class GrafonPointState;

N_DECLARE_CLASSNAME(GrafonValueAxisSeriesMark);

enum : int {
    GrafonValueAxisSeriesMarkSeriesPropKey = 58,
    GrafonValueAxisSeriesMarkPreventOverlappingPropKey = 59,
};

class GrafonValueAxisSeriesMark
    : public NInherits<GrafonValueAxisSeriesMark, GrafonValueAxisMark, GrafonValueAxisSeriesMark_className> {
public:
    // A new mark bound to no series, avoiding the other marks.
    static NSmartPtr<GrafonValueAxisSeriesMark> valueAxisSeriesMark();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    // The bound series, or null.
    GrafonSeries* series() const;
    void setSeries(GrafonSeries* series);

    bool preventOverlapping() const;
    void setPreventOverlapping(bool prevent);

    // Render side: the coordinate of the followed point at the time index
    // (see above).
    double valueNonatomic(unsigned long long timeIndex) const override;
    void applyFrameNonatomic(const NRect& frame) override;

    // The rule of valueNonatomic for a mark on an axis of `kind`: the
    // index of the point followed among these states (first axis
    // coordinate within range1, the other within range2), -1 for none.
    static int64_t followedPoint(const std::vector<GrafonPointState*>& states, int32_t kind, bool swapped,
                                 const GrafonValueAxisRange& range1, const GrafonValueAxisRange& range2);

    // Render side: the values last posted.
    GrafonSeries* seriesNonatomic() const { return m_series; }
    bool preventOverlappingNonatomic() const { return m_preventOverlapping; }

private:
    NSmartPtr<GrafonSeries> m_series;
    bool m_preventOverlapping = true;
};
