// Calls a newcomer makes that used to do nothing without a word: a chart
// drawn the way an application draws it says once what happened and what
// to do instead, and a caption of any length leaves the plot in view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NWCaption.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraLabel.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraValueAxis.h"
#include "internal/VistraAccess.h"

namespace quietcalltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

class QuietCalls : public vistrachartpixel::VistraChartPixelTest {
protected:
    QuietCalls() : VistraChartPixelTest(kW, kH, true) {}

    std::shared_ptr<vistra::VistraColumnSeries>
    addColumns(const std::shared_ptr<vistra::VistraSeriesDataSource>& source)
    {
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        chart->addSeries(series);
        return series;
    }
};

// Columns whose states fill with a texture brush without a background
// colour.
class TexturedColumns : public vistra::VistraSeriesDataSource {
public:
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::Image image;
        image.width = image.height = 2;
        image.pixels.assign(16, 200);
        vistra::VistraPointList points;
        for (int64_t x = 0; x < 3; ++x) {
            std::shared_ptr<vistra::VistraPointState> state = vistra::VistraPointState::alignedToX(x, double(x + 1));
            state->setBrush(vistra::VistraTextureBrush::create(image));
            points.push_back(vistra::VistraPoint::create(state, series.shared_from_this()));
        }
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "Tiles"; }
};

// The axis caption's text comes from the axis data source's name answer at
// every update: a text set on the caption is replaced, and that is said
// once for the axis, with the answer to give instead.
TEST_F(QuietCalls, ATextSetOnAnAxisCaptionThatTheUpdateReplacesIsLoggedOnce)
{
    auto columns = std::make_shared<vistrachartpixel::NamedColumns>("Sales");
    addColumns(columns);
    chart->cartesianSystem()->yAxis()->caption()->setText("Sales");
    const std::string first = testsupport::captureDebugOutput([&] {
        chart->updateData();
        frame();
    });
    const std::string again = testsupport::captureDebugOutput([&] {
        chart->updateData();
        frame();
    });
    const std::string hint = "answer valueAxisDataSourceNameForAxis";
    EXPECT_EQ(testsupport::occurrences(first, hint), 1u) << first;
    EXPECT_EQ(testsupport::occurrences(again, hint), 0u) << again;
    // The Part's rule stands: the update left the caption without text.
    NWLabel* caption3D = vistra::ValueAxisAccess::axis3D(*chart->cartesianSystem()->yAxis())->m_caption;
    ASSERT_NE(caption3D, nullptr);
    EXPECT_FALSE(caption3D->text() && caption3D->text()->length() > 0);
}

// A data source made for the setDataSource call alone is gone when the call
// returns (a series holds it weakly): the series stays empty, and the chart
// says so once. A series never given a data source is not reported.
TEST_F(QuietCalls, ASeriesWhoseDataSourceIsGoneIsLoggedOnce)
{
    addColumns(nullptr);
    const std::string none = testsupport::captureDebugOutput([&] { chart->updateData(); });
    const std::string hint = "keep a shared_ptr to the data source";
    EXPECT_EQ(testsupport::occurrences(none, hint), 0u) << none;

    std::shared_ptr<vistra::VistraColumnSeries> series =
        addColumns(std::make_shared<vistrachartpixel::NamedColumns>("Gone"));
    const std::string first = testsupport::captureDebugOutput([&] { chart->updateData(); });
    const std::string again = testsupport::captureDebugOutput([&] { chart->updateData(); });
    EXPECT_EQ(testsupport::occurrences(first, hint), 1u) << first;
    EXPECT_EQ(testsupport::occurrences(again, hint), 0u) << again;
    EXPECT_FALSE(series->points() && !series->points()->empty());
}

// A texture brush on columns draws them in its background colour, and
// without one they vanish: said once for the chart's columns, with what to
// give instead.
TEST_F(QuietCalls, ATextureBrushOnColumnsIsLoggedOnceWithWhatToGiveInstead)
{
    auto columns = std::make_shared<TexturedColumns>();
    addColumns(columns);
    const std::string first = testsupport::captureDebugOutput([&] {
        chart->updateData();
        frame();
    });
    const std::string again = testsupport::captureDebugOutput([&] {
        chart->updateData();
        frame();
    });
    const std::string hint = "give these series a solid colour or a gradient brush";
    EXPECT_EQ(testsupport::occurrences(first, hint), 1u) << first;
    EXPECT_EQ(testsupport::occurrences(again, hint), 0u) << again;
}

// A caption of a megabyte takes at most half of the chart's height: it
// stays inside the chart, and the plot keeps the rest.
TEST_F(QuietCalls, AHugeCaptionLeavesThePlotInView)
{
    auto columns = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    addColumns(columns);
    chart->updateData();
    std::string text;
    while (text.size() < (1u << 20))
        text += "Quarterly harvest by field ";
    chart->caption()->setText(text);
    frame();
    frame();
    save(readRGBA(), "huge-caption");

    NWCaption* caption3D = vistra::CaptionAccess::caption3D(*chart->caption());
    ASSERT_NE(caption3D, nullptr);
    const NRect placed = caption3D->frame();
    EXPECT_GT(placed.size.height, 0);
    EXPECT_LE(placed.size.height, kH / 2.0);
    EXPECT_GE(placed.origin.y, 0);
    EXPECT_LE(placed.origin.y + placed.size.height, double(kH));

    const NRect plot = grafon->plotRect();
    EXPECT_GT(plot.size.height, kH / 4.0) << "the plot has no room";
    EXPECT_LE(plot.origin.y + plot.size.height, placed.origin.y) << "the caption lies over the plot";
}

} // namespace quietcalltests
