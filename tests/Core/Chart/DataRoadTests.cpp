// The chart's data road: the series and settings registries, the drawers
// and zoomers an update keeps or drops, the legend it rebuilds, the time
// axis it moves, and when the roads lay the chart out: at once outside a
// transaction, once on the main-thread tick inside one; and only on the
// main thread.
#include <gtest/gtest.h>

#include <thread>

#include "DrawerHarness.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonColumnSeries.h"
#include "GrafonCrosshair.h"
#include "GrafonCrosshairDisplayer.h"
#include "GrafonLineSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NWCaption.h"
#include "NWScaleLegend.h"
#include "NWScrollLegend.h"
#include "NWTiledSprite.h"
#include "TestSupport.h"

namespace dataroadtests {

N_DECLARE_CLASSNAME(LayoutLog);

// A chart that counts its layouts and axis scrolls.
class LayoutLog : public NInherits<LayoutLog, Grafon, LayoutLog_className> {
public:
    // Built in two steps: the object exists first and init then ties it to the render manager. The
    // returned smart pointer is the caller's reference.
    static NSmartPtr<LayoutLog> chart(NGLRenderManager* manager)
    {
        NSmartPtr<LayoutLog> chart = NNew<LayoutLog>();
        chart->init(manager);
        return chart;
    }
    // Neither override calls the base class, so on this chart a layout is only counted and never
    // carried out. Tests that need real margins, labels or cloning trees use the harness' own
    // chart instead.
    void layout() override { ++layouts; }
    void autoScrollAxes() override { ++scrolls; }
    int layouts = 0;
    int scrolls = 0;
};

N_DEFINE_CLASSNAME(LayoutLog);

// A chart of the harness' render manager with one line series of the
// given values at x = 0, 1, 2 ...
struct RoadFixture {
    // Builds y values 10, 11 and 12 at x 0, 1 and 2. The states are kept beside the points so that
    // a test can change a value in place with setY and then run a road, without replacing any
    // point.
    RoadFixture()
    {
        chart = LayoutLog::chart(h.manager);
        line = GrafonLineSeries::lineSeries();
        chart->addSeries(line);
        for (int i = 0; i < 3; ++i) {
            states.push_back(GrafonPointState::pointState(i, 10 + i, 0));
            line->addPoint(GrafonPoint::pointWithState(states.back()));
        }
        chart->updateData();
        h.frame();
        // The first update and frame may already have laid out and scrolled, so both counters
        // restart here and a test counts only what it causes itself.
        chart->layouts = 0;
        chart->scrolls = 0;
    }
    // The body runs before any member is destroyed, so the fixture lets go of its chart while the
    // line, the states and the harness with its render manager are still there.
    ~RoadFixture() { chart = nullptr; }

    drawertest::DrawerHarness h;
    NSmartPtr<LayoutLog> chart;
    NSmartPtr<GrafonLineSeries> line;
    std::vector<NSmartPtr<GrafonPointState>> states;
};

N_DECLARE_CLASSNAME(NamedSource);

class NamedSource : public GrafonSeriesDataSource {
public:
    // A null name is kept as a null string, which makes the series an unnamed one that the legend
    // leaves out.
    explicit NamedSource(const char* name) : m_name(name ? testsupport::str(name) : nullptr) {}
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override
    {
        return NArray::arrayWithObject(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 1, 0)));
    }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return m_name; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return nullptr; }
    // Only swaps the stored string and tells nobody. The chart learns of the new name when a later
    // road asks the source again.
    void rename(const char* name) { m_name = testsupport::str(name); }

private:
    NSmartPtr<NString> m_name;
};

// A source whose points grow: `extra` is handed out once, at the next
// extension.
class GrowingSource : public GrafonSeriesDataSource {
public:
    static void add(NMutableArray* to, double x, double y)
    {
        to->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(x, y, 0)));
    }
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return points; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    // The array is moved to a local and the member cleared before returning, so a second call
    // returns null until a test fills `extra` again. Without the clearing, another extension would
    // be handed the same points twice.
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override
    {
        NSmartPtr<NArray> handed = extra;
        extra = nullptr;
        return handed;
    }

    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> extra;
};

