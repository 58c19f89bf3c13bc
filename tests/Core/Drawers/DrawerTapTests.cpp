// Picked taps and mouse-overs on a drawer's points: the point under the
// event's colour key reaches the chart's selection and hover reports, and
// nothing does when the chart's viewport does not take the event.
#include <gtest/gtest.h>

#include <vector>

#include "ChartViewSupport.h"
#include "GrafonMouseOverEvent.h"
#include "GrafonSeparatePointDrawer.h"
#include "NTRawArray.h"

namespace drawertaptests {

// The pool hands out keys from the top of the 24-bit range down.
constexpr uint32_t kUnknownKey = 12345;

N_DECLARE_CLASSNAME(TappableDrawer);

// Takes a picking id for every point of its first series, as the real
// drawers do while they build.
class TappableDrawer : public NInherits<TappableDrawer, GrafonSeparatePointDrawer, TappableDrawer_className> {
public:
    void updateData() override
    {
        GrafonSeparatePointDrawer::updateData();
        GrafonSeries* one = NQueryClass<GrafonSeries>(series()->objectAtIndexNR(0));
        std::vector<GrafonPoint*> points;
        for (uint64_t p = 0; p < one->points()->count(); ++p)
            points.push_back(NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(p)));
        registerPickingPoints(points.data(), unsigned(points.size()));
    }
};

N_DEFINE_CLASSNAME(TappableDrawer);

struct TapChart : chartviewtest::EventChart {
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({{0, 1}, {1, 2}, {2, 3}});
    NSmartPtr<TappableDrawer> drawer = h.drawerFor<TappableDrawer>(series);

    TapChart()
    {
        h.update();
        h.frame();
    }
    GrafonPoint* point(uint64_t index) { return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(index)); }
    // The key the drawer took for the point, in the order it registered
    // them; 0 when none.
    uint32_t keyOf(uint64_t index) { return index < drawer->pickingIds().count() ? drawer->pickingIds()[index] : 0; }
    template <class E> NSmartPtr<E> picked(NSmartPtr<E> event, uint32_t key)
    {
        event->setColorKey(key);
        return event;
    }
};

} // namespace drawertaptests

using drawertaptests::kUnknownKey;
using drawertaptests::TapChart;

TEST(DrawerTaps, ATapReportsThePointUnderItsKey)
{
    TapChart c;
    const NPoint inside{200, 150};
    for (uint64_t i = 0; i < 3; ++i) {
        uint32_t key = c.keyOf(i);
        ASSERT_NE(key, 0u) << i;
        c.drawer->handleHiLevelEvent(c.picked(NGLTapEvent::tapEvent(inside, 1, 1), key));
    }
    EXPECT_EQ(c.selections, (std::vector<GrafonPoint*>{c.point(0), c.point(1), c.point(2)}));

    // An unknown key, a tap outside the viewport, another kind of event.
    c.selections.clear();
    c.drawer->handleHiLevelEvent(c.picked(NGLTapEvent::tapEvent(inside, 1, 1), kUnknownKey));
    c.drawer->handleHiLevelEvent(c.picked(NGLTapEvent::tapEvent(NPoint{500, 150}, 1, 1), c.keyOf(1)));
    c.drawer->handleHiLevelEvent(c.picked(NGLLongPressEvent::longPressEvent(inside, 2, 1), c.keyOf(1)));
    EXPECT_TRUE(c.selections.empty());
    EXPECT_TRUE(c.hovers.empty());
}

TEST(DrawerTaps, AMouseOverMovesTheHoverAndOneOverNoPointEndsIt)
{
    TapChart c;
    const NPoint inside{200, 150};
    typedef std::vector<std::pair<GrafonPoint*, NGLEventPhase>> Reports;
    c.drawer->handleHiLevelEvent(c.picked(GrafonMouseOverEvent::mouseOverEvent(inside), c.keyOf(0)));
    c.drawer->handleHiLevelEvent(c.picked(GrafonMouseOverEvent::mouseOverEvent(inside), c.keyOf(0)));
    c.drawer->handleHiLevelEvent(c.picked(GrafonMouseOverEvent::mouseOverEvent(inside), c.keyOf(2)));
    c.drawer->handleHiLevelEvent(c.picked(GrafonMouseOverEvent::mouseOverEvent(inside), kUnknownKey));
    EXPECT_EQ(
        c.hovers,
        (Reports{{nullptr, 2}, {c.point(0), 0}, {c.point(0), 1}, {c.point(0), 2}, {c.point(2), 0}, {c.point(2), 2}}));
    EXPECT_TRUE(c.selections.empty()) << "a mouse-over never selects";
}
