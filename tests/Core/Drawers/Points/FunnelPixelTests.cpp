// Funnels drawn by the funnel drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer) and read back pixel by
// pixel: each segment's rows and widths are computed here from the values'
// shares and the radii, not from the drawer's vertices.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonFunnelDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonSeriesSettings.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace funnelpixeltests {

// Target width and height in pixels. Positions below are fractions of the unit square, so one
// pixel is 1 / 200 = 0.005.
constexpr int32_t kSide = 200;

struct Pixel {
    uint8_t r, g, b, a;
};

// The value sets the height through its share of the sum. The radii are fractions of the target's
// full width: the half width on screen is radius / 2, so 1.0 reaches both edges.
struct Segment {
    double value;
    float bottom;
    float top;
    uint8_t r, g, b;
};

class FunnelPixels : public offscreenchart::OffscreenChartTest {
protected:
    FunnelPixels() : OffscreenChartTest(kSide, kSide) {}
    void SetUp() override
    {
        // The chart is built on the inherited manager, so the base set-up comes first.
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        series.clear();
        chart = nullptr;
    }
    // Adds one series with a single point per segment, bottom segment first, so series[i] belongs
    // to segments[i].
    void addFunnel(const std::vector<Segment>& segments)
    {
        for (const Segment& s : segments) {
            NSmartPtr<GrafonFunnelSeries> one = GrafonFunnelSeries::funnelSeries();
            one->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(s.r, s.g, s.b, 255)));
            one->m_bottomRadius = s.bottom;
            one->m_topRadius = s.top;
            chart->addSeries(one);
            one->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(0, s.value)));
            // render() draws only the drawer kept here, so the tests count on each round getting
            // the same one for the whole funnel.
            drawer = chart->getDrawerOfType<GrafonFunnelDrawer>(true, false, false, 0);
            drawer->addSeries(one);
            series.push_back(one);
        }
    }
    // The unit square fills the target, y up; read back bottom row first.
    std::vector<Pixel> render(bool picking = false)
    {
        const NTransform projection = NTransform::makeOrtho(0, 1, 0, 1, -10, 1);
        // Ordinary frames need the black background, because run() and the 3D test take black for
        // empty.
        drawAlone({drawer}, projection, picking ? std::array<float, 4>{1, 1, 1, 1} : std::array<float, 4>{0, 0, 0, 1},
                  picking);
        return readBottomUp<Pixel>();
    }
    // The coloured pixels of the row at height y: first and last column.
    static std::array<int32_t, 2> run(const std::vector<Pixel>& pixels, double y)
    {
        // Truncation picks the row, so y must stay below 1; y = 1 would give row 200, past the
        // last.
        const int32_t row = int32_t(y * kSide);
        // Both ends stay -1 when the row is empty, which the gap checks rely on.
        std::array<int32_t, 2> span{-1, -1};
        for (int32_t x = 0; x < kSide; ++x) {
            const Pixel& p = pixels[size_t(row) * kSide + size_t(x)];
            if ((p.r | p.g | p.b) != 0) {
                if (span[0] < 0)
                    span[0] = x;
                span[1] = x;
            }
        }
        return span;
    }

    NSmartPtr<Grafon> chart;
    std::vector<NSmartPtr<GrafonFunnelSeries>> series;
    NSmartPtr<GrafonFunnelDrawer> drawer;
};

TEST_F(FunnelPixels, SegmentsFillTheirRowsAtTheirWidthsAndGapsStayEmpty)
{
    // The sum is split over the two gaps, 0.1 each, and leaves 0.8 for values adding up to 4: 0.8
    // x 1/4 = 0.2 and 0.8 x 2/4 = 0.4.
    chart->seriesSettings<GrafonFunnelSeriesSettings>()->gapSum = 0.2f;
    // Heights 0.2, 0.4, 0.2 from 0, 0.3 and 0.8.
    const std::vector<Segment> segments = {
        {1, 1.0f, 0.6f, 255, 0, 0}, {2, 0.6f, 0.6f, 0, 255, 0}, {1, 0.6f, 0.2f, 0, 0, 255}};
    addFunnel(segments);
    chart->updateData();
    std::vector<Pixel> pixels = render();
    const double starts[3] = {0, 0.3, 0.8}, heights[3] = {0.2, 0.4, 0.2};
    for (int s = 0; s < 3; ++s)
        for (double share : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(testing::Message() << "segment " << s << " at " << share);
            // The extra half pixel aims at the middle of a row, so rounding can't tip the
            // truncation into a neighbour: 0.05 + 0.0025 gives 10.5, row 10.
            const double y = starts[s] + share * heights[s] + 0.5 / kSide;
            // The radius runs linearly from bottom to top. Halfway up the first segment it is 0.8,
            // so half is 0.4 and the columns run from 20 to 180.
            const double half =
                (segments[size_t(s)].bottom + share * (segments[size_t(s)].top - segments[size_t(s)].bottom)) / 2;
            const std::array<int32_t, 2> span = run(pixels, y);
            EXPECT_NEAR(span[0], (0.5 - half) * kSide, 1.5);
            // The last column is inclusive, so its right edge lies one further.
            EXPECT_NEAR(span[1] + 1, (0.5 + half) * kSide, 1.5);
            const Pixel& p = pixels[size_t(y * kSide) * kSide + kSide / 2];
            EXPECT_EQ(p.r, segments[size_t(s)].r);
            EXPECT_EQ(p.g, segments[size_t(s)].g);
            EXPECT_EQ(p.b, segments[size_t(s)].b);
        }
    // The middles of the gaps, 0.2 to 0.3 and 0.7 to 0.8.
    for (double gap : {0.25, 0.75})
        EXPECT_EQ(run(pixels, gap)[0], -1) << "row " << gap;
}

