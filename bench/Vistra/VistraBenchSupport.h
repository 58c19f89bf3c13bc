// What the public interface's benchmarks share: the heap in use and a data
// source that answers the point lists it holds.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <optional>
#include <string>

#include "VistraDataSource.h"

namespace vistrabench {

// Bytes the allocator has handed out and not had back.
inline size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Answers its series' points and extra points from the lists it holds,
// under the name "bench".
class PointListSource : public vistra::VistraSeriesDataSource {
public:
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "bench"; }
    std::optional<vistra::VistraPointList> seriesDataSourceExtraPointsForSeries(vistra::VistraSeries&) override
    {
        return extra;
    }
    vistra::VistraPointList points;
    vistra::VistraPointList extra;
};

} // namespace vistrabench