// A laid-out chart of the harness on a screen of that size, in 2D or 3D,
// with one line series of the growing source: x 0 to 9, y from 1 to 3.
struct GrowingChart {
    // The values repeat as 1, 2, 3, 1 and so on, so the Y range is full after three points, and
    // later points of the same pattern widen X alone. The screen, the 3D choice and the frame are
    // set before the first update, and the closing frame leaves the chart ready for a test to move
    // the view.
    explicit GrowingChart(bool in3D, const NSize& screen = NSize{400, 300})
    {
        h.recording->setViewPort(0, 0, int32_t(screen.width), int32_t(screen.height), false);
        h.chart->setDrawIn3D(in3D);
        h.chart->setFrame(NRect{{0, 0}, screen});
        for (int x = 0; x < 10; ++x)
            GrowingSource::add(source.points, x, 1 + x % 3);
        line->setDataSource(&source);
        h.chart->addSeries(line);
        h.chart->updateData();
        h.frame();
    }
    // The series was given the plain address of `source`, and members are destroyed in reverse
    // order: `source` goes before `h`, whose chart still has the series. Clearing the link first
    // keeps the series from pointing at a destroyed source.
    ~GrowingChart() { line->setDataSource(nullptr); }
    // Appends x from..to - 1 with y = f(x).
    template <class F> void extend(int from, int to, F f)
    {
        // The new points must be in place before extendData runs, because the source hands over
        // whatever `extra` holds at that moment. The frame afterwards lets tests read the view as
        // it stands once drawn.
        source.extra = NMutableArray::mutableArray();
        for (int x = from; x < to; ++x)
            GrowingSource::add(source.extra, x, f(x));
        h.chart->extendData();
        h.frame();
    }

    // Has to stay the first member: the initialiser of `viewport` reads h.chart, and members are
    // initialised in the order of their declaration.
    drawertest::DrawerHarness h;
    GrowingSource source;
    NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
    GrafonRotateRenderTree* viewport = h.chart->viewport();
};

} // namespace dataroadtests

using dataroadtests::RoadFixture;

TEST(DataRoad, AHiddenSeriesIsNotCountedAndTheSwapAnswerFollowsTheLastUpdate)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonBarSeries> bar = GrafonBarSeries::barSeries();
    h.chart->addSeries(bar);
    h.chart->updateData();
    EXPECT_TRUE(h.chart->hasSeriesOfType<GrafonBarSeries>());
    EXPECT_FALSE(h.chart->hasSeriesOfType<GrafonColumnSeries>()) << "classes are counted apart";
    EXPECT_TRUE(h.chart->needsSwapAxes());
    // Kept to compare identities later: after the series is hidden and the chart updated, it must
    // still be this very drawer and not an equal new one.
    GrafonDrawer* drawer = bar->drawer();
    ASSERT_NE(drawer, nullptr);

    // Hiding alone does not touch the chart's answer. The swap is worked out by updateData, so a
    // caller that changes visibility sees the old orientation until then.
    bar->setVisible(false);
    EXPECT_TRUE(h.chart->needsSwapAxes()) << "kept until the next update";
    h.chart->updateData();
    EXPECT_FALSE(h.chart->hasSeriesOfType<GrafonBarSeries>());
    EXPECT_FALSE(h.chart->needsSwapAxes());
    EXPECT_EQ(bar->drawer(), drawer) << "a hidden series keeps its drawer";
    EXPECT_EQ(h.chart->drawers()->count(), 1u);

    // A bar series added between two updates changes nothing before the next.
    h.chart->addSeries(GrafonBarSeries::barSeries());
    EXPECT_FALSE(h.chart->needsSwapAxes());
    h.chart->updateData();
    EXPECT_TRUE(h.chart->needsSwapAxes());
}

