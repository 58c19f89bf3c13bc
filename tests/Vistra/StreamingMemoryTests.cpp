// Long streams through the public chart: the memory a streamed chart holds
// stays flat batch after batch, for columns as for lines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
size_t growthOver(const std::shared_ptr<vistra::VistraSeries>& series, int batches)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto source = std::make_shared<Streamed>(512);
    series->setDataSource(source);
    chart->addSeries(series);
    chart->setStreamingMode(true);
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
    EXPECT_LT(growthOver(vistra::VistraColumnSeries::create(), kBatches), size_t(kBatches) * 8 * 1024);
    EXPECT_LT(growthOver(vistra::VistraLineSeries::create(), kBatches), size_t(kBatches) * 8 * 1024);
}

} // namespace streamingmemorytests
