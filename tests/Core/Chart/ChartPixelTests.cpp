// Charts drawn the way an application draws them: series through the
// chart's data road, the chart's layout over its own frame, and one frame
// of the render manager through the chart's trees (viewport, zoomers,
// drawers) on the Metal back end, offscreen on the processor's Vulkan
// renderer. The pixels read back must show each series' colour where the
// layout leaves room for it: columns on their axes, and content that no
// shown system frames clear of the caption and the chart's edges. Tree
// labels keep their size whenever the plot comes to its width.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonHierarchySeries.h"
#include "GrafonPieSeries.h"
#include "GrafonTooltip.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NString.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace chartpixeltests {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;

// values[series][category]
const double kValues[3][3] = {{3, 6, 9}, {5, 8, 4}, {7, 2, 6}};

struct SeriesColour {
    uint8_t r, g, b;
};
// Pure primaries: lighting in 3D darkens a face, so a pixel counts as a
// series' when its own channel leads the other two clearly.
const SeriesColour kColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

class ChartPixels : public offscreenchart::OffscreenChartTest {
protected:
    ChartPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override { chart = nullptr; }
    // Three column series of three points each, through the data road.
    void addThreeColumnSeries()
    {
        for (int s = 0; s < 3; ++s) {
            NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
            NSmartPtr<NColor> colour = NColor::colorWithRGBA(kColours[s].r, kColours[s].g, kColours[s].b, 255);
            series->setBrush(NWSolidColorBrush::solidColorBrush(colour));
            for (int i = 0; i < 3; ++i)
                series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), kValues[s][i])));
            chart->addSeries(series);
        }
        chart->updateData();
    }
    // One frame of the render manager, read back with row 0 at the top.
    std::vector<uint8_t> renderChart()
    {
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->layout();
        drawFrame();
        return readRGBA();
    }
    // Pixels whose channel `c` leads the other two by more than 60, and the
    // mean column of those pixels.
    static int64_t countLeading(const std::vector<uint8_t>& rgba, int c, double* meanX)
    {
        int64_t count = 0;
        double sumX = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                const int own = p[c], a = p[(c + 1) % 3], b = p[(c + 2) % 3];
                if (own > a + 60 && own > b + 60)
                    ++count, sumX += x;
            }
        if (meanX)
            *meanX = count ? sumX / double(count) : -1;
        return count;
    }

    // Where a series' colour lies inside a band of pixel columns: its
    // left and right columns and its top and bottom rows (row 0 at the
    // top); left is -1 when the colour is absent.
    struct Extent {
        int32_t left = -1, right = -1, top = -1, bottom = -1;
    };
    static Extent extentIn(const std::vector<uint8_t>& rgba, int c, int32_t from, int32_t to)
    {
        Extent e;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = from; x < to; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                const int own = p[c], a = p[(c + 1) % 3], b = p[(c + 2) % 3];
                if (!(own > a + 60 && own > b + 60))
                    continue;
                if (e.left < 0) {
                    e = Extent{x, x, y, y};
                    continue;
                }
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
        return e;
    }

    NSmartPtr<Grafon> chart;
};

// Each series draws a visible share of the frame in its colour; the three
// series of a category stand side by side, red left of green left of blue,
// so their colours' mean columns keep that order across the plot.
TEST_F(ChartPixels, ColumnsOfEverySeriesShowThroughTheChartsTreesIn2DAnd3D)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        if (in3D) {
            // The mode takes effect at the next layout; the drawers build
            // their 3D bodies only in an update made in 3D.
            chart->setDrawIn3D(true);
            chart->updateData();
        } else {
            addThreeColumnSeries();
        }
        std::vector<uint8_t> rgba = renderChart();
        double meanX[3] = {};
        for (int c = 0; c < 3; ++c) {
            const int64_t count = countLeading(rgba, c, &meanX[c]);
            EXPECT_GT(count, int64_t(kW) * kH / 200) << "series " << c << " colour";
            EXPECT_GT(meanX[c], kW * 0.1) << c;
            EXPECT_LT(meanX[c], kW * 0.9) << c;
        }
    }
}

