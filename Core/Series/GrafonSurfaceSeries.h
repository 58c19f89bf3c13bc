// Series of values on a grid: surfaces and heatmaps. Neither selects
// points, and both smooth with the smoother's grid forms.
//
// A surface series is drawn by the lite surface drawer: the first drawer
// of exactly that class, under an antialiased zoomer; in 3D only while its
// translucency matches the series', so that opaque and translucent
// surfaces draw apart. It shows no legend image.
// useBrushScaleForYValues (on): colour by the brush scale at the y values.
//
// A heatmap series is drawn by the chart's one heatmap drawer under a
// plain zoomer, and smooths along (X, Y, value). Its legend image is the
// square of its brush; without a brush (it is coloured by its scale) the
// square shows the scale's brushes side by side, lowest on the left.
#pragma once

#include "GrafonSeries.h"

N_DECLARE_CLASSNAME(GrafonSurfaceSeries);
N_DECLARE_CLASSNAME(GrafonHeatmapSeries);

class GrafonSurfaceSeries : public NInherits<GrafonSurfaceSeries, GrafonSolidSeries, GrafonSurfaceSeries_className> {
public:
    static NSmartPtr<GrafonSurfaceSeries> surfaceSeries();
    GrafonSurfaceSeries();

    void chooseDrawer() override;
    NSmartPtr<NBitmap> image(float timeIndex) override;
    NSmartPtr<NBitmap> disabledImage(float timeIndex) override;

    bool m_useBrushScaleForYValues = true;
};

class GrafonHeatmapSeries : public NInherits<GrafonHeatmapSeries, GrafonSolidSeries, GrafonHeatmapSeries_className> {
public:
    static NSmartPtr<GrafonHeatmapSeries> heatmapSeries();
    GrafonHeatmapSeries();

    void chooseDrawer() override;
    void drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled) override;
};
