// A streamed line and area drawn antialiased, the way an application draws
// a chart (the Metal back end, offscreen on the processor's Vulkan
// renderer, read back pixel by pixel), against the same chart drawn
// without antialiasing: the antialiased series covers every pixel at the
// heart of the plain one, and far from the series the two pictures are the
// same, before and after an update moves the series' peak across the plot.
// Set VISTRA_PIXEL_TEST_SHOTS to a folder to keep each frame there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraAreaSeries.h"
#include "VistraBrush.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraLineSeries.h"
#include "VistraValueAxis.h"

namespace streamedlinepixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr int kPoints = 40;

// kPoints points at x 0, 1, ... all at 1 but one peak (of 9 unless told).
class Spectrum : public vistra::VistraSeriesDataSource {
public:
    explicit Spectrum(double peak = 9) : m_peak(peak) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        for (int x = 0; x < kPoints; ++x)
            points.push_back(vistra::VistraPoint::create(vistra::VistraPointState::withXYZ(x, x == 8 ? m_peak : 1, 0),
                                                         series.shared_from_this()));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "spectrum"; }

private:
    double m_peak;
};

// The Y axis answered from 0 to 10.
struct ZeroToTen : vistra::VistraValueAxisDataSource {
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override { return 0; }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 10; }
};

struct Case {
    const char* name;
    bool area;
};

class StreamedLinePixels : public vistrachartpixel::VistraChartPixelTest, public ::testing::WithParamInterface<Case> {
protected:
    StreamedLinePixels() : VistraChartPixelTest(kW, kH, true) {}

    // A red series of the case's kind (a line 6 points thick) on `source`.
    std::shared_ptr<vistra::VistraSeries> addSeries(std::shared_ptr<Spectrum> source)
    {
        std::shared_ptr<vistra::VistraSeries> series;
        if (GetParam().area) {
            std::shared_ptr<vistra::VistraAreaSeries> area = vistra::VistraAreaSeries::create();
            area->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
            series = area;
        } else {
            std::shared_ptr<vistra::VistraLineSeries> line = vistra::VistraLineSeries::create();
            line->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
            line->setLineThickness(6);
            series = line;
        }
        series->setDataSource(source);
        chart->addSeries(series);
        return series;
    }

    // One frame more, so that a tree made by the layout has its target.
    std::vector<uint8_t> picture(bool antialiased, const std::string& name)
    {
        chart->setShouldAntialias(antialiased);
        frame();
        frame();
        std::vector<uint8_t> rgba = readRGBA();
        save(rgba, (std::string(GetParam().name) + "-" + name).c_str());
        return rgba;
    }
    static bool red(const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }

    // The antialiased picture against the plain one: the plain series'
    // heart (red with all its neighbours within 2 pixels) is red in both;
    // pixels more than 6 pixels from any red of the plain picture are
    // alike. Answers how many heart pixels there were.
    int64_t expectSameSeries(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& smooth)
    {
        auto at = [](const std::vector<uint8_t>& rgba, int x, int y) { return rgba.data() + (size_t(y) * kW + x) * 4; };
        // Distance, in pixels along rows and columns, to the nearest red.
        std::vector<int> near(size_t(kW) * kH, 1 << 20);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (red(at(plain, x, y)))
                    for (int dy = -6; dy <= 6; ++dy)
                        for (int dx = -6; dx <= 6; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < kW && ny < kH) {
                                int& d = near[size_t(ny) * kW + nx];
                                d = std::min(d, std::max(std::abs(dx), std::abs(dy)));
                            }
                        }
        int64_t heart = 0, missing = 0, changed = 0;
        for (int y = 2; y < kH - 2; ++y)
            for (int x = 2; x < kW - 2; ++x) {
                bool core = true;
                for (int dy = -2; dy <= 2 && core; ++dy)
                    for (int dx = -2; dx <= 2 && core; ++dx)
                        core = red(at(plain, x + dx, y + dy));
                if (core) {
                    ++heart;
                    missing += red(at(smooth, x, y)) ? 0 : 1;
                }
                if (near[size_t(y) * kW + x] > 6) {
                    const uint8_t* a = at(plain, x, y);
                    const uint8_t* b = at(smooth, x, y);
                    changed += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1 : 0;
                }
            }
        EXPECT_EQ(missing, 0) << "of " << heart << " heart pixels";
        EXPECT_EQ(changed, 0);
        return heart;
    }
};

TEST_P(StreamedLinePixels, AnAntialiasedSeriesShowsWhatThePlainOneShowsAfterEveryUpdate)
{
    chart->setStreamingMode(true);
    auto source = std::make_shared<Spectrum>();
    std::shared_ptr<vistra::VistraSeries> series = addSeries(source);
    chart->updateData();

    const std::vector<uint8_t> plainBefore = picture(false, "plain-before");
    const std::vector<uint8_t> smoothBefore = picture(true, "smooth-before");
    const int64_t heartBefore = expectSameSeries(plainBefore, smoothBefore);
    EXPECT_GT(heartBefore, 300);

    // The peak moves from the left of the plot to its right.
    {
        vistra::Vistra::Transaction transaction = chart->transaction();
        const auto& points = *series->points();
        points[8]->currentState()->setDoubleY(1);
        points[30]->currentState()->setDoubleY(9);
        chart->streamData();
    }
    const std::vector<uint8_t> smoothAfter = picture(true, "smooth-after");
    const std::vector<uint8_t> plainAfter = picture(false, "plain-after");
    EXPECT_GT(expectSameSeries(plainAfter, smoothAfter), 300);
    EXPECT_NE(plainBefore, plainAfter);
}

// A peak answered far beyond the axis' range (its place lies more pixels
// away than any integer counts) still leaves the antialiased series
// showing every part the plain one shows inside the plot.
TEST_P(StreamedLinePixels, APeakFarBeyondTheAnsweredRangeLeavesTheSeriesDrawnInThePlot)
{
    chart->setStreamingMode(true);
    auto answers = std::make_shared<ZeroToTen>();
    chart->cartesianSystem()->yAxis()->setDataSource(answers);
    auto source = std::make_shared<Spectrum>(1e30);
    addSeries(source);
    chart->updateData();
    const std::vector<uint8_t> plain = picture(false, "far-plain");
    const std::vector<uint8_t> smooth = picture(true, "far-smooth");
    EXPECT_GT(expectSameSeries(plain, smooth), 300);
}

INSTANTIATE_TEST_SUITE_P(Series, StreamedLinePixels, ::testing::Values(Case{"line", false}, Case{"area", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace streamedlinepixeltests
