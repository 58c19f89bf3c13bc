// Every kind of series the public interface offers, made with its defaults
// (no brush, colour, scale or marker set), in 2D and in 3D where the kind
// is drawn in both, fed by a data source with each of a table of awkward
// answers: none, absent, one point, two equal points, NaN, infinities,
// +-1e308 (one, and several whose sum overflows), -0 and denormal numbers,
// all negative values, a point count that changes from one question to the
// next, and indices out of range or repeated. Each cell is drawn headless
// (offscreen on the processor's Vulkan renderer) and shown (the chart view
// in a Qt window of the program's own virtual X server): it must end, and
// either draw something in the chart's plot (pixels read back that are not
// the background) or log why it does not. The chart's axes, legend and
// polar grid are hidden, so only the series' own pixels count. The
// sanitizer build runs the same table. Set VISTRA_VIEW_TEST_SHOTS to a
// folder to keep the frames of the cells that fail, and
// VISTRA_VIEW_TEST_TRACE to print every cell's ink and log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Grafon.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalStateManager.h"
#include "NGLOSXMetalView.h"
#include "OffscreenChartSupport.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraAreaSeries.h"
#include "VistraBubbleSeries.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraLegend.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraMetalView.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraPolarSystem.h"
#include "VistraSankeySeries.h"
#include "VistraSequenceSeries.h"
#include "VistraSurfaceSeries.h"
#include "VistraTouchAreaSeries.h"
#include "VistraTreeSeries.h"
#include "VistraView.h"

namespace everytypetests {

using vistra::VistraPoint;
using vistra::VistraPointList;
using vistra::VistraPointState;
using vistra::VistraSeries;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
constexpr int32_t kW = 160;
constexpr int32_t kH = 120;

enum class Kind {
    Column,
    Bar,
    Area,
    Line,
    Step,
    Ribbon,
    Radar,
    Sequence,
    OHLC,
    Candlestick,
    Band,
    Pie,
    Funnel,
    Surface,
    Heatmap,
    Map,
    Sankey,
    Tree,
    TreeMap,
    Bubble,
    TouchArea,
};

struct TypeCase {
    const char* name;
    Kind kind;
    bool in3D;
};

// The kinds of the public interface, in each dimension they are drawn in.
std::vector<TypeCase> everyType()
{
    return {
        {"Column2D", Kind::Column, false},
        {"Column3D", Kind::Column, true},
        {"Bar2D", Kind::Bar, false},
        {"Bar3D", Kind::Bar, true},
        {"Area2D", Kind::Area, false},
        {"Area3D", Kind::Area, true},
        {"Line2D", Kind::Line, false},
        {"Line3D", Kind::Line, true},
        {"Step2D", Kind::Step, false},
        {"Step3D", Kind::Step, true},
        {"Ribbon3D", Kind::Ribbon, true},
        {"Radar2D", Kind::Radar, false},
        {"Sequence2D", Kind::Sequence, false},
        {"OHLC2D", Kind::OHLC, false},
        {"OHLC3D", Kind::OHLC, true},
        {"Candlestick2D", Kind::Candlestick, false},
        {"Candlestick3D", Kind::Candlestick, true},
        {"Band2D", Kind::Band, false},
        {"Pie2D", Kind::Pie, false},
        {"Pie3D", Kind::Pie, true},
        {"Funnel2D", Kind::Funnel, false},
        {"Funnel3D", Kind::Funnel, true},
        {"Surface3D", Kind::Surface, true},
        {"Heatmap2D", Kind::Heatmap, false},
        {"Map2D", Kind::Map, false},
        {"Sankey2D", Kind::Sankey, false},
        {"Tree2D", Kind::Tree, false},
        {"TreeMap2D", Kind::TreeMap, false},
        {"Bubble2D", Kind::Bubble, false},
        {"Bubble3D", Kind::Bubble, true},
        {"TouchArea2D", Kind::TouchArea, false},
    };
}

// One answer of the data source: indices (X positions, rings, shapes,
// sub-series) with a value each; none for an absent answer.
struct Answer {
    std::optional<std::vector<std::pair<int64_t, double>>> points;
    // Whether the indices are the case's own (else positions 0, 1, 2 ...).
    bool ownIndices = false;
};

Answer values(std::vector<double> list)
{
    std::vector<std::pair<int64_t, double>> points;
    for (size_t i = 0; i < list.size(); ++i)
        points.emplace_back(int64_t(i), list[i]);
    return {points};
}

struct DataCase {
    const char* name;
    // The answers given in turn, one per update; the last repeats.
    std::vector<Answer> answers;
    // Whether a drawable value is among them.
    bool drawable;
};

std::vector<DataCase> everyDataCase()
{
    const int64_t far = int64_t(1) << 40;
    return {
        {"none", {values({})}, false},
        {"absent", {Answer{}}, false},
        {"one-point", {values({5})}, true},
        {"two-equal", {values({4, 4})}, true},
        {"nan", {values({3, kNaN, 7, 4})}, true},
        {"inf", {values({3, kInf, 7, 4})}, true},
        {"minus-inf", {values({3, -kInf, 7, 4})}, true},
        {"1e308", {values({3, 1e308, 7, 4})}, true},
        {"minus-1e308", {values({3, -1e308, 7, 4})}, true},
        {"several-1e308", {values({1e308, 1e308, 3, 7, 1e308})}, true},
        {"zero-denormal", {values({-0.0, kDenormal, 1e-310, 4 * kDenormal})}, true},
        {"all-negative", {values({-3, -7, -4})}, true},
        {"changing-count", {values({3, 7, 4, 9, 2}), values({5}), values({3, 7})}, true},
        {"out-of-range", {{std::vector<std::pair<int64_t, double>>{{-far, 3}, {0, 7}, {far, 4}, {2, 5}}, true}}, true},
        {"repeated", {{std::vector<std::pair<int64_t, double>>{{1, 3}, {1, 7}, {1, 4}, {2, 5}}, true}}, true},
    };
}

// Four squares side by side, the map's shapes.
const char* const kSquares = R"({"type":"FeatureCollection","features":[
{"type":"Feature","id":"AAA","properties":{"name":"A"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","id":"BBB","properties":{"name":"B"},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}},
{"type":"Feature","id":"CCC","properties":{"name":"C"},"geometry":{"type":"Polygon","coordinates":[[[20,0],[30,0],[30,10],[20,10],[20,0]]]}},
{"type":"Feature","id":"DDD","properties":{"name":"D"},"geometry":{"type":"Polygon","coordinates":[[[30,0],[40,0],[40,10],[30,10],[30,0]]]}}]})";

