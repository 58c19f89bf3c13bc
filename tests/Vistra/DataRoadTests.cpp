// The refresh calls and the bridge: which data-source questions each call
// asks and in what order, what the core reads from the bridge's caches,
// extension, and the live questions of the axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NDate.h"
#include "NNumber.h"
#include "NString.h"
#include "VistraCartesianSystem.h"
#include "VistraDataSourcePrivate.h"
#include "VistraPolarSystem.h"
#include "VistraScaleLegend.h"
#include "VistraSizeAxis.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"

namespace dataroadtests {

using Log = std::vector<std::string>;

// Turns an axis kind into the label used in log entries. The table is indexed by the kind's
// number, so its order must match both the numbering of the kinds and the list in allAxes(). A
// kind outside 0 to 7 gives "?" instead of reading past the table.
const char* kindName(vistra::VistraValueAxisKind kind)
{
    static const char* names[] = {"x", "sx", "y", "sy", "z", "sz", "azimuth", "radius"};
    return kind >= 0 && kind < 8 ? names[kind] : "?";
}

// A series' data source that logs each question with the series' name.
class SpySeriesSource : public vistra::VistraSeriesDataSource {
public:
    // The log is kept by reference, so it must outlive the source. Several sources write to one
    // log, which is what lets a test check the order of questions across series and axes.
    SpySeriesSource(Log& log, std::string name, std::vector<double> ys) : log(log), name(std::move(name)), ys(ys) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        log.push_back("points " + name);
        vistra::VistraPointList points;
        // The index serves as x, so ys of {5, 6} become the points (0, 5) and (1, 6).
        for (size_t i = 0; i < ys.size(); ++i)
            points.push_back(vistratest::point(double(i), ys[i]));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override
    {
        log.push_back("name " + name);
        return name;
    }
    std::optional<vistra::Image> seriesDataSourceImageForSeries(vistra::VistraSeries&) override
    {
        // The question is logged although there is no image to give, so the expected logs can
        // still pin down when it is asked.
        log.push_back("image " + name);
        return std::nullopt;
    }
    std::optional<vistra::Image> seriesDataSourceDisabledImageForSeries(vistra::VistraSeries&) override
    {
        log.push_back("disabledImage " + name);
        return std::nullopt;
    }
    // With extraYs empty this answers an empty list, not nullopt. That is the case of a series
    // that was asked to extend but had nothing to add. All extra points share x = 0, since the
    // tests compare only y values.
    std::optional<vistra::VistraPointList> seriesDataSourceExtraPointsForSeries(vistra::VistraSeries&) override
    {
        log.push_back("extraPoints " + name);
        vistra::VistraPointList points;
        for (double y : extraYs)
            points.push_back(vistratest::point(0, y));
        return points;
    }
    Log& log;
    // Serves both as the answer to the name question and as the tag in the log entries, so
    // changing it in a test also changes what later questions are logged as.
    std::string name;
    std::vector<double> ys;
    std::vector<double> extraYs;
};

// One object serves all eight axes and tells them apart by kind. The numeric answers are derived
// from the kind, so an answer that reaches the wrong axis is visible: y, kind 2, gets 20 to 25,
// and radius, kind 7, gets 70 to 75.
class SpyAxisSource : public vistra::VistraValueAxisDataSource {
public:
    explicit SpyAxisSource(Log& log) : log(log) {}
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis& axis) override
    {
        log.push_back(std::string("min ") + kindName(axis.kind()));
        return 10.0 * axis.kind();
    }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis& axis) override
    {
        log.push_back(std::string("max ") + kindName(axis.kind()));
        return 10.0 * axis.kind() + 5;
    }
    std::optional<double> valueAxisDataSourceStepForValueAxis(vistra::VistraValueAxis& axis) override
    {
        log.push_back(std::string("step ") + kindName(axis.kind()));
        return std::nullopt;
    }
    // Ticks and extra ticks are logged under different words, because which of the two is asked is
    // what separates an extension from the other refreshes.
    std::optional<std::vector<std::string>> valueAxisDataSourceTicksForValueAxis(vistra::VistraValueAxis& axis) override
    {
        log.push_back(std::string("ticks ") + kindName(axis.kind()));
        return std::vector<std::string>{"a", "b"};
    }
    std::optional<std::vector<std::string>>
    valueAxisDataSourceExtraTicksForValueAxis(vistra::VistraValueAxis& axis) override
    {
        log.push_back(std::string("extraTicks ") + kindName(axis.kind()));
        return std::vector<std::string>{"c"};
    }
    // Answers without logging, so name questions to an axis never show up in the expected logs.
    // The same holds for the minimum date below.
    std::optional<std::string> valueAxisDataSourceNameForAxis(vistra::VistraValueAxis& axis) override
    {
        return std::string("axis ") + kindName(axis.kind());
    }
    std::optional<vistra::Date> valueAxisDataSourceMinDateForValueAxis(vistra::VistraValueAxis&) override
    {
        // A real date is given on purpose: it shows that the bridge's null answer for dates
        // doesn't come from an empty data source.
        return vistra::Date{1000};
    }
    Log& log;
};

