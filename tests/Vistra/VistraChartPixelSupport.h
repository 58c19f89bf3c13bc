// A fixture for tests that make a chart through the public interface and
// draw it the way an application does: the offscreen chart fixture's
// render manager, a chart object on it (with the blending the chart view
// sets, when the test asks for it) and the public chart over that. A frame
// lays the chart out over the whole target and draws one frame of the
// render manager. Set VISTRA_PIXEL_TEST_SHOTS to a folder to keep the
// frames a test saves there (width and height on a first line, then RGBA
// rows from the top).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Grafon.h"
#include "OffscreenChartSupport.h"
#include "Vistra.h"
#include "VistraDataSource.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "internal/VistraAccess.h"

namespace vistrachartpixel {

// Four columns of heights 3, 7, 4 and 9 at x 0..3, under a name for the
// legend.
class NamedColumns : public vistra::VistraSeriesDataSource {
public:
    explicit NamedColumns(std::string name) : m_name(std::move(name)) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        const double heights[] = {3, 7, 4, 9};
        for (int64_t x = 0; x < 4; ++x)
            points.push_back(vistra::VistraPoint::create(vistra::VistraPointState::alignedToX(x, heights[x]),
                                                         series.shared_from_this()));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return m_name; }

private:
    std::string m_name;
};

class VistraChartPixelTest : public offscreenchart::OffscreenChartTest {
protected:
    VistraChartPixelTest(int32_t width, int32_t height, bool viewBlending)
        : OffscreenChartTest(width, height), m_viewBlending(viewBlending)
    {
    }
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        grafon = Grafon::grafon(manager);
        if (m_viewBlending)
            grafon->initGL();
        chart = vistra::ChartAccess::createWithGrafon(grafon);
    }
    void releaseChart() override
    {
        chart = nullptr;
        grafon = nullptr;
    }
    // One layout over the whole target and one frame of the render manager.
    void frame()
    {
        grafon->setFrame(NRect{{0, 0}, {double(targetWidth()), double(targetHeight())}});
        grafon->layout();
        drawFrame();
    }
    // Keeps the frame (row 0 at the top) as <name>.rgba in the folder
    // VISTRA_PIXEL_TEST_SHOTS names, if it is set.
    void save(const std::vector<uint8_t>& rgba, const char* name) const
    {
        const char* directory = std::getenv("VISTRA_PIXEL_TEST_SHOTS");
        if (!directory)
            return;
        std::string path = std::string(directory) + "/" + name + ".rgba";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        std::fprintf(file, "%d %d\n", targetWidth(), targetHeight());
        std::fwrite(rgba.data(), 1, rgba.size(), file);
        std::fclose(file);
    }

    NSmartPtr<Grafon> grafon;
    std::shared_ptr<vistra::Vistra> chart;

private:
    bool m_viewBlending;
};

} // namespace vistrachartpixel
