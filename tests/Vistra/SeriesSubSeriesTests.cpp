// Sub-series of sankey and tree series (duplicates, removal, refused
// kinds and loops), and the zooms of map and tree series.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GrafonHierarchySeries.h"
#include "NMutableArray.h"
#include "TestSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLabelAccess.h"
#include "VistraMapSeries.h"
#include "VistraSankeySeries.h"
#include "VistraSeriesInternals.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"

namespace seriessubseriestests {

// Gives the sub-series array held by the core object behind a wrapper, so that a test can compare
// it with the list the wrapper answers. Pass only a sankey or a tree series: the tree query is
// used without a check.
NMutableArray* coreSubSeries(const vistra::VistraSeries& series)
{
    GrafonSeries* series3D = vistra::SeriesAccess::series3D(series);
    // The query answers null for another kind, which is how a sankey is told from a tree here.
    if (GrafonSankeySeries* sankey = NQueryClass<GrafonSankeySeries>(series3D))
        return sankey->subSeries();
    return NQueryClass<GrafonTreeSeries>(series3D)->subSeries();
}

// Copies the core list, in order and with its duplicates, into a vector that one comparison can
// check. The pointers own nothing, so the series must outlive the result.
std::vector<GrafonSeries*> coreList(const vistra::VistraSeries& series)
{
    std::vector<GrafonSeries*> list;
    NMutableArray* array = coreSubSeries(series);
    for (uint64_t i = 0; i < array->count(); ++i)
        list.push_back(NQueryClass<GrafonSeries>(array->objectAtIndexNR(i)));
    return list;
}

GrafonSeries* core(const std::shared_ptr<vistra::VistraSeries>& series)
{
    return vistra::SeriesAccess::series3D(*series);
}

} // namespace seriessubseriestests

using namespace seriessubseriestests;

TEST(SeriesSubSeries, TheSameSeriesAddedTwiceIsListedTwiceAndRemovedAtOnce)
{
    std::shared_ptr<vistra::VistraSankeySeries> source = vistra::VistraSankeySeries::create();
    std::shared_ptr<vistra::VistraSankeySeries> target = vistra::VistraSankeySeries::create();
    std::shared_ptr<vistra::VistraSankeySeries> other = vistra::VistraSankeySeries::create();
    EXPECT_TRUE(source->subSeries().empty());
    EXPECT_TRUE(source->addSubSeries(target));
    EXPECT_TRUE(source->addSubSeries(other));
    EXPECT_TRUE(source->addSubSeries(target));
    ASSERT_EQ(source->subSeries().size(), 3u);
    // Comparing whole vectors pins the order too: the second target stands after other, not next
    // to the first one.
    EXPECT_EQ(coreList(*source), (std::vector<GrafonSeries*>{core(target), core(other), core(target)}));

    // One call takes out both entries of target: the size drops from 3 to 1, and other moves from
    // index 1 to index 0.
    source->removeSubSeries(target);
    ASSERT_EQ(source->subSeries().size(), 1u);
    EXPECT_EQ(source->subSeries()[0], other);
    EXPECT_EQ(coreList(*source), (std::vector<GrafonSeries*>{core(other)}));

    // A tree takes trees and treemaps.
    std::shared_ptr<vistra::VistraTreeSeries> tree = vistra::VistraTreeSeries::create();
    EXPECT_TRUE(tree->addSubSeries(vistra::VistraTreeMapSeries::create()));
    EXPECT_TRUE(tree->addSubSeries(vistra::VistraTreeSeries::create()));
    EXPECT_EQ(coreList(*tree).size(), 2u);
}