class SpySizeSource : public vistra::VistraSizeAxisDataSource {
public:
    explicit SpySizeSource(Log& log) : log(log) {}
    // The two size limits are answered without logging, while the value range below is logged. The
    // numbers differ (40 against 9), so a mix-up of the largest size and the largest value would
    // be caught.
    float sizeAxisDataSourceMinSizeForSizeAxis(vistra::VistraSizeAxis&) override { return 4; }
    float sizeAxisDataSourceMaxSizeForSizeAxis(vistra::VistraSizeAxis&) override { return 40; }
    std::optional<double> sizeAxisDataSourceMinForSizeAxis(vistra::VistraSizeAxis&) override
    {
        log.push_back("sizeMin");
        return 1;
    }
    std::optional<double> sizeAxisDataSourceMaxForSizeAxis(vistra::VistraSizeAxis&) override
    {
        log.push_back("sizeMax");
        return 9;
    }
    Log& log;
};

class SpyTimeSource : public vistra::VistraTimeAxisDataSource {
public:
    explicit SpyTimeSource(Log& log) : log(log) {}
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        log.push_back("timestamps");
        return std::vector<std::string>{"2001", "2002"};
    }
    Log& log;
};

// A public chart on a recording core chart with spies on every axis and
// two named series.
struct SpyChart {
    // Sets every data source before the first refresh but starts no refresh itself, so each test
    // decides which call comes first. The struct keeps its own shared pointers to the sources, so
    // they live as long as the spy does.
    SpyChart()
    {
        chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        axisSource = std::make_shared<SpyAxisSource>(log);
        for (const auto& axis : allAxes())
            axis->setDataSource(axisSource);
        sizeSource = std::make_shared<SpySizeSource>(log);
        chart->sizeAxis()->setDataSource(sizeSource);
        timeSource = std::make_shared<SpyTimeSource>(log);
        chart->timeAxis()->setDataSource(timeSource);
        for (const char* name : {"A", "B"}) {
            auto series = vistratest::TestSeries::create();
            auto source = std::make_shared<SpySeriesSource>(log, name, std::vector<double>{1, 2, 3});
            series->setDataSource(source);
            chart->addSeries(series);
            // Pushed in the order the series are added, so core(0) and sources[0] belong to "A"
            // and core(1) and sources[1] to "B".
            seriesList.push_back(series);
            sources.push_back(source);
        }
    }
    // Lists the axes in the order of their kinds, 0 for x up to 7 for radius.
    std::vector<std::shared_ptr<vistra::VistraValueAxis>> allAxes() const
    {
        auto cartesian = chart->cartesianSystem();
        auto polar = chart->polarSystem();
        return {cartesian->xAxis(), cartesian->sxAxis(), cartesian->yAxis(),   cartesian->syAxis(),
                cartesian->zAxis(), cartesian->szAxis(), polar->azimuthAxis(), polar->radiusAxis()};
    }
    VistraDataSourcePrivate* bridge() const { return vistra::ChartAccess::dataSource(*chart); }
    GrafonSeries* core(size_t i) const { return vistra::SeriesAccess::series3D(*seriesList[i]); }

    vistratest::RecordingChart ground;
    // Declared before the chart and the sources. Members are destroyed in reverse order, so the
    // log is still there while the sources that refer to it go away.
    Log log;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<SpyAxisSource> axisSource;
    std::shared_ptr<SpySizeSource> sizeSource;
    std::shared_ptr<SpyTimeSource> timeSource;
    std::vector<std::shared_ptr<vistratest::TestSeries>> seriesList;
    std::vector<std::shared_ptr<SpySeriesSource>> sources;
};

