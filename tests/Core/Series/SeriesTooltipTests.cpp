// What a point attaches through its series' drawer: its tooltip and label
// at the anchors its highlighter keeps, labels only where the drawer
// allows them, and the highlight; nothing for a point a smoother made up.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NArray.h"

namespace seriestooltiptests {

N_DECLARE_CLASSNAME(AttachingDrawer);
N_DEFINE_CLASSNAME(AttachingDrawer);

// The pointers serve for identity checks and do not keep the objects alive. The anchors are
// copies, so later changes to the highlighter do not alter a record.
struct Attachment {
    GrafonTooltip* tooltip;
    GrafonPoint* point;
    NVector oldAnchor, newAnchor;
};

// Records every attachment and highlighter; allows labels when told, on
// the side it is told.
class AttachingDrawer : public NInherits<AttachingDrawer, GrafonDrawer, AttachingDrawer_className> {
public:
    bool labelsAllowed(int32_t& orientation) override
    {
        // The side is written even when labels are refused, so a caller that used it without
        // looking at the result would turn the label. The case without labels below checks for
        // that.
        orientation = side;
        return allowsLabels;
    }
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override
    {
        // The base class does the real attaching, to the tooltip holder and under the drawer.
        // Without this call the record would be complete but the inHolder and underDrawer checks
        // would fail.
        GrafonDrawer::attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
        attachments.push_back({tooltip, point, oldPosition, newPosition});
    }
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override
    {
        // The base version is not called. The highlighter gets the drawer's render manager, and
        // its raw pointer is stored for comparison, so the point has to keep it alive.
        highlighter->setRenderManager(m_renderManager);
        highlighters.push_back(highlighter);
    }

    bool allowsLabels = true;
    int32_t side = 3;
    std::vector<Attachment> attachments;
    std::vector<GrafonPointHighlighter*> highlighters;
};

bool inHolder(drawertest::DrawerHarness& h, GrafonTooltip* tooltip)
{
    return h.chart->tooltipHolder()->subObjects()->indexOfObject(tooltip) != NIndexNotFound;
}

// The tooltip's origin hangs under the drawer.
bool underDrawer(GrafonDrawer* drawer, GrafonTooltip* tooltip)
{
    // A tooltip without an origin counts as not being under the drawer, which lets the same helper
    // check the state after detaching.
    return tooltip->origin() && tooltip->origin()->parent().get() == drawer;
}

// Compares exactly, since the anchors should be passed through unchanged, with no arithmetic on
// the way.
void expectVector(const NVector& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

} // namespace seriestooltiptests

using seriestooltiptests::AttachingDrawer;

TEST(SeriesTooltip, ATooltipReplacesTheOldOneInTheDrawerAtTheHighlighterAnchors)
{
    drawertest::DrawerHarness h;
    auto series = h.addSeries({{1, 2, 0}});
    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0));
    NSmartPtr<GrafonTooltip> first = h.manager->createDefaultGLObject<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> second = h.manager->createDefaultGLObject<GrafonTooltip>();

    // Without a drawer only the highlighter holds it.
    point->setTooltip(first);
    EXPECT_EQ(point->tooltip(), first);
    EXPECT_FALSE(seriestooltiptests::inHolder(h, first));

    auto drawer = h.drawerFor<AttachingDrawer>(series);
    // The anchors are handed to the drawer during setTooltip, so they have to be in place before
    // it. All six coordinates differ, which makes a swap of old and new or of two axes visible.
    point->highlighter()->oldTooltipAnchor = NVector{1, 2, 3, 1};
    point->highlighter()->newTooltipAnchor = NVector{4, 5, 6, 1};
    point->setTooltip(second);
    // One attachment, not two: the first tooltip was set before the drawer existed and is not
    // attached afterwards when the drawer arrives.
    ASSERT_EQ(drawer->attachments.size(), 1u);
    EXPECT_EQ(drawer->attachments[0].tooltip, second.get());
    EXPECT_EQ(drawer->attachments[0].point, point);
    seriestooltiptests::expectVector(drawer->attachments[0].oldAnchor, 1, 2, 3, 1);
    seriestooltiptests::expectVector(drawer->attachments[0].newAnchor, 4, 5, 6, 1);
    EXPECT_TRUE(seriestooltiptests::inHolder(h, second));
    EXPECT_TRUE(seriestooltiptests::underDrawer(drawer, second));
    EXPECT_EQ(point->tooltip(), second);

    // A third tooltip takes the second out of holder and drawer; null
    // detaches without attaching anything.
    NSmartPtr<GrafonTooltip> third = h.manager->createDefaultGLObject<GrafonTooltip>();
    point->setTooltip(third);
    EXPECT_FALSE(seriestooltiptests::inHolder(h, second));
    EXPECT_FALSE(seriestooltiptests::underDrawer(drawer, second));
    EXPECT_TRUE(seriestooltiptests::inHolder(h, third));
    point->setTooltip(nullptr);
    EXPECT_FALSE(seriestooltiptests::inHolder(h, third));
    EXPECT_EQ(point->tooltip(), nullptr);
    // The second and third tooltips account for both records. Setting null removed the third
    // without going through attachTooltipOfPoint.
    EXPECT_EQ(drawer->attachments.size(), 2u);
}

