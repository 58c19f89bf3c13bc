// A chart with one column series made, fed and refreshed through the
// installed interface alone.
#include <cstdio>
#include <memory>

#include "Vistra.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"

namespace {

// One object answers for both axes, and both count into the same number.
class Source : public vistra::VistraValueAxisDataSource, public vistra::VistraTimeAxisDataSource {
public:
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override
    {
        // The minimum and the timestamps are counted, the maximum is not; one question of each
        // makes the 2 that main expects.
        ++asked;
        return 0.0;
    }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 10.0; }
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        ++asked;
        return std::vector<std::string>{"one"};
    }
    int asked = 0;
};

// Three columns, made for the series that asks.
class Columns : public vistra::VistraSeriesDataSource {
public:
    // Passing the series to each point lets main check the link back. shared_from_this needs a
    // series already held by a shared_ptr, as the one from create() is.
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        ++pointsAsked;
        vistra::VistraPointList points;
        const double heights[] = {3, 1, 4};
        for (int64_t x = 0; x < 3; ++x)
            points.push_back(vistra::VistraPoint::create(vistra::VistraPointState::alignedToX(x, heights[x]),
                                                         series.shared_from_this()));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "columns"; }
    int pointsAsked = 0;
};

} // namespace

int main()
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    auto source = std::make_shared<Source>();
    chart->cartesianSystem()->yAxis()->setDataSource(source);
    chart->timeAxis()->setDataSource(source);
    chart->setMargin(vistra::VistraMarginMake(1, 2, 3, 4));
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
    auto columns = std::make_shared<Columns>();
    series->setDataSource(columns);
    chart->addSeries(series);
    chart->updateData();
    // The counts are exact, so a source asked again, or asked before the update as well, fails. Of
    // the four margins the last is the top. The message prints the count even when the margin or
    // version is the cause.
    if (source->asked != 2 || chart->margin().top != 4 || chart->versionInfo().empty()) {
        std::printf("consumer failed: asked %d\n", source->asked);
        return 1;
    }
    const auto& points = series->points();
    // The order matters: the list must exist and hold three points before back() may be called on
    // it.
    if (columns->pointsAsked != 1 || !points || points->size() != 3 || points->back()->series() != series
        || series->name() != "columns" || series->chart() != chart) {
        std::printf("consumer failed: points asked %d, %zu points kept\n", columns->pointsAsked,
                    points ? points->size() : size_t(0));
        return 1;
    }
    // The chart is let go while the series and both sources are still held, and success is printed
    // only once that has gone through.
    chart.reset();
    std::printf("consumer ok\n");
    return 0;
}