TEST(DataRoad, ADrawerWithoutSeriesGoesWithItsEmptyZoomerAndAnEmptiedCloningTree)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
    NSmartPtr<GrafonColumnSeries> column = GrafonColumnSeries::columnSeries();
    h.chart->addSeries(line);
    h.chart->addSeries(column);
    h.chart->updateData();
    ASSERT_EQ(h.chart->drawers()->count(), 2u);
    ASSERT_EQ(h.chart->zoomers()->count(), 2u) << "antialiased for the line, plain for the column";

    // As the layout does with antialiasing on: the column's zoomer goes
    // into a cloning tree of its own.
    GrafonZoomer* plain = NQueryClass<GrafonZoomer>(column->drawer()->parent().get());
    ASSERT_NE(plain, nullptr);
    // This chart is never laid out here, so the tree is built by hand. It is registered twice,
    // with the render manager and in the chart's own list, and the update has to take it out of
    // both, which the two checks after it look at.
    NSmartPtr<GrafonCloningRenderTree> tree = h.manager->createDefaultGLObject<GrafonCloningRenderTree>();
    tree->addSubObject(plain);
    h.manager->addRenderer(tree);
    h.chart->cloningTrees()->addObject(tree);
    h.frame();

    // Has to be read before the removal, since column->drawer() is null right after it.
    GrafonDrawer* columnDrawer = column->drawer();
    h.chart->removeSeries(column);
    EXPECT_EQ(column->drawer(), nullptr);
    EXPECT_EQ(column->chart(), h.chart.get()) << "the chart link stays";
    EXPECT_EQ(h.chart->series()->count(), 1u);
    EXPECT_EQ(h.chart->drawers()->count(), 2u) << "the empty drawer stays until the next update";
    // Removing null is accepted and changes nothing.
    h.chart->removeSeries(nullptr);

    h.chart->updateData();
    h.frame();
    EXPECT_EQ(h.chart->drawers()->count(), 1u);
    EXPECT_EQ(h.chart->drawers()->indexOfObject(columnDrawer), NIndexNotFound);
    EXPECT_EQ(h.chart->zoomers()->count(), 1u);
    EXPECT_EQ(h.chart->cloningTrees()->count(), 0u);
    EXPECT_EQ(h.manager->renderers()->indexOfObject(tree), NIndexNotFound);
    // The surviving line must still hang under the one zoomer that is left, which shows that the
    // cleanup took the column's zoomer and not the line's.
    EXPECT_EQ(line->drawer()->parent().get(), h.chart->zoomers()->objectAtIndexNR(0));

    // With every series gone, nothing of them is left.
    h.chart->removeAllSeries();
    // As with a single series, the removal alone is not enough to rely on: the lists of drawers
    // and zoomers are checked after an update has swept out the empty ones.
    h.chart->updateData();
    EXPECT_EQ(line->drawer(), nullptr);
    EXPECT_EQ(h.chart->drawers()->count(), 0u);
    EXPECT_EQ(h.chart->zoomers()->count(), 0u);
}

// The cloning trees the layout made report their picking images to the
// chart; a tree the update drops once its last zoomer went reports no more
// (it may live on in the render side), while the others still do.
TEST(DataRoad, ACloningTreeTheUpdateDropsNoLongerReportsItsPickingImage)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
    NSmartPtr<GrafonColumnSeries> column = GrafonColumnSeries::columnSeries();
    h.chart->addSeries(line);
    h.chart->addSeries(column);
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    // Set before the layout, because it is the layout that puts the zoomers into cloning trees
    // when antialiasing is on.
    h.chart->setShouldAntialias(true);
    h.chart->updateData();
    h.chart->layout();
    h.frame();
    ASSERT_EQ(h.chart->cloningTrees()->count(), 2u) << "antialiased for the line, plain for the column";
    // Climbs from the series' drawer to its zoomer and on to the tree around that. The result is
    // null if the zoomer is missing or its parent is of another class. The drawer itself is not
    // checked, so the series must still have one.
    auto treeOf = [](GrafonSeries* series) {
        NSmartPtr<NGLSceneObject> zoomer = series->drawer()->parent();
        return NSmartPtr<GrafonCloningRenderTree>(
            NQueryClass<GrafonCloningRenderTree>(zoomer ? zoomer->parent().get() : nullptr));
    };
    // Both trees are looked up before the removal, which takes the column's drawer away. The smart
    // pointers also keep the dropped tree alive past the update, so that its listeners can still
    // be counted.
    NSmartPtr<GrafonCloningRenderTree> dropped = treeOf(column), kept = treeOf(line);
    ASSERT_TRUE(dropped && kept && dropped != kept);
    EXPECT_EQ(dropped->colorPickingCached.count(), 1u);
    EXPECT_EQ(kept->colorPickingCached.count(), 1u);

    h.chart->removeSeries(column);
    h.chart->updateData();
    h.frame();
    ASSERT_EQ(h.chart->cloningTrees()->count(), 1u);
    EXPECT_EQ(h.chart->cloningTrees()->indexOfObject(dropped), NIndexNotFound);
    // The tree outlives its place in the chart through the reference held above, so a listener
    // left on it would still be called. Zero here and one on the kept tree show that only the
    // right link was cut.
    EXPECT_EQ(dropped->colorPickingCached.count(), 0u);
    EXPECT_EQ(kept->colorPickingCached.count(), 1u);
}