TEST_F(FunnelPixels, APickInEachSegmentNamesItsSeriesPoint)
{
    addFunnel({{1, 0.8f, 0.8f, 255, 0, 0}, {1, 0.8f, 0.8f, 0, 255, 0}});
    chart->updateData();
    render();
    std::vector<Pixel> picked = render(true);
    for (uint64_t s = 0; s < 2; ++s) {
        // Equal values put the samples at rows 50 and 150, in the centre column.
        const Pixel& p = picked[size_t((0.25 + 0.5 * double(s)) * kSide) * kSide + kSide / 2];
        const unsigned char pixel[4] = {p.r, p.g, p.b, 255};
        unsigned int key = 0;
        // A pick resolves in two steps: the manager maps the colour to the drawer and fills in
        // key, then the drawer maps key to the point.
        EXPECT_EQ(manager->objectFromLookupColorTable(pixel, key), drawer.get()) << s;
        EXPECT_EQ(drawer->findPointForLookupColorKey(key), series[s]->points()->objectAtIndexNR(0)) << s;
    }
}

} // namespace funnelpixeltests

namespace funnelpixeltests {

// The funnel in 3D seen from the front: each segment is a lit frustum whose
// outline is the flat segment's, in its own hue, and the gaps and the sides
// beyond the radii stay empty.
TEST_F(FunnelPixels, In3DEachSegmentShowsItsHueWithinItsRadiiSeenFromTheFront)
{
    chart->setDrawIn3D(true);
    chart->seriesSettings<GrafonFunnelSeriesSettings>()->gapSum = 0.2f;
    const std::vector<Segment> segments = {
        {1, 1.0f, 0.6f, 255, 0, 0}, {2, 0.6f, 0.6f, 0, 255, 0}, {1, 0.6f, 0.2f, 0, 0, 255}};
    addFunnel(segments);
    chart->updateData();
    std::vector<Pixel> pixels = render();
    auto at = [&](double x, double y) { return pixels[size_t(y * kSide) * kSide + size_t(x * kSide)]; };
    // Lighting changes the brightness, so only the hue is tested: the channel must exceed 40 and
    // beat both others by more than 30.
    auto leads = [](const Pixel& p, int channel) {
        const int c[3] = {p.r, p.g, p.b};
        return c[channel] > 40 && c[channel] > c[(channel + 1) % 3] + 30 && c[channel] > c[(channel + 2) % 3] + 30;
    };
    auto empty = [](const Pixel& p) { return (p.r | p.g | p.b) == 0; };
    const double starts[3] = {0, 0.3, 0.8}, heights[3] = {0.2, 0.4, 0.2};
    for (int s = 0; s < 3; ++s)
        for (double share : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(testing::Message() << "segment " << s << " at " << share);
            const Segment& one = segments[size_t(s)];
            const double y = starts[s] + share * heights[s] + 0.5 / kSide;
            const double half = (one.bottom + share * (one.top - one.bottom)) / 2;
            // Works because each segment's colour has a single non-zero channel.
            const int channel = one.r ? 0 : one.g ? 1 : 2;
            for (double x : {0.5 - half * 0.7, 0.5, 0.5 + half * 0.7})
                EXPECT_TRUE(leads(at(x, y), channel)) << x;
            // 0.03 is six pixels outside the outline. At the widest sample half is 0.45, so x is
            // 0.02 and 0.98, still inside the target; a share near 0 would index outside the row.
            EXPECT_TRUE(empty(at(0.5 - half - 0.03, y)));
            EXPECT_TRUE(empty(at(0.5 + half + 0.03, y)));
        }
    for (double gap : {0.25, 0.75})
        EXPECT_TRUE(empty(at(0.5, gap))) << gap;
}

} // namespace funnelpixeltests
