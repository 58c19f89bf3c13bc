// A drag of the range band reaches the delegate at once, inside the
// pointer event a view hands the core chart: a delegate
// that lets the chart go from the message (the chart the only holder of
// its core chart, as in a view that closes) leaves the event to end on a
// chart that still exists, which goes with it afterwards. Drawn offscreen
// like an application's chart, so that the band lies where a pointer
// finds it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "GrafonRange.h"
#include "NGLEvent.h"
#include "VistraBrush.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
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

class ReleaseInDelegatePixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    ReleaseInDelegatePixels() : VistraChartPixelTest(kW, kH, true) {}

    // A chart of named columns with a range band, laid out and drawn.
    void build()
    {
        series = vistra::VistraColumnSeries::create();
        series->setDataSource(columns);
        chart->addSeries(series);
        range = std::make_shared<vistra::VistraRange>(chart, grafon->range());
        range->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 1, 0.3)));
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
