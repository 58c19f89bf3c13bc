// What the point marker displayers' files share: the fill effect their
// picking colours are drawn with, the billboard square, the events a
// picking colour reports, the zoom a displayer of fixed screen size undoes
// and the pixels an accessibility area is made from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonUserInfo.h"
#include "NGLEvent.h"
#include "NGLRenderInfo.h"
#include "NTransform.h"

namespace grafonmarker {

constexpr int32_t kFillEffectKey = 4;

// Turns a billboard marker's transform into a screen-aligned square of the
// size, corrected for a non-square viewport.
inline void makeScreenSquare(NTransform& m, float size, const NGLRenderInfo* info)
{
    const float s = size * m.m[5] * 0.5f;
    m.m[0] = s;
    m.m[5] = s;
    const double width = info->viewport.size.width;
    const double height = info->viewport.size.height;
    if (width > height && width > 0)
        m.m[0] *= float(height / width);
    else if (height > 0)
        m.m[5] *= float(width / height);
}

// A tap on a point's colour selects the point, a mouse-over hovers it;
// only when the chart's main render tree is hit, other events are ignored.
inline void reportPointEvent(GrafonPoint* point, NGLHiLevelEvent* event)
{
    Grafon* chart = point ? point->chart() : nullptr;
    if (!event || !chart || !chart->viewport() || !chart->viewport()->hitWithHiLevelEvent(event))
        return;
    if (NQueryClass<NGLTapEvent>(event))
        chart->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>(point));
    else if (std::strcmp(event->className(), "GrafonMouseOverEvent") == 0)
        chart->setHoveredPoint(point);
}

// The zoom of the frame when the displayer keeps its size on screen.
inline const GrafonZoomInfo* zoomToUndo(NGLPrepareInfo* info, bool ignoreZoom)
{
    return ignoreZoom ? NQueryClass<GrafonZoomInfo>(info->userInfo.get()) : nullptr;
}

// The pixels of one displayer in the picking image: the first met row by
// row, column by column, and the bounds of all of them.
struct GrafonAccessibilityPixels {
    bool found = false;
    int64_t firstRow = 0, firstColumn = 0;
    int64_t minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;

    void add(int64_t row, int64_t column)
    {
        if (!found) {
            found = true;
            firstRow = minRow = maxRow = row;
            firstColumn = minColumn = maxColumn = column;
            return;
        }
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
    }
};

} // namespace grafonmarker