// Builds the log expected from the range questions: the size axis first, then min, max, step and
// ticks for each kind in turn, 2 + 8 * 4 = 34 entries. With extend set, kinds 0 to 5 are asked for
// extra ticks instead, while azimuth and radius are still asked for their full ticks.
Log extremumQuestions(bool extend)
{
    Log expected{"sizeMin", "sizeMax"};
    for (int kind = 0; kind < 8; ++kind) {
        for (const char* what : {"min ", "max ", "step "})
            expected.push_back(what + std::string(kindName(kind)));
        expected.push_back((extend && kind < 6 ? "extraTicks " : "ticks ") + std::string(kindName(kind)));
    }
    return expected;
}

} // namespace dataroadtests

using dataroadtests::Log;
using dataroadtests::SpyChart;

// Compares whole logs, so a missing, additional or reordered question fails. updateData asks the 9
// value questions and then the 34 range questions; rebuildSeries and streamData each ask one of
// these halves, and updateSeries asks nothing.
TEST(DataRoad, EachRefreshAsksItsQuestionsInItsOrderBeforeTheCoreWorks)
{
    Log values{"timestamps", "points A", "name A",  "image A",        "disabledImage A",
               "points B",   "name B",   "image B", "disabledImage B"};
    Log extremums = dataroadtests::extremumQuestions(false);
    Log updateData = values;
    updateData.insert(updateData.end(), extremums.begin(), extremums.end());

    struct Case {
        const char* call;
        void (vistra::Vistra::*method)();
        Log expected;
    };
    const Case cases[] = {
        {"updateData", &vistra::Vistra::updateData, updateData},
        {"rebuildSeries", &vistra::Vistra::rebuildSeries, values},
        {"streamData", &vistra::Vistra::streamData, extremums},
        {"updateSeries", &vistra::Vistra::updateSeries, {}},
    };
    for (const Case& c : cases) {
        SpyChart spy;
        // The other calls run on a chart that already has data, whereas updateData is checked as
        // the very first refresh. Each case gets a new chart, so no state carries over from one
        // call to the next.
        if (c.method != &vistra::Vistra::updateData)
            spy.chart->updateData();
        // Drops whatever the setup and the preparing updateData logged, leaving only the questions
        // of the call under test.
        spy.log.clear();
        ((*spy.chart).*c.method)();
        EXPECT_EQ(spy.log, c.expected) << c.call;
    }
}

TEST(DataRoad, ExtendDataAsksExtraPointsThenExtraTicksOfTheCartesianAxes)
{
    SpyChart spy;
    spy.chart->updateData();
    spy.log.clear();
    spy.chart->extendData();
    // Only the extra points are asked for, series by series. Timestamps, names, images and the
    // full point lists must not be asked again, as the exact comparison below would show them.
    Log expected{"extraPoints A", "extraPoints B"};
    Log extremums = dataroadtests::extremumQuestions(true);
    expected.insert(expected.end(), extremums.begin(), extremums.end());
    EXPECT_EQ(spy.log, expected);
}

TEST(DataRoad, TheCoreReadsTheCachedAnswersOfTheLastAssembly)
{
    SpyChart spy;
    spy.chart->updateData();
    VistraDataSourcePrivate* bridge = spy.bridge();
    EXPECT_EQ(bridge->indexOfSeries(spy.core(0)), 0);
    EXPECT_EQ(bridge->indexOfSeries(spy.core(1)), 1);
    NSmartPtr<NString> name = bridge->seriesDataSourceNameForSeries(spy.core(1));
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->UTF8String(), "B");
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{1, 2, 3}));

    // Kind 2 is the y axis, for which the spy answers 10 * 2 = 20.
    GrafonValueAxis* y = spy.ground.grafon->cartesianSystem()->valueAxisForKind(2);
    NSmartPtr<NNumber> min = bridge->valueAxisDataSourceMinForValueAxis(y);
    ASSERT_TRUE(min);
    EXPECT_EQ(min->doubleValue(), 20);
    NSmartPtr<NArray> timestamps = bridge->timeAxisDataSourceTimestampsForAxis(spy.ground.grafon->timeAxis());
    ASSERT_TRUE(timestamps);
    EXPECT_EQ(timestamps->count(), 2u);
    EXPECT_EQ(bridge->timeAxisDataSourceNumberOfTimestampsForAxis(spy.ground.grafon->timeAxis()), 2);
    NSmartPtr<NNumber> sizeMax = bridge->sizeAxisDataSourceMaxForSizeAxis(spy.ground.grafon->sizeAxis());
    ASSERT_TRUE(sizeMax);
    EXPECT_EQ(sizeMax->doubleValue(), 9);
    EXPECT_EQ(bridge->sizeAxisDataSourceMaxSizeForSizeAxis(spy.ground.grafon->sizeAxis()), 40);

    // The application's data changes; the core sees it only after a refresh.
    spy.sources[0]->name = "A2";
    // No refresh has run since the change, so the bridge must still give the name it took during
    // updateData.
    name = bridge->seriesDataSourceNameForSeries(spy.core(0));
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->UTF8String(), "A");
}