// Series of one kind over a chart, made with their defaults and answered
// from the current answer of the data case.
class Feeder : public vistra::VistraSeriesDataSource {
public:
    Feeder(TypeCase type, const DataCase& data) : m_type(type), m_data(data) {}

    // Makes the series and adds them to the chart.
    void build(vistra::Vistra& chart)
    {
        chart.setDrawIn3D(m_type.in3D);
        if (auto legend = chart.legend())
            legend->setVisible(false);
        if (auto system = chart.cartesianSystem())
            system->setVisible(false);
        if (auto polar = chart.polarSystem())
            polar->setVisible(false);
        switch (m_type.kind) {
        case Kind::Funnel:
            // One series per value: a funnel draws the first point of each.
            for (size_t i = 0; i < maxCount(); ++i)
                add(chart, vistra::VistraFunnelSeries::create(), int64_t(i));
            break;
        case Kind::Sankey: {
            // A source whose i-th point flows to its i-th target.
            auto source = vistra::VistraSankeySeries::create();
            add(chart, source, -1);
            for (size_t i = 0; i < maxCount(); ++i) {
                auto target = vistra::VistraSankeySeries::create();
                add(chart, target, -2);
                source->addSubSeries(target);
            }
            break;
        }
        case Kind::Tree:
        case Kind::TreeMap: {
            // A root with a leaf per value.
            auto make = [&]() -> std::shared_ptr<vistra::VistraTreeSeries> {
                if (m_type.kind == Kind::Tree)
                    return vistra::VistraTreeSeries::create();
                return vistra::VistraTreeMapSeries::create();
            };
            auto root = make();
            add(chart, root, -2);
            for (size_t i = 0; i < maxCount(); ++i) {
                auto leaf = make();
                add(chart, leaf, int64_t(i));
                root->addSubSeries(leaf);
            }
            break;
        }
        case Kind::Map:
            m_map = vistra::VistraMapTopobase::mapTopobaseWithGeoJSON(std::string(kSquares));
            add(chart, vistra::VistraMapSeries::create(), -1);
            break;
        default:
            add(chart, makeOne(), -1);
            break;
        }
    }
    // Moves on to the next answer of the data case, if there is one.
    bool next()
    {
        if (m_turn + 1 >= m_data.answers.size())
            return false;
        ++m_turn;
        return true;
    }