TEST(SeriesTooltip, LabelsAttachWhereTheDrawerAllowsThemAndTakeItsSideUnlessPinnedElsewhere)
{
    struct Case {
        const char* name;
        bool allowed;
        int32_t drawerSide;
        NWTooltipArrowOrientation labelSide;
        bool attached;
        NWTooltipArrowOrientation resultSide;
    };
    // The drawer reports its side as a plain integer, where 1 comes out as left and 3 as bottom. A
    // label whose own side is bottom takes the drawer's side, while one set to top keeps it. When
    // labels are refused the side is left alone too, so the last row stays at bottom although the
    // drawer says 1.
    const Case cases[] = {
        {"bars put labels on the left", true, 1, NWTooltipArrowOrientationBottom, true, NWTooltipArrowOrientationLeft},
        {"a label pinned on top stays there", true, 1, NWTooltipArrowOrientationTop, true,
         NWTooltipArrowOrientationTop},
        {"the default side", true, 3, NWTooltipArrowOrientationBottom, true, NWTooltipArrowOrientationBottom},
        {"no labels: kept but not attached", false, 1, NWTooltipArrowOrientationBottom, false,
         NWTooltipArrowOrientationBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        auto series = h.addSeries({{1, 2, 0}});
        auto drawer = h.drawerFor<AttachingDrawer>(series);
        // Both answers have to be set before setLabel, which is when the drawer is asked.
        drawer->allowsLabels = c.allowed;
        drawer->side = c.drawerSide;
        GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0));
        // Makes sure that the point is a given one. A point made by a smoother takes no label at
        // all, and the checks below would then fail for another reason.
        ASSERT_TRUE(point->testControlPoint());
        point->highlighter()->oldLabelAnchor = NVector{7, 8, 9, 1};
        point->highlighter()->newLabelAnchor = NVector{10, 11, 12, 1};
        NSmartPtr<GrafonTooltip> label = h.manager->createDefaultGLObject<GrafonTooltip>();
        label->setDefaultArrowOrientation(c.labelSide);
        point->setLabel(label);
        // The point keeps its label in every case, even where the drawer refuses it and nothing is
        // attached.
        EXPECT_EQ(point->label(), label);
        EXPECT_EQ(label->defaultArrowOrientation(), c.resultSide);
        EXPECT_EQ(seriestooltiptests::inHolder(h, label), c.attached);
        // This is an assertion that ends the test, because the lines below index the first record.
        ASSERT_EQ(drawer->attachments.size(), c.attached ? 1u : 0u);
        if (c.attached) {
            seriestooltiptests::expectVector(drawer->attachments[0].oldAnchor, 7, 8, 9, 1);
            seriestooltiptests::expectVector(drawer->attachments[0].newAnchor, 10, 11, 12, 1);
        }
    }
}

