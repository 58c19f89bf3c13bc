// A series the program keeps after its chart is gone: its points answer
// without reaching what that chart freed, and in its next chart it draws
// like a series that never had one. The next chart draws through the Metal
// back end, offscreen on the processor's Vulkan renderer, read back pixel
// by pixel.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GrafonDrawer.h"
#include "GrafonSeries.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraPoint.h"
#include "VistraTestSupport.h"
#include "internal/VistraAccess.h"

namespace seriesafteritschartpixeltests {

constexpr int32_t kW = 320;
constexpr int32_t kH = 240;

class SeriesAfterItsChart : public vistrachartpixel::VistraChartPixelTest {
protected:
    SeriesAfterItsChart() : VistraChartPixelTest(kW, kH, true) {}
    // The pixels of two frames' second that are plainly red (the columns'
    // brush; nothing else of the chart is).
    int redPixels()
    {
        frame();
        frame();
        std::vector<uint8_t> rgba = readRGBA();
        int red = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            red += rgba[i] >= 120 && rgba[i + 1] < 60 && rgba[i + 2] < 60;
        return red;
    }
    // Red columns from a data source.
    std::shared_ptr<vistra::VistraColumnSeries> redColumns()
    {
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
        return series;
    }
    static GrafonDrawer* drawerOf(vistra::VistraSeries& series)
    {
        return vistra::SeriesAccess::series3D(series)->drawer();
    }

    std::shared_ptr<vistrachartpixel::NamedColumns> source =
        std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
};

} // namespace seriesafteritschartpixeltests

using seriesafteritschartpixeltests::kH;
using seriesafteritschartpixeltests::kW;
using seriesafteritschartpixeltests::SeriesAfterItsChart;

// The program keeps a column series and one of its points and lets the
// chart go, core chart and render manager with it (as closing a view
// does). The series has no drawer then, so the point's highlight does
// nothing, and the series draws its columns in the next chart.
TEST_F(SeriesAfterItsChart, KeepsNoDrawerOfAChartThatIsGoneAndDrawsInItsNextChart)
{
    std::shared_ptr<vistra::VistraColumnSeries> series = redColumns();
    std::shared_ptr<vistra::VistraPoint> point;
    {
        vistratest::RecordingChart ground;
        std::shared_ptr<vistra::Vistra> first = vistra::ChartAccess::createWithGrafon(ground.grafon);
        first->addSeries(series);
        first->updateData();
        ground.grafon->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        first->relayout();
        ASSERT_TRUE(series->points() && !series->points()->empty());
        point = series->points()->front();
        ASSERT_NE(drawerOf(*series), nullptr);
        point->highlight(3, 0.25f, 0);
        first.reset();
    }
    EXPECT_EQ(drawerOf(*series), nullptr) << "the drawer went with its chart";
    point->highlight(3, 0.25f, 0);
    point->setHighlightColor(vistra::Color::rgb(0, 1, 0));

    EXPECT_EQ(redPixels(), 0) << "the next chart before the series joins it";
    chart->addSeries(series);
    chart->updateData();
    ASSERT_NE(drawerOf(*series), nullptr);
    EXPECT_EQ(drawerOf(*series)->chart(), grafon.get());
    const int kept = redPixels();

    // A series new to the chart draws as much: the kept one lost nothing.
    chart->removeSeries(series);
    std::shared_ptr<vistra::VistraColumnSeries> fresh = redColumns();
    chart->addSeries(fresh);
    chart->updateData();
    const int made = redPixels();
    EXPECT_GT(made, 1000);
    EXPECT_EQ(kept, made);
}