    std::optional<VistraPointList> seriesDataSourcePointsForSeries(VistraSeries& series) override
    {
        const Answer& answer = m_data.answers[m_turn];
        if (!answer.points)
            return std::nullopt;
        const std::vector<std::pair<int64_t, double>>& points = *answer.points;
        std::shared_ptr<VistraSeries> owner = series.shared_from_this();
        VistraPointList list;
        const int64_t tag = series.tag();
        if (tag == -2)
            return list;
        if (tag >= 0) {
            // One point: the tag-th value.
            if (size_t(tag) < points.size())
                list.push_back(pointFor(owner, points[size_t(tag)].first, points[size_t(tag)].second, 0));
            return list;
        }
        m_ownIndices = answer.ownIndices;
        for (const auto& [index, value] : points) {
            if (std::shared_ptr<VistraPoint> made = pointFor(owner, index, value, 0))
                list.push_back(made);
            // The grids take a second row.
            if (m_type.kind == Kind::Surface || m_type.kind == Kind::Heatmap)
                list.push_back(pointFor(owner, index, value, 1));
        }
        return list;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(VistraSeries&) override { return "series"; }

private:
    size_t maxCount() const
    {
        size_t most = 0;
        for (const Answer& answer : m_data.answers)
            if (answer.points)
                most = std::max(most, answer.points->size());
        return most;
    }
    void add(vistra::Vistra& chart, const std::shared_ptr<VistraSeries>& series, int64_t tag)
    {
        series->setTag(tag);
        series->setDataSource(m_self.lock());
        chart.addSeries(series);
    }
    std::shared_ptr<VistraSeries> makeOne() const
    {
        switch (m_type.kind) {
        case Kind::Column:
            return vistra::VistraColumnSeries::create();
        case Kind::Bar:
            return vistra::VistraBarSeries::create();
        case Kind::Area:
            return vistra::VistraAreaSeries::create();
        case Kind::Line:
            return vistra::VistraLineSeries::create();
        case Kind::Step:
            return vistra::VistraStepSeries::create();
        case Kind::Ribbon:
            return vistra::VistraRibbonSeries::create();
        case Kind::Radar:
            return vistra::VistraRadarSeries::create();
        case Kind::Sequence:
            return vistra::VistraSequenceSeries::create();
        case Kind::OHLC:
            return vistra::VistraOHLCSeries::create();
        case Kind::Candlestick:
            return vistra::VistraCandlestickSeries::create();
        case Kind::Band:
            return vistra::VistraBandSeries::create();
        case Kind::Pie:
            return vistra::VistraPieSeries::create();
        case Kind::Surface:
            return vistra::VistraSurfaceSeries::create();
        case Kind::Heatmap:
            return vistra::VistraHeatmapSeries::create();
        case Kind::Bubble:
            return vistra::VistraBubbleSeries::create();
        case Kind::TouchArea:
            return vistra::VistraTouchAreaSeries::create();
        default:
            return nullptr;
        }
    }
    std::shared_ptr<VistraPoint> pointFor(const std::shared_ptr<VistraSeries>& owner, int64_t index, double value,
                                          int64_t row)
    {
        auto point = [&](std::shared_ptr<VistraPointState> state) { return VistraPoint::create(state, owner); };
        switch (m_type.kind) {
        case Kind::Column:
        case Kind::Area:
        case Kind::Line:
        case Kind::Step:
        case Kind::Ribbon:
        case Kind::Radar:
            return point(VistraPointState::alignedToXZ(index, value, 0));
        case Kind::Bar:
            return point(VistraPointState::alignedToYZ(value, index, 0));
        case Kind::Sequence:
            return point(VistraPointState::alignedToY(index, value, value + 2));
        case Kind::OHLC:
        case Kind::Candlestick:
            return point(VistraPointState::alignedToXZ(index, 0, value - 2, value, value + 1, value + 3));
        case Kind::Band:
            return point(VistraPointState::alignedToX(index, value - 1, value + 1));
        case Kind::Pie:
            return point(VistraPointState::withCircle(m_ownIndices ? index : 0, value));
        case Kind::Funnel:
            return point(VistraPointState::withXYZ(0, value, 0));
        case Kind::Surface:
            return point(VistraPointState::withXYZ(double(index), value, double(row)));
        case Kind::Heatmap:
            return point(VistraPointState::withXYValue(double(index), double(row), value));
        case Kind::Map: {
            if (!m_map || !m_map->shapes() || m_map->shapes()->empty())
                return nullptr;
            auto state = VistraPointState::withValue(value);
            auto shape = m_map->shapes()->begin();
            std::advance(shape, int64_t(uint64_t(index) % m_map->shapes()->size()));
            state->setMarker(shape->second);
            return point(state);
        }
        case Kind::Sankey:
        case Kind::Tree:
        case Kind::TreeMap:
            return point(VistraPointState::withValue(value));
        case Kind::Bubble:
            return point(VistraPointState::withXYZ(double(index), value, 0));
        case Kind::TouchArea:
            return vistra::VistraTouchArea::create(vistra::Rect2D{{double(index), 0}, {1, value}}, owner);
        }
        return nullptr;
    }

public:
    // The feeder as the series' data source (they hold it weakly).
    std::weak_ptr<Feeder> m_self;

private:
    TypeCase m_type;
    const DataCase& m_data;
    size_t m_turn = 0;
    bool m_ownIndices = false;
    std::shared_ptr<vistra::VistraMapTopobase> m_map;
};

// The number of pixels that differ from the top-left one (the chart's
// background, which no series reaches).
int64_t inkOf(const std::vector<uint8_t>& rgba)
{
    if (rgba.size() < 4)
        return 0;
    int64_t ink = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        int difference = 0;
        for (size_t c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(rgba[i + c]) - int(rgba[c])));
        if (difference > 24)
            ++ink;
    }
    return ink;
}

