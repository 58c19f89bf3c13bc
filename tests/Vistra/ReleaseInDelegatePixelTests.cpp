// A drag of the range band and a click on a legend entry reach their
// delegates at once, inside the pointer event a view hands the core chart:
// a delegate that lets the chart go from the message (the chart the only
// holder of its core chart, as in a view that closes) leaves the event to
// end on a chart that still exists, which goes with it afterwards. Drawn offscreen
// like an application's chart, so that the band and the legend's entries
// lie where a pointer finds them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "GrafonRange.h"
#include "NGLEvent.h"
#include "VistraBrush.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraLegend.h"
#include "VistraRange.h"

namespace releaseindelegatepixeltests {

constexpr int32_t kW = 400;
constexpr int32_t kH = 300;

class RangeReleasing : public vistra::VistraDelegate {
public:
    explicit RangeReleasing(std::shared_ptr<vistra::Vistra>* held) : held(held) {}
    void chartDelegateChartRangeChanged(vistra::Vistra&) override
    {
        ++heard;
        if (held)
            held->reset();
    }
    std::shared_ptr<vistra::Vistra>* held;
    int heard = 0;
};

// Lets the chart go at a click on a legend entry, and records the series
// each click named.
class LegendReleasing : public vistra::VistraLegendDelegate {
public:
    explicit LegendReleasing(std::shared_ptr<vistra::Vistra>* held) : held(held) {}
    void legendDelegateSeriesClickedInLegend(const std::shared_ptr<vistra::VistraSeries>& series,
                                             vistra::VistraLegend& legend) override
    {
        clicked.push_back(series);
        if (held)
            held->reset();
        // The legend is whole while the delegate has it.
        EXPECT_GT(legend.frame().size.width, 0);
    }
    std::shared_ptr<vistra::Vistra>* held;
    std::vector<std::shared_ptr<vistra::VistraSeries>> clicked;
};

class ReleaseInDelegatePixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    ReleaseInDelegatePixels() : VistraChartPixelTest(kW, kH, true) {}

    // A chart of named columns, with a range band or without, laid out
    // and drawn.
    void build(bool withRange = true)
    {
        series = vistra::VistraColumnSeries::create();
        series->setDataSource(columns);
        chart->addSeries(series);
        if (withRange) {
            range = std::make_shared<vistra::VistraRange>(chart, grafon->range());
            range->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 1, 0.3)));
        }
        chart->updateData();
        frame();
        frame();
    }
    // A click (press and release) at a point, as a view hands it over.
    static void click(Grafon* core, NPoint at)
    {
        core->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, true));
        core->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
    }
    // The first point of a grid over the screen whose click makes `heard`
    // count.
    std::optional<NPoint> findClick(const std::function<int()>& heard)
    {
        for (double y = 4; y < kH; y += 8)
            for (double x = 4; x < kW; x += 8) {
                click(grafon, NPoint{x, y});
                if (heard() > 0)
                    return NPoint{x, y};
            }
        return std::nullopt;
    }

    std::shared_ptr<vistrachartpixel::NamedColumns> columns = std::make_shared<vistrachartpixel::NamedColumns>("Rain");
    std::shared_ptr<vistra::VistraColumnSeries> series;
    std::shared_ptr<vistra::VistraRange> range;
};

} // namespace releaseindelegatepixeltests

using releaseindelegatepixeltests::LegendReleasing;
using releaseindelegatepixeltests::RangeReleasing;
using releaseindelegatepixeltests::ReleaseInDelegatePixels;

TEST_F(ReleaseInDelegatePixels, ARangeDragMayReleaseTheChart)
{
    build();
    // Where a press reaches the message, found on a chart that stays.
    auto heard = std::make_shared<RangeReleasing>(nullptr);
    chart->setDelegate(heard);
    const std::optional<NPoint> onRange = findClick([&] { return heard->heard; });
    ASSERT_TRUE(onRange) << "no click reached the range band";

    // The same press again, now with a delegate that lets the chart go.
    auto releasing = std::make_shared<RangeReleasing>(&chart);
    chart->setDelegate(releasing);
    std::weak_ptr<vistra::Vistra> watched = chart;
    // The chart alone holds its core chart from here on.
    Grafon* raw = grafon.get();
    grafon = nullptr;
    raw->dispatchEvent(NGLMouseEvent::buttonEvent(*onRange, NGLMouseButtonLeft, true));
    EXPECT_EQ(releasing->heard, 1);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(chart);
}

// A press and release on a legend entry name the entry's series to the
// legend's delegate inside the release; a delegate that lets the chart go
// there leaves the release to end on a legend and a chart that still
// exist, which go with it afterwards.
TEST_F(ReleaseInDelegatePixels, ALegendEntryClickMayReleaseTheChart)
{
    // No range band: its displayer is hit at the legend's points too and
    // takes the presses before the legend.
    build(false);
    std::shared_ptr<vistra::VistraLegend> legend = chart->legend();
    ASSERT_TRUE(legend);
    // Where a click reaches the message, found on a chart that stays.
    auto heard = std::make_shared<LegendReleasing>(nullptr);
    legend->setDelegate(heard);
    const std::optional<NPoint> onEntry = findClick([&] { return int(heard->clicked.size()); });
    ASSERT_TRUE(onEntry) << "no click reached a legend entry";
    ASSERT_EQ(heard->clicked.size(), 1u);
    EXPECT_EQ(heard->clicked[0], series);

    // The same click again, now with a delegate that lets the chart go.
    auto releasing = std::make_shared<LegendReleasing>(&chart);
    legend->setDelegate(releasing);
    std::weak_ptr<vistra::Vistra> watched = chart;
    // The chart alone holds its core chart and its legend from here on.
    legend.reset();
    Grafon* raw = grafon.get();
    grafon = nullptr;
    click(raw, *onEntry);
    ASSERT_EQ(releasing->clicked.size(), 1u);
    EXPECT_EQ(releasing->clicked[0], series);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(chart);
}
