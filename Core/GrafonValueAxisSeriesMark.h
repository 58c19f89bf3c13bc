// A value-axis mark bound to a series: its value follows the series' points
// in view, and it can keep clear of the other series marks on its axis.
//
// For now the mark is its binding: the series (none at first) and whether
// it avoids the other marks (set by default). The main thread posts both
// to the render side; with a render manager the getters read them through
// the transactions, so that a value set in the open transaction is seen.
//
// Render key 58 carries the series, key 59 the overlap flag (a bool
// number); every other key is the mark's.
#pragma once

#include "GrafonValueAxisMark.h"

class GrafonSeries;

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

    // Render side: the values last posted.
    GrafonSeries* seriesNonatomic() const { return m_series; }
    bool preventOverlappingNonatomic() const { return m_preventOverlapping; }

private:
    NSmartPtr<GrafonSeries> m_series;
    bool m_preventOverlapping = true;
};