// What a cell came to: the pixels its series drew and what it logged.
struct Outcome {
    int64_t ink = 0;
    std::string log;
    std::vector<uint8_t> rgba;
};

// Draws one cell on a chart: `draw` shows the chart's current state and
// answers its frame read back.
Outcome runCell(vistra::Vistra& chart, TypeCase type, const DataCase& data,
                const std::function<std::vector<uint8_t>()>& draw)
{
    Outcome outcome;
    outcome.log = testsupport::captureDebugOutput([&] {
        auto feeder = std::make_shared<Feeder>(type, data);
        feeder->m_self = feeder;
        feeder->build(chart);
        chart.updateData();
        outcome.rgba = draw();
        while (feeder->next()) {
            chart.updateData();
            outcome.rgba = draw();
        }
        outcome.ink = inkOf(outcome.rgba);
        chart.removeAllSeries();
        chart.updateData();
    });
    return outcome;
}

std::string cellName(TypeCase type, const DataCase& data) { return std::string(type.name) + "-" + data.name; }

void saveShot(const std::string& name, const std::vector<uint8_t>& rgba)
{
    const char* directory = std::getenv("VISTRA_VIEW_TEST_SHOTS");
    if (!directory || rgba.size() != size_t(kW) * kH * 4)
        return;
    QImage image(rgba.data(), kW, kH, kW * 4, QImage::Format_RGBA8888);
    image.save(QString::fromUtf8(directory) + "/" + QString::fromStdString(name) + ".png");
}

// A cell that draws nothing of its series says why; one with nothing to
// draw may stay silent.
void expectDrawsOrLogs(TypeCase type, const DataCase& data, const Outcome& outcome)
{
    if (std::getenv("VISTRA_VIEW_TEST_TRACE"))
        std::printf("%s: ink %lld, log \"%s\"\n", cellName(type, data).c_str(), (long long)outcome.ink,
                    outcome.log.c_str());
    if (!data.drawable || outcome.ink > 0 || !outcome.log.empty())
        return;
    ADD_FAILURE() << cellName(type, data) << ": nothing drawn and nothing logged";
    saveShot(cellName(type, data), outcome.rgba);
}

