/*
 * Chooses the drawer for bubble series and paints a round sample of the series' first point at a
 * fractional time index. drawImage takes the two states around that index, gets a brush from each
 * state's marker, and fills one circle with either a blend of two solid colours or the first brush
 * alone.
 */
#include "GrafonBubbleSeries.h"

#include <cmath>

#include "GrafonBubbleDrawer.h"
#include "GrafonPoint.h"
#include "GrafonSeriesFamily.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonBubbleSeries);

NSmartPtr<GrafonBubbleSeries> GrafonBubbleSeries::bubbleSeries() { return NNew<GrafonBubbleSeries>(); }

GrafonBubbleSeries::~GrafonBubbleSeries() { m_marker = nullptr; }

void GrafonBubbleSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonBubbleDrawer>(this, true, false, true, false);
}

bool GrafonBubbleSeries::shouldCalculateCells() { return grafonfamily::lineRuleCalculatesCells(this); }

void GrafonBubbleSeries::drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled)
{
    NMutableArray* all = points();
    if (!all || all->count() == 0)
        return;
    GrafonPoint* point = NQueryClass<GrafonPoint>(all->objectAtIndexNR(0));
    if (!point)
        return;
    // The whole part picks the state and the rest is the blend weight: 2.25 reads states 2 and 3
    // and mixes in 25 percent of the latter.
    const float whole = std::trunc(timeIndex);
    const uint64_t index = whole > 0 ? uint64_t(whole) : 0;
    GrafonPointState* first = point->state(index);
    if (!first)
        return;
    GrafonPointState* second = point->state(index + 1);
    // Past the last state the first one is blended with itself, so its colour holds.
    if (!second)
        second = first;

    NWBrush* firstBrush = first->marker() ? first->marker()->getBrush(m_marker) : nullptr;
    NWBrush* secondBrush = second->marker() ? second->marker()->getBrush(m_marker) : nullptr;
    // Only the first brush falls back to the series marker. Every early return lies before the
    // clear below, so the canvas then keeps its old content.
    if (!firstBrush) {
        if (!m_marker)
            return;
        firstBrush = m_marker->getBrush(nullptr);
        if (!firstBrush)
            return;
    }

    canvas->clearWithColor(NColor::clearColor());
    canvas->pathAddCircle(side / 2, side / 2, side / 2);
    NWSolidColorBrush* solidFirst = NQueryClass<NWSolidColorBrush>(firstBrush);
    NWSolidColorBrush* solidSecond = NQueryClass<NWSolidColorBrush>(secondBrush);
    // Blending needs two solid colours; with any other pairing the second state has no effect.
    if (solidFirst && solidSecond) {
        const float f = timeIndex - whole;
        // A brush without a colour counts as transparent black.
        float a[4] = {0, 0, 0, 0};
        float b[4] = {0, 0, 0, 0};
        if (solidFirst->color())
            solidFirst->color()->floatComponentsRGBAPremul(a);
        if (solidSecond->color())
            solidSecond->color()->floatComponentsRGBAPremul(b);
        float mixed[4];
        for (int i = 0; i < 4; ++i)
            mixed[i] = (1 - f) * a[i] + f * b[i];
        if (disabled)
            mixed[3] = 0.3f;
        canvas->setFillColor(NColor::colorWithRGBAFloat(mixed[0], mixed[1], mixed[2], mixed[3]));
        canvas->fillPath();
    } else {
        // The brush belongs to a marker, so its opacity is lowered just for this fill and then
        // restored.
        const double opacity = firstBrush->opacity();
        if (disabled)
            firstBrush->setOpacity(0.3);
        firstBrush->fillCanvas(canvas);
        if (disabled)
            firstBrush->setOpacity(opacity);
    }
    canvas->resetPath();
}