// The series without a source comes first on purpose. If it were skipped in the numbering, the
// second series would get index 0 and its answers would land on the wrong core series.
TEST(DataRoad, ASeriesWithoutDataSourceKeepsItsIndexWithNullAnswers)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    Log log;
    auto first = vistratest::TestSeries::create();
    auto second = vistratest::TestSeries::create();
    auto source = std::make_shared<dataroadtests::SpySeriesSource>(log, "second", std::vector<double>{5, 6});
    second->setDataSource(source);
    chart->addSeries(first);
    chart->addSeries(second);
    chart->updateData();

    VistraDataSourcePrivate* bridge = vistra::ChartAccess::dataSource(*chart);
    GrafonSeries* core0 = vistra::SeriesAccess::series3D(*first);
    GrafonSeries* core1 = vistra::SeriesAccess::series3D(*second);
    EXPECT_EQ(bridge->indexOfSeries(core0), 0);
    EXPECT_EQ(bridge->indexOfSeries(core1), 1);
    // The missing source shows as null, not as an empty list or an empty name.
    EXPECT_FALSE(bridge->seriesDataSourcePointsForSeries(core0));
    EXPECT_FALSE(bridge->seriesDataSourceNameForSeries(core0));
    EXPECT_FALSE(core0->name());
    ASSERT_TRUE(core1->name());
    EXPECT_STREQ(core1->name()->UTF8String(), "second");
    EXPECT_EQ(vistratest::ysOf(bridge->seriesDataSourcePointsForSeries(core1)), (std::vector<double>{5, 6}));
    EXPECT_EQ(vistratest::coreYs(core1), (std::vector<double>{5, 6}));
}

TEST(DataRoad, AfterExtendDataTheCoreGetsTheAppendedPointsAsExtraAndTheWholeSeriesAsPoints)
{
    SpyChart spy;
    spy.chart->updateData();
    // Only series A gets something to append; B's extraYs stay empty, which gives the contrast
    // checked below.
    spy.sources[0]->extraYs = {7, 8};
    spy.chart->extendData();
    VistraDataSourcePrivate* bridge = spy.bridge();

    EXPECT_EQ(vistratest::ysOf(bridge->seriesDataSourceExtraPointsForSeries(spy.core(0))), (std::vector<double>{7, 8}));
    // A series whose extension added nothing gets no extra points.
    EXPECT_FALSE(bridge->seriesDataSourceExtraPointsForSeries(spy.core(1)));
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{1, 2, 3, 7, 8}));
    // Three points from updateData plus two appended make five.
    EXPECT_EQ(spy.seriesList[0]->prevPointsCount(), 5u);

    // The core rebuilding its series from the bridge between refreshes
    // gets every point, not only the last extension's.
    EXPECT_EQ(vistratest::ysOf(bridge->seriesDataSourcePointsForSeries(spy.core(0))),
              (std::vector<double>{1, 2, 3, 7, 8}));
    // Called on the core chart directly, past the public refresh calls, so the core has only the
    // bridge's stored answers to work from.
    spy.ground.grafon->rebuildSeries();
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{1, 2, 3, 7, 8}));
    // Neither call asks for points, so the extended list must come through both unchanged.
    spy.chart->streamData();
    spy.chart->updateSeries();
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{1, 2, 3, 7, 8}));

    // The next updateData asks for all points again.
    spy.chart->updateData();
    // The source's ys were never changed and extraYs is a separate list, so a full update brings
    // back the first three points and the appended 7 and 8 are gone.
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(bridge->seriesDataSourceExtraPointsForSeries(spy.core(0)));
}

TEST(DataRoad, ExtensionKeepsTheChartsHistoryLength)
{
    SpyChart spy;
    // Three points fit within a length of 4, so the limit takes effect only at the extension: 1,
    // 2, 3, 7, 8 loses its oldest point and becomes 2, 3, 7, 8. The extra points are still exactly
    // the two new ones.
    spy.chart->setPointsHistoryLength(4);
    spy.chart->updateData();
    spy.sources[0]->extraYs = {7, 8};
    spy.chart->extendData();
    VistraDataSourcePrivate* bridge = spy.bridge();
    EXPECT_EQ(vistratest::ysOf(bridge->seriesDataSourceExtraPointsForSeries(spy.core(0))), (std::vector<double>{7, 8}));
    EXPECT_EQ(vistratest::ysOf(bridge->seriesDataSourcePointsForSeries(spy.core(0))),
              (std::vector<double>{2, 3, 7, 8}));
    EXPECT_EQ(vistratest::coreYs(spy.core(0)), (std::vector<double>{2, 3, 7, 8}));
}

