// A radar chart drawn the way an application draws it, through the chart's
// layout and one frame of the render manager on the Metal back end,
// offscreen on the processor's Vulkan renderer, and read back pixel by
// pixel: the polar grid (8 directions, 4 radius ticks), its border, the
// labels the polar projections place around and along it, and a radar
// series' fill. The circle's centre and radius are found from the border's
// pixels and checked against the layout's plot rectangle; where the grid
// circles, radii lines and labels must lie follows from them here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Grafon.h"
#include "GrafonAreaSeries.h"
#include "GrafonAxis.h"
#include "GrafonDrawer.h"
#include "GrafonPolarSystem.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NFont.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace polarpixeltests {

constexpr int32_t kSide = 600;

struct Pixel {
    uint8_t r, g, b, a;
};

// A colour counts when its own channels lead the others clearly, on a
// light or a dark background alike.
bool isRed(const Pixel& p) { return p.r > p.g + 60 && p.r > p.b + 60; }
bool isGreen(const Pixel& p) { return p.g > p.r + 60 && p.g > p.b + 60; }
bool isBlue(const Pixel& p) { return p.b > p.r + 60 && p.b > p.g + 60; }
bool isYellow(const Pixel& p) { return p.r > p.b + 60 && p.g > p.b + 60 && std::abs(p.r - p.g) < 60; }
bool isMagenta(const Pixel& p) { return p.r > p.g + 60 && p.b > p.g + 60 && std::abs(p.r - p.b) < 60; }
bool isCyan(const Pixel& p) { return p.g > p.r + 60 && p.b > p.r + 60 && std::abs(p.g - p.b) < 60; }

class PolarPixels : public offscreenchart::OffscreenChartTest {
protected:
    PolarPixels() : OffscreenChartTest(kSide, kSide) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        series = nullptr;
        chart = nullptr;
    }

    // A radar series of 8 points of the value given, not drawn itself
    // unless `fill` asks for it (a cyan fill); the polar grid in blue, its
    // radii lines yellow, the border magenta, the azimuth labels red and the
    // radius labels green. The axes get 8 category directions and 4 radius
    // ticks (0 to 3) before the layout. Two frames are drawn (labels follow
    // their origins one frame late at most) and read back with row 0 at the
    // bottom.
    std::vector<Pixel> renderRadar(double value = 0, bool fill = false)
    {
        series = GrafonRadarSeries::radarSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 255, 255, fill ? 255 : 0)));
        for (int i = 0; i < 8; ++i)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), value)));
        chart->addSeries(series);
        chart->updateData();

        GrafonPolarSystem* polar = chart->polarSystem();
        GrafonValueAxis* azimuth = polar->azimuthAxis();
        GrafonValueAxis* radius = polar->radiusAxis();
        NSmartPtr<NMutableArray> names = NMutableArray::mutableArray();
        for (const char* name : {"N", "NE", "E", "SE", "S", "SW", "W", "NW"})
            names->addObject(NString::stringWithUTF8String(name));
        azimuth->m_ticks = names;
        azimuth->m_min = 0;
        azimuth->m_max = 7;
        azimuth->m_step = 1;
        azimuth->m_tickCount = 8;
        radius->m_min = 0;
        radius->m_max = 3;
        radius->m_step = 1;
        radius->m_tickCount = 4;
        for (GrafonValueAxis* axis : {azimuth, radius}) {
            axis->setVisible(true);
            axis->setDisplayAllowed(true);
            axis->m_minTickSpacing = 0;
            axis->setLineVisible(true);
            axis->setFont(NFont::systemFontOfSize(14));
        }
        azimuth->setTextColor(NColor::colorWithRGBA(255, 0, 0, 255));
        radius->setTextColor(NColor::colorWithRGBA(0, 255, 0, 255));
        radius->setColor(NColor::colorWithRGBA(255, 255, 0, 255));
        radius->m_thickness = 2;
        polar->grid()->setVisible(true);
        polar->grid()->setDisplayAllowed(true);
        polar->grid()->majorGridLines()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
        polar->grid()->majorGridLines()->m_thickness = 2;
        polar->setBorderColor(NColor::colorWithRGBA(255, 0, 255, 255));
        polar->m_borderThickness = 2;
        polar->m_borderVisible = true;
        polar->updateMarginForSubscriptions();

        chart->setFrame(NRect{{0, 0}, {double(kSide), double(kSide)}});
        chart->layout();
        // The series' own drawing (made for the axes' ranges before they
        // were set here) would cover the inner circle: unless asked for,
        // only the system's decorations and labels are drawn.
        if (GrafonDrawer* drawer = series->drawer())
            drawer->setVisible(fill);
        drawFrame();
        drawFrame();
        return readBottomUp<Pixel>();
    }