TEST(DataRoad, SettingsAreOnePerClassAndStreamingSwitchesSelectionOffOnly)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonColumnSeriesSettings> first = GrafonColumnSeriesSettings::columnSeriesSettings();
    h.chart->addSeriesSettings(first);
    // Null is ignored: the lookup after it still finds the first settings object.
    h.chart->addSeriesSettings(nullptr);
    EXPECT_EQ(h.chart->seriesSettings<GrafonColumnSeriesSettings>(), first);
    NSmartPtr<GrafonColumnSeriesSettings> second = GrafonColumnSeriesSettings::columnSeriesSettings();
    // Settings are filed under their class, so a second object of the same class replaces the
    // first instead of joining it.
    h.chart->addSeriesSettings(second);
    EXPECT_EQ(h.chart->seriesSettings<GrafonColumnSeriesSettings>(), second);
    // The cast brings both sides to the base type for the comparison. Asking for the derived bar
    // settings must not return the column entry, even though the two classes are related.
    EXPECT_NE(h.chart->seriesSettings<GrafonBarSeriesSettings>().get(),
              static_cast<GrafonColumnSeriesSettings*>(second.get()))
        << "a derived class has its own entry";

    EXPECT_TRUE(h.chart->pointSelectionEnabled());
    // Streaming has a one-way side effect: it clears point selection and does not remember the
    // earlier value, so leaving the mode again does not bring selection back.
    h.chart->setStreamingMode(true);
    EXPECT_FALSE(h.chart->pointSelectionEnabled());
    h.chart->setStreamingMode(false);
    EXPECT_FALSE(h.chart->streamingMode());
    EXPECT_FALSE(h.chart->pointSelectionEnabled()) << "switching streaming off restores nothing";
}

TEST(DataRoad, TheLegendListsTheNamedSeriesInOrder)
{
    drawertest::DrawerHarness h;
    dataroadtests::NamedSource first("first");
    // The unnamed source sits in the middle on purpose: the third series must move up to legend
    // entry 1, and not leave a gap or keep index 2.
    dataroadtests::NamedSource none(nullptr);
    dataroadtests::NamedSource last("last");
    std::vector<NSmartPtr<GrafonLineSeries>> series;
    for (GrafonSeriesDataSource* source : std::initializer_list<GrafonSeriesDataSource*>{&first, &none, &last}) {
        series.push_back(GrafonLineSeries::lineSeries());
        series.back()->setDataSource(source);
        h.chart->addSeries(series.back());
    }
    // The two colours differ so that the check further down can tell which one the legend took: 4,
    // 5, 6 for the hidden series and not 1, 2, 3.
    series[2]->setNameColor(NColor::colorWithRGBA(1, 2, 3, 255));
    series[2]->setDisabledNameColor(NColor::colorWithRGBA(4, 5, 6, 255));
    h.chart->updateData();
    series[2]->setVisible(false);
    // The series was hidden after the update, and rebuildSeries alone is enough for the legend to
    // pick up the other colour.
    h.chart->rebuildSeries();
    NArray* names = h.chart->legend()->strings();
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count(), 2u);
    EXPECT_EQ(testsupport::utf8(NQueryClass<NString>(names->objectAtIndexNR(0))), "first");
    EXPECT_EQ(testsupport::utf8(NQueryClass<NString>(names->objectAtIndexNR(1))), "last");
    // The colours run parallel to the names. A series without a colour therefore still needs its
    // null entry, or the colours after it would slip to the wrong name.
    NArray* colors = h.chart->legend()->textColors();
    ASSERT_EQ(colors->count(), 2u);
    EXPECT_EQ(NQueryClass<NColor>(colors->objectAtIndexNR(0)), nullptr) << "no colour: a null entry";
    ASSERT_NE(NQueryClass<NColor>(colors->objectAtIndexNR(1)), nullptr);
    EXPECT_EQ(NQueryClass<NColor>(colors->objectAtIndexNR(1))->rgba(), NColor(4, 5, 6, 255).rgba())
        << "a hidden series shows its disabled colour";
    // Both sources return a null image, yet there are two entries, because the images are matched
    // to the names by index as well.
    EXPECT_EQ(h.chart->legend()->images()->count(), 2u);

    // Scale legends take the content scale at every rebuild.
    h.manager->setContentScale(2);
    NSmartPtr<NWScaleLegend> scale = h.manager->createDefaultGLObject<NWScaleLegend>();
    h.chart->addScaleLegend(scale);
    // The legend was added after the content scale had changed to 2, so this call is what brings
    // the scale to it.
    h.chart->updateSeries();
    EXPECT_EQ(scale->imagesContentScale(), 2.0f);
    EXPECT_EQ(h.chart->legend()->imagesContentScale(), 2.0f);
    // The sources were declared after the harness and are destroyed before it, while the chart
    // still holds the series. The links are cut first.
    for (auto& s : series)
        s->setDataSource(nullptr);
}

