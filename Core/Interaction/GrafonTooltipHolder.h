// The scene object of the chart's tooltip tree, under which tooltips,
// callouts and crosshair images hang. It collects, during a frame's
// prepare pass, the callouts that must not overlap:
// - with diagonal attempts (overlap prevention 2) a callout tries its four
//   free placements (flipX = attempt odd, flipY = attempt >= 2) and keeps
//   the first whose frame overlaps (with positive area) no frame of the
//   callouts placed before it in the frame;
// - a callout that found no free place, and every callout of prevention
//   1, is filed into the left column when its anchor lies left of the
//   chart frame's middle, else into the right one.
// Its own prepare, which comes after the origins' trees were prepared and
// before its sub-objects are, lays each column out: n callouts share the
// frame's height in equal slots, the lowest anchor in the bottom slot;
// the right column is left-aligned at F.x + F.width - W and the left
// column right-aligned at F.x + W, W the widest bubble of the column.
// Then the columns and the placed list are emptied for the next frame.
//
// Render side only, apart from setting the chart.
#pragma once

#include "GrafonCallout.h"
#include "MWChartSettingsDelegate.h"
#include "NGLSceneObject.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(GrafonCalloutPoint);
N_DECLARE_CLASSNAME(GrafonTooltipHolder);

// A callout waiting for its place, with its anchor (screen point). It
// keeps its callout alive until the holder has laid it out.
class GrafonCalloutPoint : public NInherits<GrafonCalloutPoint, NObject, GrafonCalloutPoint_className> {
public:
    static NSmartPtr<GrafonCalloutPoint> calloutPoint(GrafonCallout* callout, const NVector& point);

    GrafonCalloutPoint(GrafonCallout* callout, const NVector& point) : m_callout(callout), m_point(point) {}
    GrafonCallout* callout() const { return m_callout; }
    const NVector& point() const { return m_point; }

private:
    NSmartPtr<GrafonCallout> m_callout;
    NVector m_point;
};

class GrafonTooltipHolder : public NInherits<GrafonTooltipHolder, NGLSceneObject, GrafonTooltipHolder_className> {
public:
    GrafonTooltipHolder() = default;

    // The scene object's, then both columns are laid out and the placed
    // list emptied.
    NTransform prepare(NGLPrepareInfo* info) override;

    // The chart, which answers the frame (not owned).
    MWChartSettingsDelegate* chartSettingsDelegate() const { return m_chartSettingsDelegate; }
    void setChartSettingsDelegate(MWChartSettingsDelegate* delegate) { m_chartSettingsDelegate = delegate; }

    // Whether the callout was filed into a column (else it found a
    // diagonal place).
    bool addCalloutPoint(GrafonCalloutPoint* calloutPoint, bool columnsOnly);
    // Ascending anchor height: -1, 0 or 1; 0 when either is not a callout point.
    static long long compareCalloutPoints(NObject* a, NObject* b, void* context = nullptr);
    // Lays the column out and empties it; nothing for a missing or empty one.
    void layoutCallouts(NMutableArray* column, bool rightSide);

    NMutableArray* leftColumnNonatomic() const { return m_leftColumn; }
    NMutableArray* rightColumnNonatomic() const { return m_rightColumn; }
    NMutableArray* placedNonatomic() const { return m_placed; }

private:
    NRect chartFrame() const;
    void fileIntoColumn(GrafonCalloutPoint* calloutPoint);

    MWChartSettingsDelegate* m_chartSettingsDelegate = nullptr; // not owned
    NSmartPtr<NMutableArray> m_leftColumn;
    NSmartPtr<NMutableArray> m_rightColumn;
    NSmartPtr<NMutableArray> m_placed;
};