public:
    static const Pixel& pixelAt(const std::vector<Pixel>& pixels, double x, double y)
    {
        return at(pixels, int32_t(std::lround(x)), int32_t(std::lround(y)));
    }

protected:
    static const Pixel& at(const std::vector<Pixel>& pixels, int32_t x, int32_t y)
    {
        return pixels[size_t(std::clamp(y, 0, kSide - 1)) * kSide + size_t(std::clamp(x, 0, kSide - 1))];
    }
    // Whether a pixel of the colour lies within `slack` pixels of (x, y).
    static bool near(const std::vector<Pixel>& pixels, double x, double y, int32_t slack,
                     const std::function<bool(const Pixel&)>& colour)
    {
        for (int32_t dy = -slack; dy <= slack; ++dy)
            for (int32_t dx = -slack; dx <= slack; ++dx)
                if (colour(at(pixels, int32_t(std::lround(x)) + dx, int32_t(std::lround(y)) + dy)))
                    return true;
        return false;
    }

    // Draws a radar of equal values with its fill and checks the circle and
    // the fill against the layout's plot rectangle (see the tests below).
    void expectRadarOnThePlotsMiddle();

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonRadarSeries> series;
};

struct Circle {
    double cx = 0, cy = 0, radius = 0, spread = 0;
    uint64_t pixels = 0;
};

// The circle that fits the border's pixels best (least squares on
// x^2 + y^2 + D x + E y + F = 0), found from an arc as well as from the
// whole ring; `spread` is the largest distance of a border pixel from it.
Circle borderCircle(const std::vector<Pixel>& pixels)
{
    Circle c;
    double m[3][4] = {};
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if (!isMagenta(pixels[size_t(y) * kSide + size_t(x)]))
                continue;
            const double row[3] = {double(x), double(y), 1};
            const double rhs = -(double(x) * x + double(y) * y);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    m[i][j] += row[i] * row[j];
                m[i][3] += row[i] * rhs;
            }
            ++c.pixels;
        }
    if (c.pixels < 3)
        return c;
    // Gauss-Jordan on the normal equations.
    for (int i = 0; i < 3; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 3; ++r)
            if (std::abs(m[r][i]) > std::abs(m[pivot][i]))
                pivot = r;
        for (int k = 0; k < 4; ++k)
            std::swap(m[i][k], m[pivot][k]);
        for (int r = 0; r < 3; ++r) {
            if (r == i)
                continue;
            const double f = m[r][i] / m[i][i];
            for (int k = i; k < 4; ++k)
                m[r][k] -= f * m[i][k];
        }
    }
    const double D = m[0][3] / m[0][0], E = m[1][3] / m[1][1], F = m[2][3] / m[2][2];
    c.cx = -D / 2;
    c.cy = -E / 2;
    c.radius = std::sqrt(c.cx * c.cx + c.cy * c.cy - F);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (isMagenta(pixels[size_t(y) * kSide + size_t(x)]))
                c.spread = std::max(c.spread, std::abs(std::hypot(x - c.cx, y - c.cy) - c.radius));
    return c;
}

// Whether (x, y) lies inside the target with `margin` pixels to spare.
bool inside(double x, double y, double margin)
{
    return x >= margin && y >= margin && x < kSide - margin && y < kSide - margin;
}

// Whether (x, y) lies where the radius labels stand, with their backdrops
// over the grid: up to 100 pixels left of the first direction (straight
// up), within 15 pixels of a tick's height.
bool besideRadiusLabel(const Circle& c, double x, double y)
{
    const double dx = x - c.cx, dy = y - c.cy;
    if (dx > 0 || dx < -100)
        return false;
    for (int j = 0; j < 4; ++j)
        if (std::abs(dy - j * c.radius / 3) < 15)
            return true;
    return false;
}