// A series renamed by its source between two rebuilds: the legend is laid
// out again with the new text (it draws its texts when laid out), and only
// then; the full road lays out once, as always.
TEST(DataRoad, ARebuildThatRenamesASeriesLaysTheLegendOutAgain)
{
    // This half uses the harness' chart with its real layout and tells a redraw by the legend's
    // bitmap being another object. The second half below counts the layouts themselves on a chart
    // that only logs them.
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D);
        drawertest::DrawerHarness h;
        h.recording->setViewPort(0, 0, 600, 400, false);
        h.chart->setDrawIn3D(in3D);
        h.chart->setFrame(NRect{{0, 0}, {600, 400}});
        dataroadtests::NamedSource source("a");
        NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
        line->setDataSource(&source);
        h.chart->addSeries(line);
        h.chart->updateData();
        h.frame();
        NWTiledSprite* entries = h.chart->legend()->tiledSprite();
        ASSERT_TRUE(entries && entries->bitmapNonatomic());
        // Holding a reference keeps the first bitmap alive. If it were freed, a new one could land
        // at the same address and the comparison of pointers would prove nothing.
        const NSmartPtr<NBitmap> drawn(entries->bitmapNonatomic());
        h.chart->rebuildSeries();
        h.frame();
        EXPECT_EQ(entries->bitmapNonatomic(), drawn.get()) << "the same text is not drawn again";
        source.rename("a name of many more letters");
        h.chart->rebuildSeries();
        h.frame();
        EXPECT_NE(entries->bitmapNonatomic(), drawn.get()) << "the new text is drawn";
        // Each pass has its own source, which is destroyed before that pass' harness, so the
        // series lets go of it here.
        line->setDataSource(nullptr);
    }

    // The expected count runs 1, 1, 2, 2: the update lays out, a rebuild with the same name does
    // not, the renamed one does, and updateSeries with the name now unchanged adds nothing.
    dataroadtests::RoadFixture f;
    dataroadtests::NamedSource source("a");
    f.line->setDataSource(&source);
    f.chart->updateData();
    // The name went from none to "a" in this update as well, yet the changed legend does not cost
    // a second layout on top of the update's own.
    EXPECT_EQ(f.chart->layouts, 1) << "the full road";
    f.chart->rebuildSeries();
    EXPECT_EQ(f.chart->layouts, 1) << "the same text";
    source.rename("b");
    f.chart->rebuildSeries();
    EXPECT_EQ(f.chart->layouts, 2) << "another text";
    f.chart->updateSeries();
    EXPECT_EQ(f.chart->layouts, 2);
    f.line->setDataSource(nullptr);
}

TEST(DataRoad, ATimeIndexBeyondTheEndMovesTheTimeAxisToItsLastTick)
{
    drawertest::DrawerHarness h;
    h.chart->timeAxis()->setTimestamps(
        drawertest::objectArray({testsupport::str("a"), testsupport::str("b"), testsupport::str("c")}));
    // With three timestamps the last valid index is 2, so 7 is accepted here and brought down to 2
    // by the update.
    h.chart->setTimeIndex(7);
    h.chart->updateData();
    EXPECT_EQ(h.chart->timeAxis()->endIndex(), 2);
    EXPECT_EQ(h.chart->timestampCount(), 3);
    // The end index is right straight after the update, while the current index is read only after
    // a frame has been drawn.
    h.frame();
    EXPECT_EQ(h.chart->timeAxis()->currentIndex(), 2);
}