std::string typeName(const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; }

// ------------------------------------------------------------ headless

class EveryTypeHeadless : public offscreenchart::OffscreenChartTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    EveryTypeHeadless() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        grafon = Grafon::grafon(manager);
        grafon->initGL();
        chart = vistra::ChartAccess::createWithGrafon(grafon);
    }
    void releaseChart() override
    {
        chart = nullptr;
        grafon = nullptr;
    }
    std::vector<uint8_t> draw()
    {
        grafon->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        grafon->layout();
        drawFrame();
        // The drawers' transition runs to its end.
        chart->stopTransition();
        grafon->layout();
        drawFrame();
        return readRGBA();
    }

    NSmartPtr<Grafon> grafon;
    std::shared_ptr<vistra::Vistra> chart;
};

TEST_P(EveryTypeHeadless, EveryDataCaseEndsAndDrawsOrLogs)
{
    for (const DataCase& data : everyDataCase()) {
        const Outcome outcome = runCell(*chart, GetParam(), data, [&] { return draw(); });
        expectDrawsOrLogs(GetParam(), data, outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, EveryTypeHeadless, ::testing::ValuesIn(everyType()), typeName);

// A pie or funnel value that is not a number, infinite or beyond a float
// is left out: the others are drawn as they are without it, pixel for
// pixel, several such values together (whose sum no double holds)
// included.
using SliceHeadless = EveryTypeHeadless;

TEST_P(SliceHeadless, AValueThatCannotBeDrawnIsLeftOutAndTheOthersDrawnAsWithoutIt)
{
    auto frameOf = [&](std::vector<double> list) {
        DataCase data{"values", {values(std::move(list))}, true};
        return runCell(*chart, GetParam(), data, [&] { return draw(); });
    };
    // The chart's drawers outlive their series: the first pie is their
    // first build and grows from nothing; the pies compared are later ones.
    frameOf({3, 7, 4});
    const Outcome clean = frameOf({3, 7, 4});
    ASSERT_GT(clean.ink, 100) << "the pie or funnel of 3, 7 and 4 is drawn";
    struct Case {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"nan", {3, kNaN, 7, 4}},           {"inf", {kInf, 3, 7, 4}},
        {"minus-inf", {3, 7, -kInf, 4}},    {"1e308", {3, 7, 4, 1e308}},
        {"minus-1e308", {3, -1e308, 7, 4}}, {"several", {1e308, 3, 1e308, 7, 4, -1e308, kInf}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = frameOf(c.values);
        EXPECT_TRUE(outcome.rgba == clean.rgba)
            << GetParam().name << " " << c.name << ": ink " << outcome.ink << " against " << clean.ink;
    }
}

// A slice on a ring beyond the pie's rings is left out, and the log says
// which ring.
using PieRingHeadless = EveryTypeHeadless;

TEST_F(PieRingHeadless, ASliceOnARingOutOfRangeIsLeftOutAndItsRingSaid)
{
    const DataCase data{"far-ring", {{std::vector<std::pair<int64_t, double>>{{0, 3}, {5000, 7}, {0, 4}}, true}}, true};
    const Outcome outcome = runCell(*chart, TypeCase{"Pie2D", Kind::Pie, false}, data, [&] { return draw(); });
    EXPECT_GT(outcome.ink, 100);
    EXPECT_NE(outcome.log.find("ring 5000"), std::string::npos) << outcome.log;
}

// A series of which nothing can be seen says why once in its life, not
// at every update of the same data nor at every frame.
using SaidOnceHeadless = EveryTypeHeadless;

TEST_F(SaidOnceHeadless, WhyASeriesShowsNothingIsLoggedOnceOverUpdatesAndFrames)
{
    struct Case {
        TypeCase type;
        std::vector<double> values;
        const char* said;
    } cases[] = {
        {{"Line2D", Kind::Line, false}, {5}, "a line series is drawn with nothing to be seen; it needs two points"},
        {{"Step3D", Kind::Step, true}, {5}, "a step series is drawn with nothing to be seen; it needs two points"},
        {{"Ribbon3D", Kind::Ribbon, true},
         {5},
         "a ribbon series is drawn with nothing to be seen; it needs two points"},
        {{"Area2D", Kind::Area, false}, {5}, "an area series is drawn with nothing to be seen; it needs two points"},
        {{"Area2D", Kind::Area, false},
         {-0.0, kDenormal},
         "an area series is drawn with nothing to be seen; it needs a "
         "value that is not 0"},
        {{"Column2D", Kind::Column, false}, {-0.0, kDenormal}, "a column series is drawn with nothing to be seen"},
        {{"Bar2D", Kind::Bar, false}, {kDenormal, -0.0}, "a bar series is drawn with nothing to be seen"},
        {{"Radar2D", Kind::Radar, false}, {4, 4}, "a radar series is drawn with nothing to be seen; it needs corners"},
        {{"Surface3D", Kind::Surface, true}, {5}, "a surface series is drawn with nothing to be seen; it needs points"},
        {{"TreeMap2D", Kind::TreeMap, false}, {-3}, "a tree map point of a weight that is not above 0 is left out"},
    };
    for (const Case& c : cases) {
        const Answer answer = values(c.values);
        const DataCase data{"again", {answer, answer, answer, answer}, true};
        const Outcome outcome = runCell(*chart, c.type, data, [&] { return draw(); });
        EXPECT_EQ(outcome.ink, 0) << c.type.name;
        EXPECT_EQ(testsupport::occurrences(outcome.log, "Vistrane Warning"), 1u) << c.type.name << ": " << outcome.log;
        EXPECT_NE(outcome.log.find(c.said), std::string::npos) << c.type.name << ": " << outcome.log;
    }
}

INSTANTIATE_TEST_SUITE_P(PieAndFunnel, SliceHeadless,
                         ::testing::Values(TypeCase{"Pie2D", Kind::Pie, false}, TypeCase{"Pie3D", Kind::Pie, true},
                                           TypeCase{"Funnel2D", Kind::Funnel, false},
                                           TypeCase{"Funnel3D", Kind::Funnel, true}),
                         typeName);

// ------------------------------------------------------------ shown

class EveryTypeShown : public metaltest::MetalTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application";
        metaltest::MetalTest::SetUpTestSuite();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        metaltest::MetalTest::TearDown();
    }
    static vistra::VistraMetalView* inner(vistra::VistraView& view)
    {
        return static_cast<vistra::VistraMetalView*>(view.chartView());
    }
    // Waits until the inner view drew two more frames, or one when it then
    // wants no more, and answers the view's picture in device pixels.
    static std::vector<uint8_t> draw(vistra::VistraView& view)
    {
        view.chart()->stopTransition();
        const uint64_t first = inner(view)->drawnFrameCount();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const uint64_t drawn = inner(view)->drawnFrameCount() - first;
                return drawn >= 2 || (drawn >= 1 && !inner(view)->wantsFrame());
            },
            10000));
        QImage shot = view.captureScreenshot().convertToFormat(QImage::Format_RGBA8888);
        shot = shot.scaled(kW, kH);
        std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
        for (int y = 0; y < kH && y < shot.height(); ++y)
            std::copy_n(shot.constScanLine(y), size_t(kW) * 4, rgba.data() + size_t(y) * kW * 4);
        return rgba;
    }
};

TEST_P(EveryTypeShown, EveryDataCaseEndsAndDrawsOrLogs)
{
    QWidget window;
    window.setGeometry(20, 20, kW + 20, kH + 20);
    auto* view = new vistra::VistraView(QRect(10, 10, kW, kH), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(*view)));
    std::shared_ptr<vistra::Vistra> chart = view->chart();
    for (const DataCase& data : everyDataCase()) {
        const Outcome outcome = runCell(*chart, GetParam(), data, [&] { return draw(*view); });
        expectDrawsOrLogs(GetParam(), data, outcome);
    }
    inner(*view)->setIsRenderingPaused(true);
    NGLMetal(inner(*view)->renderManager()->stateManager())->waitIdle();
}

INSTANTIATE_TEST_SUITE_P(EveryType, EveryTypeShown, ::testing::ValuesIn(everyType()), typeName);

} // namespace everytypetests
