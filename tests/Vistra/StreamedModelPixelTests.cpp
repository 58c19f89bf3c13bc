// A streamed 3D area and a streamed 3D column chart whose geometry is
// larger than one streamed model may hold, drawn the way an application
// draws them (the Metal back end, offscreen on the processor's Vulkan
// renderer, read back pixel by pixel): every fill model of each update
// stays within GrafonModel::kStreamedFloatLimit floats, so that the
// update's buffers come from the heap the last update gave back, and the
// picture of the geometry cut into those models is the picture of the
// same geometry cut into many more, before and after an update.
// Set VISTRA_PIXEL_TEST_SHOTS to a folder to keep each frame there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GrafonModel.h"
#include "GrafonSolidDrawer.h"
#include "NArray.h"
#include "NGLModel.h"
#include "VistraAreaSeries.h"
#include "VistraBrush.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"

namespace streamedmodelpixeltests {

constexpr int32_t kW = 480;
constexpr int32_t kH = 360;

// `count` points along x at z `z`, each coloured by its height.
class Rows : public vistra::VistraSeriesDataSource {
public:
    Rows(int64_t count, int64_t z, bool grid) : m_count(count), m_z(z), m_grid(grid) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        for (int64_t row = 0; row < (m_grid ? m_count : 1); ++row)
            for (int64_t x = 0; x < m_count; ++x) {
                const double y = 1 + std::sin(0.05 * double(x) + 0.3 * double(row)) * 0.8;
                const int64_t z = m_grid ? row : m_z;
                std::shared_ptr<vistra::VistraPointState> state = vistra::VistraPointState::withXYZ(x, y, z);
                state->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(float(y / 2), 0.2f, 0.6f)));
                points.push_back(vistra::VistraPoint::create(state, series.shared_from_this()));
            }
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "rows"; }

private:
    int64_t m_count, m_z;
    bool m_grid;
};

struct Case {
    const char* name;
    bool columns;
};

class StreamedModelPixels : public vistrachartpixel::VistraChartPixelTest, public ::testing::WithParamInterface<Case> {
protected:
    StreamedModelPixels() : VistraChartPixelTest(kW, kH, true) {}
    void TearDown() override
    {
        GrafonModel::setFloatLimit(0);
        VistraChartPixelTest::TearDown();
    }

    std::vector<uint8_t> picture(const std::string& name)
    {
        frame();
        frame();
        std::vector<uint8_t> rgba = readRGBA();
        save(rgba, (std::string(GetParam().name) + "-" + name).c_str());
        return rgba;
    }
    // The fill models the chart's drawer holds now.
    std::vector<uint32_t> modelFloatCounts() const
    {
        std::vector<uint32_t> counts;
        NMutableArray* drawers = grafon->drawers();
        for (uint64_t d = 0; drawers && d < drawers->count(); ++d) {
            GrafonSolidDrawer* drawer = NQueryClass<GrafonSolidDrawer>(drawers->objectAtIndexNR(d));
            NArray* models = drawer ? drawer->modelsNonatomic() : nullptr;
            for (uint64_t m = 0; models && m < models->count(); ++m)
                if (NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(m)))
                    counts.push_back(model->vertexFloatCount());
        }
        return counts;
    }
    // Moves every value a step, as a streamed update does.
    void stream(double phase)
    {
        vistra::Vistra::Transaction transaction = chart->transaction();
        for (const std::shared_ptr<vistra::VistraSeries>& series : chart->series())
            for (size_t i = 0; i < series->points()->size(); ++i) {
                std::shared_ptr<vistra::VistraPointState> state = series->points()->at(i)->currentState();
                state->setDoubleY(1 + std::sin(0.07 * double(i) + phase) * 0.8);
            }
        chart->streamData();
    }
};

TEST_P(StreamedModelPixels, EachModelStaysWithinTheStreamedLimitAndTheCutLeavesThePictureAlone)
{
    chart->setStreamingMode(true);
    chart->setDrawIn3D(true);
    // Area: 3 series of 1500 points, 320 floats a point (about 1.4 million
    // floats). Columns: 75 x 75 lite bodies of 286 floats (1.6 million).
    std::vector<std::shared_ptr<vistra::VistraSeriesDataSource>> sources;
    if (GetParam().columns) {
        sources.push_back(std::make_shared<Rows>(75, 0, true));
        std::shared_ptr<vistra::VistraColumnSeries> columns = vistra::VistraColumnSeries::create();
        columns->setDataSource(sources.back());
        chart->addSeries(columns);
    } else {
        for (int64_t z = 0; z < 3; ++z) {
            sources.push_back(std::make_shared<Rows>(1500, z, false));
            std::shared_ptr<vistra::VistraAreaSeries> area = vistra::VistraAreaSeries::create();
            area->setDataSource(sources.back());
            chart->addSeries(area);
        }
    }
    chart->updateData();
    const std::vector<uint8_t> first = picture("first");
    // Another update, and the buffers of its models.
    stream(0.5);
    const std::vector<uint8_t> streamed = picture("streamed");
    const std::vector<uint32_t> counts = modelFloatCounts();
    uint64_t total = 0;
    for (uint32_t count : counts) {
        EXPECT_LE(count, GrafonModel::kStreamedFloatLimit);
        total += count;
    }
    EXPECT_GT(total, 2 * GrafonModel::kStreamedFloatLimit);
    EXPECT_NE(first, streamed);

    // The same update's geometry cut into models of a tenth of the size.
    GrafonModel::setFloatLimit(GrafonModel::kStreamedFloatLimit / 10);
    stream(0.5);
    const std::vector<uint8_t> finer = picture("finer");
    EXPECT_GT(modelFloatCounts().size(), 5 * counts.size());
    int64_t differing = 0;
    for (size_t i = 0; i + 3 < streamed.size(); i += 4)
        differing += streamed[i] != finer[i] || streamed[i + 1] != finer[i + 1] || streamed[i + 2] != finer[i + 2];
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Series, StreamedModelPixels, ::testing::Values(Case{"area", false}, Case{"columns", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace streamedmodelpixeltests