void PolarPixels::expectRadarOnThePlotsMiddle()
{
    const std::vector<Pixel> pixels = renderRadar(2, true);
    const NRect plot = chart->plotRect();
    ASSERT_GT(plot.size.width, 100);
    ASSERT_GT(plot.size.height, 100);
    const double cx = plot.origin.x + plot.size.width / 2, cy = kSide / 2.0;
    EXPECT_LT(std::abs(plot.origin.y + plot.size.height / 2 - cy), 10) << "the plot's middle lies near the target's";
    const double radius = std::min(plot.size.width, plot.size.height) / 2;

    const Circle border = borderCircle(pixels);
    ASSERT_GT(border.pixels, 300u) << "the border is drawn";
    EXPECT_LT(border.spread, 3) << "the border is round";
    EXPECT_NEAR(border.cx, cx, 2);
    EXPECT_NEAR(border.cy, cy, 2);
    EXPECT_NEAR(border.radius, radius, 2);

    // The fill's extent: as far left as right of the centre, as far
    // down as up, and within the border.
    int32_t left = kSide, right = -1, bottom = kSide, top = -1;
    uint64_t filled = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if (!isCyan(pixels[size_t(y) * kSide + size_t(x)]))
                continue;
            ++filled;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    ASSERT_GT(filled, 1000u) << "the fill is drawn";
    EXPECT_NEAR((left + right) / 2.0, cx, 2);
    EXPECT_NEAR((bottom + top) / 2.0, cy, 2);
    EXPECT_GT(left, cx - radius - 2);
    EXPECT_LT(right, cx + radius + 2);
    EXPECT_GT(bottom, cy - radius - 2);
    EXPECT_LT(top, cy + radius + 2);
    EXPECT_TRUE(isCyan(pixelAt(pixels, cx + 3, cy + 3))) << "the centre is filled";
}

} // namespace polarpixeltests

using polarpixeltests::kSide;
using polarpixeltests::PolarPixels;

