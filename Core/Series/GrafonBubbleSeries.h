// Bubble series: points drawn as markers sized by the chart's size axis,
// by the bubble drawer (the drawer added last is reused), under an
// antialiased zoomer. Cells follow the line rule (GrafonSeriesFamily.h).
//
// marker: the bubbles' fallback look and the legend image (none until
// set; the setter accepts null). preventOverlapping: the drawer pushes
// bubbles apart.
//
// Legend image: a circle filling the image, in the colour of the first
// point's marker at the time index: between two whole indices the two
// states' solid colours mix (premultiplied), a disabled image at alpha
// 0.3. Without a marker brush on the state the series' marker's own brush
// fills it; another kind of brush fills it as it is (opacity 0.3 while
// disabled). No points, no state at the index, or no brush at all: an
// empty image. A point with one state shows that state at every index.
#pragma once

#include "GrafonMarker.h"
#include "GrafonSeries.h"

N_DECLARE_CLASSNAME(GrafonBubbleSeries);

class GrafonBubbleSeries : public NInherits<GrafonBubbleSeries, GrafonSeries, GrafonBubbleSeries_className> {
public:
    static NSmartPtr<GrafonBubbleSeries> bubbleSeries();
    ~GrafonBubbleSeries() override;

    void chooseDrawer() override;
    bool shouldCalculateCells() override;
    void drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled) override;

    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker) { m_marker = marker; }

    bool m_preventOverlapping = false;

private:
    NSmartPtr<GrafonMarker> m_marker;
};