// In 2D the categories split the plot in three equal bands; in each band
// the three series' columns stand side by side in series order on one
// baseline, and their heights keep the ratios of their values.
TEST_F(ChartPixels, ColumnsIn2DStandSideBySideOnOneBaselineWithHeightsInTheRatiosOfTheirValues)
{
    addThreeColumnSeries();
    std::vector<uint8_t> rgba = renderChart();
    // Pixels per unit of value, from the tallest column.
    const Extent tallest = extentIn(rgba, 0, 2 * kW / 3, kW);
    ASSERT_GE(tallest.left, 0);
    const double perUnit = double(tallest.bottom - tallest.top + 1) / kValues[0][2];
    EXPECT_GT(perUnit * 9, kH / 2) << "the tallest column takes most of the height";
    for (int category = 0; category < 3; ++category) {
        SCOPED_TRACE(category);
        const int32_t from = category * kW / 3, to = (category + 1) * kW / 3;
        Extent previous;
        for (int s = 0; s < 3; ++s) {
            const Extent e = extentIn(rgba, s, from, to);
            ASSERT_GE(e.left, 0) << "series " << s;
            EXPECT_EQ(e.bottom, tallest.bottom) << "series " << s << " on the baseline";
            EXPECT_NEAR(e.bottom - e.top + 1, kValues[s][category] * perUnit, 2.0) << "series " << s;
            EXPECT_GT(e.right - e.left + 1, kW / 60) << "series " << s << " width";
            if (s > 0) {
                EXPECT_NEAR(e.left, previous.right + 1, 1) << "series " << s << " follows series " << s - 1;
            }
            previous = e;
        }
    }
}

// A value-axis data source that answers a name and leaves every other
// question to the chart.
class NamingAxisSource : public GrafonValueAxisDataSource {
public:
    explicit NamingAxisSource(const char* name) : m_name(name) {}
    NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis*) override
    {
        return m_name ? NString::stringWithUTF8String(m_name) : nullptr;
    }
    NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis*, double) override { return nullptr; }
    NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis*, NDate*, double) override
    {
        return nullptr;
    }

private:
    const char* m_name;
};

// Dark (text) pixels inside a rectangle of the picture, row 0 at the top.
int64_t countDarkPixels(const std::vector<uint8_t>& rgba, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    int64_t count = 0;
    for (int32_t y = std::max(0, top); y < std::min(kH, bottom); ++y)
        for (int32_t x = std::max(0, left); x < std::min(kW, right); ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
            if (p[0] < 110 && p[1] < 110 && p[2] < 110)
                ++count;
        }
    return count;
}