TEST(DataRoad, OutsideATransactionEveryRoadThatChangesTheAxesLaysOutAtOnce)
{
    RoadFixture f;
    f.chart->updateData();
    EXPECT_EQ(f.chart->layouts, 1);
    EXPECT_EQ(f.chart->scrolls, 1);
    // The values were 10, 11 and 12, so 1000 is a new maximum and the stream has to change the Y
    // axis. The second stream finds the same extremes and must not lay out again.
    f.states[0]->setY(1000);
    f.chart->streamData();
    EXPECT_EQ(f.chart->layouts, 2) << "the stream widened the Y axis";
    f.chart->streamData();
    EXPECT_EQ(f.chart->layouts, 2) << "nothing changed";
}

TEST(DataRoad, InsideATransactionTheRoadsLayOutOnceOnTheMainThreadTick)
{
    // The lambdas capture nothing, so they convert to plain function pointers, and each gets the
    // fixture of its own pass.
    const struct {
        const char* name;
        void (*road)(RoadFixture&);
    } roads[] = {
        {"update", [](RoadFixture& f) { f.chart->updateData(); }},
        {"stream with new extremes",
         [](RoadFixture& f) {
             // Every batch must bring a new maximum, or the later ones would need no layout and
             // prove nothing. From 10 the value goes to 1100, then 12000, then 121000.
             f.states[0]->setY(f.states[0]->y() * 10 + 1000);
             f.chart->streamData();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        RoadFixture f;
        // Opened after the fixture is complete, so its own first update is outside the transaction
        // and the counter starts at zero.
        f.h.manager->beginTransaction();
        for (int batch = 0; batch < 3; ++batch)
            road.road(f);
        EXPECT_EQ(f.chart->layouts, 0) << "no layout inside the transaction";
        f.h.manager->endTransaction();
        EXPECT_EQ(f.chart->layouts, 0) << "not before the tick";
        // Runs the work queued for the main thread. The count is 0 just before and 1 just after,
        // so ending the transaction only leaves the layout pending and the three batches share it.
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_EQ(f.chart->layouts, 1) << "once for the batch";
        // A frame after the tick must not find the layout still pending and do it a second time.
        f.h.frame();
        EXPECT_EQ(f.chart->layouts, 1);
    }
}

// Each case starts the test program again to see it abort: a death test's
// suite, which the sanitizer build leaves to the normal one.
TEST(DataRoadDeathTest, TheRoadsRefuseToRunOffTheMainThreadInEveryBuild)
{
    // In this style the child process runs the test program anew up to the death statement,
    // instead of only forking. That suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a pattern against what the dying process writes to its error
    // output, so each road must name itself: a generic message, or a crash elsewhere, would not
    // pass.
    const struct {
        const char* message;
        void (*road)(Grafon*);
    } roads[] = {
        {"updateData runs on the main thread only", [](Grafon* chart) { chart->updateData(); }},
        {"updateSeries runs on the main thread only", [](Grafon* chart) { chart->updateSeries(); }},
        {"rebuildSeries runs on the main thread only", [](Grafon* chart) { chart->rebuildSeries(); }},
        {"streamData runs on the main thread only", [](Grafon* chart) { chart->streamData(); }},
        {"extendData runs on the main thread only", [](Grafon* chart) { chart->extendData(); }},
        {"updateSeriesAccordingToTimeIndex runs on the main thread only",
         [](Grafon* chart) { chart->updateSeriesAccordingToTimeIndex(0, false); }},
    };
    // One fixture serves every case, because the statement that dies runs in a child process and
    // leaves this one's chart unchanged.
    RoadFixture f;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.message);
        // Inside a transaction too: the bracket does not make another
        // thread safe for the chart.
        EXPECT_DEATH(
            {
                std::thread other([&] {
                    // The transaction is opened on the same foreign thread as the road, so a
                    // refusal cannot be put down to a missing transaction. The process is expected
                    // to die in the road, before the transaction ends.
                    f.h.manager->beginTransaction();
                    road.road(f.chart);
                    f.h.manager->endTransaction();
                });
                other.join();
            },
            road.message);
    }
}