TEST(SeriesSubSeries, OtherKindsNullAndLoopsAreRefusedWithALogLine)
{
    std::shared_ptr<vistra::VistraSankeySeries> sankey = vistra::VistraSankeySeries::create();
    std::shared_ptr<vistra::VistraTreeSeries> tree = vistra::VistraTreeSeries::create();
    std::shared_ptr<vistra::VistraTreeSeries> child = vistra::VistraTreeSeries::create();
    // The treemap is held through a tree pointer. The chain tree, child, grandchild is what the
    // loop cases below try to close.
    std::shared_ptr<vistra::VistraTreeSeries> grandchild = vistra::VistraTreeMapSeries::create();
    ASSERT_TRUE(tree->addSubSeries(child));
    ASSERT_TRUE(child->addSubSeries(grandchild));

    // One refused addition. The parent has the base type so that sankeys and trees fit in one
    // table, and the logged text is a piece to search for, not the whole message.
    struct Case {
        const char* what;
        std::shared_ptr<vistra::VistraSeries> parent;
        std::shared_ptr<vistra::VistraSeries> added;
        const char* logged;
    };
    const Case cases[] = {
        {"column under sankey", sankey, vistra::VistraColumnSeries::create(), "takes only sankey series"},
        {"tree under sankey", sankey, vistra::VistraTreeSeries::create(), "takes only sankey series"},
        {"sankey under tree", tree, vistra::VistraSankeySeries::create(), "takes only tree series"},
        {"null", sankey, nullptr, "none given"},
        {"itself", sankey, sankey, "contains the series"},
        {"its own ancestor", grandchild, tree, "contains the series"},
        {"its parent", child, tree, "contains the series"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the sankey's wrapper list is counted per case; the trees' lists are checked after
        // the loop against their known sizes.
        size_t before = c.parent == sankey ? sankey->subSeries().size() : 0;
        NMutableArray* list3D = coreSubSeries(*c.parent);
        uint64_t before3D = list3D->count();
        // Starts as true, so the check below fails unless addSubSeries really answered false.
        bool added = true;
        std::string log = testsupport::captureDebugOutput([&] {
            // The calls go through the concrete kinds, so the base pointer is cast back. Whatever
            // is not a sankey is taken for a tree without a check, so a new case needs one of
            // these two as its parent.
            if (auto parentSankey = std::dynamic_pointer_cast<vistra::VistraSankeySeries>(c.parent))
                added = parentSankey->addSubSeries(c.added);
            else
                added = std::dynamic_pointer_cast<vistra::VistraTreeSeries>(c.parent)->addSubSeries(c.added);
        });
        EXPECT_FALSE(added);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(list3D->count(), before3D);
        if (c.parent == sankey) {
            EXPECT_EQ(sankey->subSeries().size(), before);
        }
    }
    // The sizes built before the table, 1, 1 and 0, must still stand after all the refusals.
    EXPECT_EQ(tree->subSeries().size(), 1u);
    EXPECT_EQ(child->subSeries().size(), 1u);
    EXPECT_TRUE(grandchild->subSeries().empty());
    // Removing what is not there changes nothing.
    tree->removeSubSeries(grandchild);
    // Neither null nor grandchild, which sits under child and not directly under tree, may touch
    // the one entry.
    tree->removeSubSeries(nullptr);
    EXPECT_EQ(tree->subSeries().size(), 1u);
}

TEST(SeriesSubSeries, MapAndTreeZooms)
{
    std::shared_ptr<vistra::VistraMapSeries> map = vistra::VistraMapSeries::create();
    GrafonMapSeries* map3D = NQueryClass<GrafonMapSeries>(core(map));
    ASSERT_TRUE(map3D);
    // Four ways to name no shape: a null shape, no list, an empty list and a list that holds only
    // null. None may leave a zoom pending in the core.
    map->zoomToShape(nullptr, 1, 0);
    map->zoomToShapes(std::nullopt, 1, 0);
    map->zoomToShapes(std::vector<std::shared_ptr<vistra::VistraMapShape>>{}, 1, 0);
    map->zoomToShapes(std::vector<std::shared_ptr<vistra::VistraMapShape>>{nullptr}, 1, 0);
    EXPECT_FALSE(map3D->hasPendingZoom());

    std::shared_ptr<vistra::VistraTreeSeries> tree = vistra::VistraTreeSeries::create();
    GrafonTreeSeries* tree3D = NQueryClass<GrafonTreeSeries>(core(tree));
    // The core answers -1 as long as no zoom was asked for, so the later 0.25 can only come from
    // the call.
    EXPECT_EQ(tree3D->zoomDuration(), -1);
    tree->zoomToSubtreeWithDuration(0.25f, 0.5f);
    EXPECT_EQ(tree3D->zoomDuration(), 0.25f);
    EXPECT_EQ(tree3D->zoomDelay(), 0.5f);
}

TEST(SeriesSubSeries, NodeLabelsTakeTheSeriesChartAndReachTheCore)
{
    // Declared before the chart, which is built on its grafon, and so destroyed after it.
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<vistra::VistraSankeySeries> sankey = vistra::VistraSankeySeries::create();
    // The series joins the chart before it gets the label, so that setLabel has a chart to link;
    // the tree further down shows the other case.
    chart->addSeries(sankey);
    std::shared_ptr<vistra::VistraTooltip> label = vistra::VistraTooltip::create();
    sankey->setLabel(label);
    EXPECT_EQ(label->chart(), chart);
    // Old and new label are the same object here, so unlinking the old one after linking the new
    // one would leave it without a chart.
    sankey->setLabel(label);
    EXPECT_EQ(label->chart(), chart) << "the same label set twice stays linked";
    GrafonSankeySeries* sankey3D = NQueryClass<GrafonSankeySeries>(core(sankey));
    EXPECT_EQ(sankey3D->label(), vistra::LabelAccess::tooltip3D(label.get()));
    // The comparison above would also pass with null on both sides; this rules that out.
    ASSERT_TRUE(sankey3D->label());

    std::shared_ptr<vistra::VistraTreeSeries> tree = vistra::VistraTreeSeries::create();
    std::shared_ptr<vistra::VistraTooltip> tip = vistra::VistraTooltip::create();
    tree->setTooltip(tip);
    EXPECT_EQ(tip->chart(), nullptr) << "a series in no chart links nothing";
    tree->setTooltip(nullptr);
    EXPECT_EQ(NQueryClass<GrafonTreeSeries>(core(tree))->tooltip(), nullptr);

    // Clearing the label must undo both ends: the label's link to the chart and the core's pointer
    // to the label.
    sankey->setLabel(nullptr);
    EXPECT_EQ(label->chart(), nullptr);
    EXPECT_EQ(sankey3D->label(), nullptr);
}

TEST(SeriesSubSeries, ACoreLoopTheWrappersDoNotSeeIsRefusedToo)
{
    // The child's core already holds the parent's core, joined below the
    // public interface: appending the child would make the parent own itself.
    std::shared_ptr<vistra::VistraTreeSeries> parent = vistra::VistraTreeSeries::create();
    std::shared_ptr<vistra::VistraTreeSeries> child = vistra::VistraTreeSeries::create();
    // The core objects are joined directly, so the child's wrapper knows of no sub-series and only
    // a look at the core can find the loop.
    ASSERT_TRUE(
        NQueryClass<GrafonTreeSeries>(core(child))->appendSubSeries(NQueryClass<GrafonTreeSeries>(core(parent))));
    EXPECT_FALSE(parent->addSubSeries(child));
    // A refusal must leave the wrapper's list and the core's list in step, both empty.
    EXPECT_TRUE(parent->subSeries().empty());
    EXPECT_TRUE(coreList(*parent).empty());
    // Break the loop so that both are freed.
    coreSubSeries(*child)->removeAllObjects();
}