// The name a value axis' data source gives becomes the axis' caption at
// the data update: in 2D it is drawn beyond the labels, under the X axis
// and left of the Y axis, where nothing is drawn for an axis without one.
TEST_F(ChartPixels, AnAxisNamedByItsDataSourceShowsItsCaptionBeyondItsLabels)
{
    GrafonCartesianSystem* system = chart->cartesianSystem();
    NamingAxisSource unnamed(nullptr), xName("X-Axis"), yName("Y-Axis");
    // The axes hold their sources without a reference: they leave them
    // before the sources go, however the test ends.
    struct Detach {
        GrafonCartesianSystem* system;
        ~Detach()
        {
            system->xAxis()->m_dataSource = nullptr;
            system->yAxis()->m_dataSource = nullptr;
        }
    } detach{system};
    system->xAxis()->m_dataSource = &unnamed;
    system->yAxis()->m_dataSource = &unnamed;
    addThreeColumnSeries();
    const std::vector<uint8_t> plain = renderChart();
    EXPECT_EQ(system->xAxis()->m_caption->text(), nullptr);

    system->xAxis()->m_dataSource = &xName;
    system->yAxis()->m_dataSource = &yName;
    chart->updateData();
    const std::vector<uint8_t> named = renderChart();
    ASSERT_TRUE(system->xAxis()->m_caption->text());
    EXPECT_STREQ(system->xAxis()->m_caption->text()->UTF8String(), "X-Axis");

    // The X caption's frame (in points over the chart's frame, y up)
    // holds its text, drawn where the unnamed chart drew something else.
    const NRect frame = system->xAxis()->m_caption->frame();
    const int32_t left = int32_t(frame.origin.x), right = int32_t(frame.origin.x + frame.size.width);
    const int32_t top = kH - int32_t(frame.origin.y + frame.size.height), bottom = kH - int32_t(frame.origin.y);
    ASSERT_GT(right - left, 10);
    ASSERT_GT(bottom - top, 10);
    EXPECT_GT(countDarkPixels(named, left, top, right, bottom), 40);
    int64_t changed = 0;
    for (int32_t y = std::max(0, top); y < std::min(kH, bottom); ++y)
        for (int32_t x = std::max(0, left); x < std::min(kW, right); ++x) {
            const size_t at = (size_t(y) * kW + size_t(x)) * 4;
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(named[at + c]) - int(plain[at + c])) > 60) {
                    ++changed;
                    break;
                }
        }
    EXPECT_GT(changed, 40) << "the X caption's frame shows what the unnamed chart showed";
    // The Y caption, turned upright beside the middle of the axis, stands
    // left of everything the unnamed chart drew there (the labels at the
    // axis' ends may reach further left than the middle ones).
    const int32_t middleTop = kH / 3, middleBottom = kH * 2 / 3;
    int32_t plainLeft = kW;
    for (int32_t x = 0; x < kW && plainLeft == kW; ++x)
        if (countDarkPixels(plain, x, middleTop, x + 1, middleBottom) > 0)
            plainLeft = x;
    EXPECT_GT(countDarkPixels(named, 0, middleTop, plainLeft, middleBottom), 40)
        << "no Y caption left of " << plainLeft;

    // Without a name again, the caption goes.
    system->xAxis()->m_dataSource = &unnamed;
    system->yAxis()->m_dataSource = &unnamed;
    chart->updateData();
    const std::vector<uint8_t> again = renderChart();
    EXPECT_EQ(system->xAxis()->m_caption->text(), nullptr);
    EXPECT_EQ(again, plain);
}

// Content that no shown system frames, and how a chart gets it.
struct FramelessCase {
    const char* name;
    void (*build)(Grafon*);
};

NSmartPtr<NWSolidColorBrush> pureRed()
{
    return NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255));
}

const FramelessCase kFramelessCases[] = {
    {"FunnelOverAHiddenSystem",
     [](Grafon* grafon) {
         grafon->cartesianSystem()->setVisible(false);
         for (double value : {3.0, 2.0, 1.0}) {
             NSmartPtr<GrafonFunnelSeries> series = GrafonFunnelSeries::funnelSeries();
             series->setBrush(pureRed());
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(0, value)));
             grafon->addSeries(series);
         }
     }},
    {"TreeMap",
     [](Grafon* grafon) {
         NSmartPtr<GrafonTreeMapSeries> series = GrafonTreeMapSeries::treeMapSeries();
         series->setBrush(pureRed());
         for (double value : {3.0, 2.0, 1.0})
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
         grafon->addSeries(series);
     }},
};

class FramelessChartPixels : public ChartPixels, public ::testing::WithParamInterface<FramelessCase> {};

// A funnel over the hidden cartesian system, and a tree map, fill the
// whole plot they are given: without a shown system around them the plot
// still keeps the system's margin (10 points), so the content stands
// clear of the caption above it and of the chart's other edges.
TEST_P(FramelessChartPixels, ContentKeepsClearOfTheCaptionAndTheEdges)
{
    chart->timeAxis()->setVisible(false);
    chart->caption()->setText(NString::stringWithUTF8String("Caption"));
    GetParam().build(chart);
    chart->updateData();
    const std::vector<uint8_t> rgba = renderChart();
    const NRect caption = chart->caption()->frame();
    ASSERT_GT(caption.size.height, 5);
    // The caption's lowest row, counted from the top.
    const int32_t captionBottom = kH - int32_t(caption.origin.y);
    const Extent content = extentIn(rgba, 0, 0, kW);
    ASSERT_GE(content.left, 0) << "nothing drawn";
    EXPECT_GE(content.top, captionBottom + 8) << "runs into the caption ending at row " << captionBottom;
    EXPECT_GE(content.left, 8);
    EXPECT_LE(content.right, kW - 9);
    EXPECT_LE(content.bottom, kH - 9);
}

INSTANTIATE_TEST_SUITE_P(Frameless, FramelessChartPixels, ::testing::ValuesIn(kFramelessCases),
                         [](const ::testing::TestParamInfo<FramelessCase>& info) { return info.param.name; });