// The grid circles cross the horizontal through the centre at a third and
// two thirds of the border's radius (4 radius ticks: rings at 2 and 4 of 6
// half steps, the outermost given to the border), and run round between
// the radii; the 8 radii lines pass through the pixels at 45-degree steps,
// and nothing is drawn half way between them. Only what falls inside the
// target is checked.
TEST_F(PolarPixels, GridCirclesAndRadiiLieWhereTheCircleOfTheBorderPutsThem)
{
    const std::vector<polarpixeltests::Pixel> pixels = renderRadar();
    const polarpixeltests::Circle border = polarpixeltests::borderCircle(pixels);
    ASSERT_GT(border.pixels, 300u) << "the border is drawn";
    EXPECT_LT(border.spread, 3) << "the border is round";
    ASSERT_GT(border.radius, 100);

    using polarpixeltests::inside;
    using polarpixeltests::isBlue;
    using polarpixeltests::isYellow;
    int checked = 0;
    for (double side : {-1.0, 1.0})
        for (double fraction : {1.0 / 3, 2.0 / 3}) {
            const double x = border.cx + side * fraction * border.radius;
            if (!inside(x, border.cy, 3))
                continue;
            SCOPED_TRACE(testing::Message() << "circle at " << fraction << " side " << side);
            EXPECT_TRUE(near(pixels, x, border.cy, 2, isBlue));
            ++checked;
        }
    for (int k = 0; k < 8; ++k) {
        const double a = M_PI / 2 - k * M_PI / 4;
        SCOPED_TRACE(testing::Message() << "direction " << k);
        for (double fraction : {0.5, 0.85}) {
            const double x = border.cx + fraction * border.radius * std::cos(a);
            const double y = border.cy + fraction * border.radius * std::sin(a);
            if (!inside(x, y, 3))
                continue;
            EXPECT_TRUE(near(pixels, x, y, 2, isYellow)) << fraction;
            ++checked;
        }
        // Half way to the next direction: the circles, and no radius line.
        const double b = a - M_PI / 8;
        for (double fraction : {1.0 / 3, 0.5, 2.0 / 3}) {
            const double x = border.cx + fraction * border.radius * std::cos(b);
            const double y = border.cy + fraction * border.radius * std::sin(b);
            if (!inside(x, y, 4) || polarpixeltests::besideRadiusLabel(border, x, y))
                continue;
            EXPECT_FALSE(near(pixels, x, y, 3, isYellow)) << fraction;
            if (fraction != 0.5) {
                EXPECT_TRUE(near(pixels, x, y, 2, isBlue)) << fraction;
            } else {
                EXPECT_FALSE(near(pixels, x, y, 3, isBlue)) << fraction;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 8) << "enough of the grid falls inside the target";
}

// The azimuth labels lie just beyond the rim, each beside its own
// direction's end; the radius labels stand left of the first direction
// (straight up), one at the height of each tick. Only labels whose anchor
// falls inside the target are checked.
TEST_F(PolarPixels, LabelsStandBeyondTheRimAndLeftOfTheRadiusTicks)
{
    const std::vector<polarpixeltests::Pixel> pixels = renderRadar();
    const polarpixeltests::Circle border = polarpixeltests::borderCircle(pixels);
    ASSERT_GT(border.pixels, 300u);
    using polarpixeltests::inside;

    // No red inside the circle; every red pixel within a label's reach of
    // the rim.
    uint64_t red = 0, within = 0, far = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if (!polarpixeltests::isRed(pixels[size_t(y) * kSide + size_t(x)]))
                continue;
            ++red;
            const double distance = std::hypot(x - border.cx, y - border.cy);
            within += distance < border.radius - 2 ? 1 : 0;
            far += distance > border.radius + 60 ? 1 : 0;
        }
    EXPECT_GT(red, 10u);
    EXPECT_EQ(within, 0u) << "no azimuth label reaches into the circle";
    EXPECT_EQ(far, 0u) << "no azimuth label strays from the rim";
    int labelled = 0;
    for (int k = 0; k < 8; ++k) {
        const double a = M_PI / 2 - k * M_PI / 4;
        const double rx = border.cx + border.radius * std::cos(a), ry = border.cy + border.radius * std::sin(a);
        if (!inside(rx, ry, 30))
            continue;
        SCOPED_TRACE(testing::Message() << "direction " << k);
        // Some of the label's ink lies within 30 pixels beyond its end of
        // the ray.
        bool found = false;
        for (double t = 5; t <= 30 && !found; t += 5)
            found = near(pixels, rx + t * std::cos(a), ry + t * std::sin(a), 12, polarpixeltests::isRed);
        EXPECT_TRUE(found);
        ++labelled;
    }
    EXPECT_GT(labelled, 0);

    // Green pixels: left of the vertical through the centre, and found near
    // the height of each tick of the first direction inside the target.
    uint64_t green = 0, misplaced = 0;
    std::vector<uint64_t> perTick(4, 0);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if (!polarpixeltests::isGreen(pixels[size_t(y) * kSide + size_t(x)]))
                continue;
            ++green;
            const double dx = x - border.cx, dy = y - border.cy;
            if (dx > 0 || dx < -100 || dy < -25 || dy > border.radius + 25)
                ++misplaced;
            for (int j = 0; j < 4; ++j)
                if (std::abs(dy - j * border.radius / 3) < 15)
                    ++perTick[size_t(j)];
        }
    EXPECT_GT(green, 20u);
    EXPECT_EQ(misplaced, 0u);
    for (int j = 0; j < 4; ++j) {
        if (inside(border.cx, border.cy + j * border.radius / 3, 10)) {
            EXPECT_GT(perTick[size_t(j)], 3u) << "tick " << j;
        }
    }
}

// Drawn through the chart's trees, a radar chart is wheel content: the
// polar system's border is the circle the layout made room for, its radius
// half the plot rectangle's shorter side, centred on the plot's middle
// across. Up and down the wheel is centred between the margins of the
// polar system, caption, legends and time strip, which this chart has the
// same on every side: the target's middle (the plot itself sits a little
// lower, its top margin holding the upper half of the top radius label
// too). A radar series of equal values (a regular octagon) fills around
// that same centre, inside the border. With antialiasing the radar is
// drawn into a supersampled frame buffer first, and lands on the same
// place.
TEST_F(PolarPixels, TheCircleAndTheRadarFillSitOnThePlotsMiddle) { expectRadarOnThePlotsMiddle(); }

TEST_F(PolarPixels, AnAntialiasedRadarSitsOnThePlotsMiddleToo)
{
    chart->setShouldAntialias(true);
    expectRadarOnThePlotsMiddle();
}