TEST(DataRoad, EachCoreAxisAsksThePublicAxisOfItsKindAndDatesAnswerNull)
{
    SpyChart spy;
    spy.chart->updateData();
    VistraDataSourcePrivate* bridge = spy.bridge();
    // Name and maximum both carry the kind, so a core axis matched to the wrong public axis fails
    // both checks. Kind 6, for example, must give "axis azimuth" and 65.
    for (GrafonValueAxisKind kind = 0; kind < 8; ++kind) {
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(spy.ground.grafon, kind);
        NSmartPtr<NString> name = bridge->valueAxisDataSourceNameForValueAxis(axis);
        ASSERT_TRUE(name) << kind;
        EXPECT_EQ(std::string(name->UTF8String()), std::string("axis ") + dataroadtests::kindName(kind));
        NSmartPtr<NNumber> max = bridge->valueAxisDataSourceMaxForValueAxis(axis);
        ASSERT_TRUE(max) << kind;
        EXPECT_EQ(max->doubleValue(), 10.0 * kind + 5);
        // The data source answers a minimum date; the core still gets none.
        EXPECT_FALSE(bridge->valueAxisDataSourceMinDateForValueAxis(axis)) << kind;
        // The spy doesn't override the questions for the maximum date and the date step, so of the
        // three date checks only the one for the minimum stands against an answer that was
        // actually given.
        EXPECT_FALSE(bridge->valueAxisDataSourceMaxDateForValueAxis(axis)) << kind;
        EXPECT_FALSE(bridge->valueAxisDataSourceDateStepForValueAxis(axis)) << kind;
    }
}

namespace dataroadtests {

// Writes a range as "from-to", cutting each bound to a whole number and putting "open" for a
// missing one.
class RangeTexts : public vistra::VistraScaleLegendDelegate {
public:
    std::optional<std::string> scaleLegendDelegateStringRepresentationOfRangeFromToForScaleLegend(
        std::optional<double> from, std::optional<double> to, vistra::VistraScaleLegend&) override
    {
        return (from ? std::to_string(int(*from)) : std::string("open")) + "-"
            + (to ? std::to_string(int(*to)) : std::string("open"));
    }
};

} // namespace dataroadtests

TEST(DataRoad, ScaleLegendTextsComeFromThePublicLegendsDelegateOnly)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto legend = vistra::VistraScaleLegend::create();
    auto texts = std::make_shared<dataroadtests::RangeTexts>();
    legend->setScaleDelegate(texts);
    chart->addScaleLegend(legend);
    VistraDataSourcePrivate* bridge = vistra::ChartAccess::dataSource(*chart);
    NWScaleLegend* legend3D = vistra::ScaleLegendAccess::scaleLegend3D(*legend);
    // The core legend's delegate is the bridge, not the public delegate, which the bridge asks in
    // turn. The cast makes the comparison use the address of the bridge's delegate base.
    EXPECT_EQ(legend3D->scaleDelegate, static_cast<NWScaleLegendDelegate*>(bridge));
    // The null upper bound must reach the public delegate as an empty optional, which gives
    // "2-open".
    NSmartPtr<NString> text = bridge->scaleLegendEntryForValues(legend3D, NNumber::numberWithDouble(2), nullptr);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text->UTF8String(), "2-open");

    // A core legend without its public wrapper in the chart gets no text.
    NSmartPtr<NWScaleLegend> stranger = NNew<NWScaleLegend>();
    // Added to the core chart directly, so the public chart has no legend that corresponds to it.
    ground.grafon->addScaleLegend(stranger);
    EXPECT_FALSE(bridge->scaleLegendEntryForValues(stranger, nullptr, nullptr));
    ground.grafon->removeScaleLegend(stranger);

    // Removal must undo both links, the core legend's delegate and the public legend's chart.
    // Afterwards the bridge finds no public legend for it and answers null, although the delegate
    // is still set on the public legend. The local shared pointer keeps that legend alive for
    // these checks.
    chart->removeScaleLegend(legend);
    EXPECT_EQ(legend3D->scaleDelegate, nullptr);
    EXPECT_EQ(legend->chart(), nullptr);
    EXPECT_FALSE(bridge->scaleLegendEntryForValues(legend3D, nullptr, nullptr));
}