TEST(SeriesTooltip, HighlightsRunThroughTheDrawerAndMadeUpPointsTakeNothing)
{
    drawertest::DrawerHarness h;
    auto series = h.addSeries({{1, 2, 0}});
    NSmartPtr<GrafonPoint> point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0));

    // Without a drawer a highlight does nothing.
    point->highlight(3, 0.5f, 0);
    EXPECT_EQ(point->highlighter(), nullptr);

    auto drawer = h.drawerFor<AttachingDrawer>(series);
    point->highlight(3, 0.5f, 0);
    ASSERT_EQ(drawer->highlighters.size(), 1u);
    GrafonPointHighlighter* highlighter = point->highlighter();
    EXPECT_EQ(drawer->highlighters[0], highlighter);
    // The colour part fades in over the half second.
    h.frame(0);
    // The first frame at 0 starts the animation, so 0.25 is halfway through the half second. The
    // wide bounds on either side of 0.5 pass for a linear fade as well as for a moderately eased
    // one.
    h.frame(0.25);
    EXPECT_GT(highlighter->colorTransitionNonatomic(), 0.2f);
    EXPECT_LT(highlighter->colorTransitionNonatomic(), 0.8f);
    // The highlight ends; the highlighter lets go of the point.
    h.frame(1.0);
    // The time of 1.0 is well past the end at 0.5, so the transition has to stop at exactly 1 and
    // not run on to 2.
    EXPECT_EQ(highlighter->colorTransitionNonatomic(), 1.0f);

    // A point a smoother made up: no highlighter, tooltip, label or highlight.
    NSmartPtr<GrafonPoint> madeUp = GrafonPoint::intermediatePointWithSingleState(GrafonPointState::pointState(1.5, 2));
    // The point joins a series that already has a drawer. What follows is therefore refused
    // because the point was made up, not because a drawer is missing as at the start of the test.
    series->addPoint(madeUp);
    NSmartPtr<GrafonTooltip> tooltip = h.manager->createDefaultGLObject<GrafonTooltip>();
    madeUp->setTooltip(tooltip);
    madeUp->setLabel(tooltip);
    madeUp->highlight(3, 0.5f, 0);
    EXPECT_FALSE(madeUp->testControlPoint());
    EXPECT_EQ(madeUp->highlighter(), nullptr);
    EXPECT_EQ(madeUp->tooltip(), nullptr);
    EXPECT_EQ(madeUp->label(), nullptr);
    EXPECT_FALSE(seriestooltiptests::inHolder(h, tooltip));
    EXPECT_EQ(drawer->attachments.size(), 0u);
    // The one highlighter left in the list is from the given point above, so the highlight of the
    // made-up point added none.
    EXPECT_EQ(drawer->highlighters.size(), 1u);
}

TEST(SeriesTooltip, TooltipsAndLabelsMadeOutsideTheChartJoinItsRenderManager)
{
    drawertest::DrawerHarness h;
    auto series = h.addSeries({{1, 2, 0}});
    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0));
    auto drawer = h.drawerFor<AttachingDrawer>(series);
    // Made as the public interface makes them, before any chart is known.
    NSmartPtr<GrafonTooltip> tooltip = NNew<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> label = NNew<GrafonTooltip>();
    // Checks the starting condition: if the tooltip already had a render manager, the comparison
    // below would not show that attaching supplies it.
    ASSERT_EQ(tooltip->renderManager(), nullptr);
    point->setTooltip(tooltip);
    point->setLabel(label);
    // The label goes through the same checks as the tooltip, since the drawer allows labels by
    // default here. Each has to take the chart's render manager on being attached.
    for (GrafonTooltip* attached : {tooltip.get(), label.get()}) {
        EXPECT_EQ(attached->renderManager(), h.manager.get());
        EXPECT_TRUE(seriestooltiptests::inHolder(h, attached));
        EXPECT_TRUE(seriestooltiptests::underDrawer(drawer, attached));
    }
    EXPECT_EQ(drawer->attachments.size(), 2u);
}