TEST(DataRoad, Extending2DKeepsTheUsersPlaceAndLetsZoomingOutShowTheWholeHistory)
{
    dataroadtests::GrowingChart c(false);
    // A precondition: the extension can keep a place only once the first fit of the view has
    // happened.
    ASSERT_TRUE(c.h.chart->hasInitialView());
    const NRect before = c.viewport->contentRect();
    EXPECT_EQ(before.size.width, 1);
    // Moved off the centre along X, so that a view fitted anew would show up as a different pivot.
    c.viewport->setPivot(NPoint{0.3, 0.5});
    c.h.frame();

    // Ten more points along X; Y stays within its range.
    c.extend(10, 20, [](int x) { return 1 + x % 3; });
    const NRect grown = c.viewport->contentRect();
    // The x data now spans 19 instead of 9, about 2.1 times as much. The looser bound of 1.5 does
    // not depend on where exactly the axis puts its ends.
    EXPECT_GT(grown.size.width, 1.5) << "the X axis took the new points";
    EXPECT_NEAR(grown.origin.x, 0, 1e-9) << "the old data stays where it was";
    EXPECT_NEAR(c.viewport->pivot().x, 0.3, 1e-9) << "the user's place";
    EXPECT_NEAR(c.viewport->pivot().y, 0.5, 1e-9);
    const NPoint minimal = c.viewport->minDirectionalZoom();
    // The limit is the inverse of the content size per direction: a content twice as wide as the
    // view needs a zoom of 0.5 to fit. A limit left at its old value would shut the user out of
    // part of the history.
    EXPECT_DOUBLE_EQ(minimal.x, 1 / grown.size.width) << "zooming out reaches the whole history";
    EXPECT_DOUBLE_EQ(minimal.y, 1 / grown.size.height);

    // A second growth keeps the place again.
    c.viewport->setPivot(NPoint{1.2, 0.5});
    c.h.frame();
    c.extend(20, 40, [](int x) { return 1 + x % 3; });
    // The pivot of 1.2 lies beyond the original content width of 1, so this round also covers a
    // user who has moved into data that was added later.
    EXPECT_GT(c.viewport->contentRect().size.width, grown.size.width);
    EXPECT_NEAR(c.viewport->pivot().x, 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(c.viewport->minDirectionalZoom().x, 1 / c.viewport->contentRect().size.width);
}

TEST(DataRoad, Extending3DKeepsTheUsersRotationZoomAndPan)
{
    dataroadtests::GrowingChart c(true, NSize{800, 600});
    ASSERT_TRUE(c.h.chart->hasInitialView());
    // A zoom within the limits the fit gave.
    const float zoom = c.viewport->zoom() * 1.25f;
    c.viewport->setAngleX(-0.3f);
    c.viewport->setAngleY(1.0f);
    c.viewport->setZoom(zoom);
    // Both numbers are exact in binary, which lets the checks below compare them with plain
    // equality.
    c.viewport->setPivot(NPoint{0.25, -0.125});
    c.h.frame();
    // Makes sure that the frame did not clamp the chosen zoom, as the comparison after the
    // extension would otherwise fail for a reason that has nothing to do with it.
    ASSERT_FLOAT_EQ(c.viewport->zoom(), zoom);

    // Both axes grow, the values by orders of magnitude (wider labels),
    // while the chart has taken a caption since the last layout: the
    // extension's layout meets another margin than the last one, which
    // would fit the view anew, and keeps the user's view all the same.
    NWCaption* caption = c.h.chart->caption();
    ASSERT_NE(caption, nullptr);
    // No layout is run here, so the caption's room is first taken into account by the layout
    // inside the extension.
    caption->setText(testsupport::str("Growing"));
    // Copied before the extension, to prove afterwards that the margin really changed.
    const NGLMargin margin = c.viewport->layoutMargin();
    // The largest value rises from 3 to 841000, at x = 29.
    c.extend(10, 30, [](int x) { return 1000.0 * x * x; });
    // Without a changed margin the view would not be at risk and the checks that follow would pass
    // without testing anything, hence the hard stop.
    ASSERT_GT(c.viewport->layoutMargin().top, margin.top) << "the caption took room";
    EXPECT_FLOAT_EQ(c.viewport->angleX(), -0.3f);
    EXPECT_FLOAT_EQ(c.viewport->angleY(), 1.0f);
    EXPECT_FLOAT_EQ(c.viewport->zoom(), zoom);
    EXPECT_EQ(c.viewport->pivot().x, 0.25);
    EXPECT_EQ(c.viewport->pivot().y, -0.125);

    // The view is kept once, not from then on.
    EXPECT_FALSE(c.h.chart->alwaysPreserveZoomAndPosition());
    // Taking the caption away changes the margin once more, this time followed by a plain layout.
    // The angle going back to its initial value shows that the protection ended with the
    // extension.
    caption->setText(nullptr);
    c.h.chart->layout();
    EXPECT_FLOAT_EQ(c.viewport->angleX(), c.h.chart->initialXAngle()) << "a changed margin fits the view again";
}

// A crosshair on a point follows the point's value when values are
// streamed or the series extended without changing the axes, and its
// tooltip, which the road took off the tooltip holder, comes back.
TEST(DataRoad, CrosshairsFollowTheirPointWhenTheAxesStayAsTheyAre)
{
    const struct {
        const char* name;
        void (*road)(Grafon*);
    } roads[] = {
        {"stream", [](Grafon* chart) { chart->streamData(); }},
        {"extend", [](Grafon* chart) { chart->extendData(); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        drawertest::DrawerHarness h;
        h.recording->setViewPort(0, 0, 400, 300, false);
        h.chart->setFrame(NRect{{0, 0}, {400, 300}});
        // This line has no data source: its points are added directly, so the extension brings no
        // new ones and only the changed value is left to follow.
        NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
        h.chart->addSeries(line);
        std::vector<NSmartPtr<GrafonPointState>> states;
        for (int i = 0; i < 3; ++i) {
            states.push_back(GrafonPointState::pointState(i, 10 + i, 0));
            line->addPoint(GrafonPoint::pointWithState(states.back()));
        }
        NSmartPtr<GrafonCrosshair> crosshair =
            GrafonCrosshair::crosshair(NColor::colorWithRGBA(255, 0, 0, 255), 2, drawertest::pointOf(line, 1));
        NSmartPtr<GrafonTooltip> tooltip = h.manager->createDefaultGLObject<GrafonTooltip>();
        crosshair->yHair()->setTooltip(tooltip);
        // Added before the first update, so that the frame after it already shows the crosshair at
        // the point's value of 11.
        h.chart->cartesianSystem()->addCrosshair(crosshair);
        h.chart->updateData();
        h.frame();
        GrafonValueAxis* y = h.chart->cartesianSystem()->yAxis();
        // Both ends are remembered so that the test can show the axis did not move. A new extreme
        // would lead to a layout, which is a different path from the one meant here.
        const double minimum = y->m_min, maximum = y->m_max;
        ASSERT_TRUE(crosshair->displayer() && crosshair->displayer()->parent());
        EXPECT_FLOAT_EQ(crosshair->oldCrossing().y, float(y->resolveCoordinate(11)));
        EXPECT_EQ(tooltip->parent().get(), static_cast<NGLSceneObject*>(h.chart->tooltipHolder()));
        // Remembered because the stored crossing alone could be right while the picture is old: a
        // different model afterwards shows that the displayer was rebuilt too.
        NGLModel* before = crosshair->displayer()->modelNonatomic();

        states[1]->setY(11.5); // between the other values: the extremes stay
        road.road(h.chart);
        h.frame();
        EXPECT_EQ(y->m_min, minimum) << "the axes did not change";
        EXPECT_EQ(y->m_max, maximum);
        // The displayer must still hang in the scene after the road, not just hold the right
        // numbers.
        ASSERT_TRUE(crosshair->displayer()->parent());
        // The axis is unchanged, so any difference from the earlier crossing comes from the value
        // moving from 11 to 11.5.
        EXPECT_FLOAT_EQ(crosshair->oldCrossing().y, float(y->resolveCoordinate(11.5)));
        EXPECT_NE(crosshair->displayer()->modelNonatomic(), before) << "the displayer shows the new crossing";
        EXPECT_EQ(tooltip->parent().get(), static_cast<NGLSceneObject*>(h.chart->tooltipHolder()));
    }
}