// A tree whose boxes must grow to their labels, and the width the chart's
// frame had when the tree was built: 0 for no frame yet, as in an
// application that builds its chart before its window has a size, or a
// window twice as wide that then narrows to the chart's picture.
struct TreePlotCase {
    const char* name;
    double widthAtBuild;
};

const TreePlotCase kTreePlotCases[] = {
    {"BuiltBeforeTheChartHasAFrame", 0},
    {"BuiltInAWiderChartThatNarrows", 2 * kW},
};

class TreeLabelChartPixels : public ChartPixels, public ::testing::WithParamInterface<TreePlotCase> {
protected:
    void releaseChart() override
    {
        for (GrafonTreeSeries* series : treeSeries)
            series->subSeries()->removeAllObjects();
        treeSeries.clear();
        labels.clear();
        ChartPixels::releaseChart();
    }
    // A tree series with a label and a leaf per value.
    NSmartPtr<GrafonTreeSeries> addTreeSeries(const char* text, std::initializer_list<double> values)
    {
        NSmartPtr<GrafonTreeSeries> series = GrafonTreeSeries::treeSeries();
        series->setBrush(pureRed());
        for (double value : values)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
        NSmartPtr<GrafonTooltip> label = NNew<GrafonTooltip>();
        label->setRenderManager(manager);
        label->setText(NString::stringWithUTF8String(text));
        series->setLabel(label);
        chart->addSeries(series);
        treeSeries.push_back(series);
        labels.push_back(label);
        return series;
    }
    std::vector<NSmartPtr<GrafonTreeSeries>> treeSeries;
    std::vector<NSmartPtr<GrafonTooltip>> labels;
};

// A label wider than its box's unit but narrower than its cell is drawn at
// its full size in the plot the tree is shown in, whatever width the plot
// had when the tree was built: the tree lays its boxes out again for the
// plot, without a new data update.
TEST_P(TreeLabelChartPixels, LabelsKeepTheirSizeInThePlotTheyAreShownIn)
{
    const TreePlotCase c = GetParam();
    chart->timeAxis()->setVisible(false);
    chart->caption()->setVisible(false);
    if (c.widthAtBuild > 0) {
        chart->setFrame(NRect{{0, 0}, {c.widthAtBuild, double(kH)}});
        chart->layout();
    }
    NSmartPtr<GrafonTreeSeries> top = addTreeSeries("Total Revenue", {});
    // Eight leaves: a unit of an eighth of the plot, and a cell of half of
    // it for each series below the top.
    NSmartPtr<GrafonTreeSeries> left = addTreeSeries("Operating Expenses", {1, 1, 1, 1});
    NSmartPtr<GrafonTreeSeries> right = addTreeSeries("Cost of Sales", {1, 1, 1, 1});
    top->subSeries()->addObject(left);
    top->subSeries()->addObject(right);
    chart->updateData();

    const std::vector<uint8_t> rgba = renderChart();
    // The plot keeps the system's margin of 10 on each side.
    const double plotWidth = chart->plotRect().size.width;
    ASSERT_EQ(plotWidth, kW - 20);
    for (GrafonTooltip* label : labels) {
        SCOPED_TRACE(label->text()->UTF8String());
        const double width = label->contentSize().width;
        // Wider than a box of one unit, narrower than its cell.
        ASSERT_GT(width, plotWidth / 8 - 10);
        ASSERT_LT(width, (label == labels[0].get() ? plotWidth : plotWidth / 2) - 10);
        EXPECT_EQ(label->scaleFactorNonatomic(), 1.0f);
    }
    // The boxes are drawn inside the chart, clear of its edges.
    const Extent boxes = extentIn(rgba, 0, 0, kW);
    ASSERT_GE(boxes.left, 0) << "nothing drawn";
    EXPECT_GE(boxes.left, 8);
    EXPECT_LE(boxes.right, kW - 9);
}

INSTANTIATE_TEST_SUITE_P(TreePlot, TreeLabelChartPixels, ::testing::ValuesIn(kTreePlotCases),
                         [](const ::testing::TestParamInfo<TreePlotCase>& info) { return info.param.name; });

} // namespace chartpixeltests
