// Long streams through the public chart: the memory a streamed chart holds
// stays flat batch after batch, for columns as for lines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLineSeries.h"
#include "VistraPointState.h"
#include "VistraTestSupport.h"

namespace streamingmemorytests {

using vistra::VistraPointState;

struct Streamed : vistra::VistraSeriesDataSource {
    explicit Streamed(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            states.push_back(VistraPointState::alignedToX(int64_t(i), 1.0));
            points.push_back(vistra::VistraPoint::create(states.back(), nullptr));
        }
    }
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return std::nullopt; }
    std::vector<std::shared_ptr<VistraPointState>> states;
    vistra::VistraPointList points;
};

// The bytes held more after `batches` further batches than after the first
// few: each batch writes new values, streams, moves the changes on and
// draws a frame.
size_t growthOver(const std::shared_ptr<vistra::VistraSeries>& series, int batches, bool streamingMode)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto source = std::make_shared<Streamed>(512);
    series->setDataSource(source);
    chart->addSeries(series);
    chart->setStreamingMode(streamingMode);
    chart->updateData();
    int batch = 0;
    auto stream = [&] {
        ++batch;
        {
            auto transaction = chart->transaction();
            for (size_t i = 0; i < source->states.size(); ++i)
                source->states[i]->setDoubleY(double((batch + int(i)) % 50));
            chart->streamData();
        }
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->renderFrame();
    };
    for (int i = 0; i < 10; ++i)
        stream();
    const size_t before = vistratest::allocatedBytes();
    for (int i = 0; i < batches; ++i)
        stream();
    const size_t after = vistratest::allocatedBytes();
    return after > before ? after - before : 0;
}

TEST(StreamingMemory, StreamingColumnsAndLinesHoldNoMoreMemoryBatchAfterBatch)
{
    constexpr int kBatches = 60;
    // 512 columns once kept about 170 KB a batch.
    for (bool streamingMode : {true, false}) {
        EXPECT_LT(growthOver(vistra::VistraColumnSeries::create(), kBatches, streamingMode),
                  size_t(kBatches) * 8 * 1024)
            << "columns, streaming mode " << streamingMode;
        EXPECT_LT(growthOver(vistra::VistraLineSeries::create(), kBatches, streamingMode), size_t(kBatches) * 8 * 1024)
            << "lines, streaming mode " << streamingMode;
    }
}

} // namespace streamingmemorytests

namespace streamingmemorytests {

class StreamingMemoryPixel : public vistrachartpixel::VistraChartPixelTest {
protected:
    StreamingMemoryPixel() : VistraChartPixelTest(320, 200, true) {}
    size_t growthOver(const std::shared_ptr<vistra::VistraSeries>& series, int batches)
    {
        auto source = std::make_shared<Streamed>(512);
        series->setDataSource(source);
        chart->addSeries(series);
        chart->setStreamingMode(true);
        chart->updateData();
        int batch = 0;
        auto stream = [&] {
            ++batch;
            for (size_t i = 0; i < source->states.size(); ++i)
                source->states[i]->setDoubleY(double((batch + int(i)) % 50));
            chart->streamData();
            NMainThreadDispatcher::shared().runUntilIdle();
            frame();
        };
        for (int i = 0; i < 10; ++i)
            stream();
        const size_t before = vistratest::allocatedBytes();
        for (int i = 0; i < batches; ++i)
            stream();
        const size_t after = vistratest::allocatedBytes();
        return after > before ? after - before : 0;
    }
};

// 512 streamed columns drawn through the Metal back end, on the processor's
// Vulkan renderer: each batch draws a frame. The columns' functions once
// chose on a uniform with a branch, which the renderer specialised again at
// every draw and kept, about 200 KB a batch.
TEST_F(StreamingMemoryPixel, StreamedColumnsDrawnOnTheProcessorHoldNoMoreMemory)
{
    EXPECT_LT(growthOver(vistra::VistraColumnSeries::create(), 60), size_t(60) * 8 * 1024);
}

} // namespace streamingmemorytests
