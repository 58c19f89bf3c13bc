// The numbers of the demo's series and axes: points per chart from the
// tables, the surface and heat-map formulas checked against numpy, the
// build-time numbers, and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "DemoFormulas.h"
#include "DemoTables.h"
#include "TestSupport.h"

using namespace demo;

namespace demoformulastests {

// Within one year the depth index runs fastest, so in 3D a year fills four consecutive states
// before the next year starts. The expected coordinates below rebuild that order from the flat
// index.
TEST(DemoFormulas, ColumnAndBarTakeOneStatePerYearIn2DAndFourIn3D)
{
    for (bool in3D : {false, true}) {
        std::vector<PointXYZ> column = columnStates(5, 7, in3D);
        std::vector<PointXYZ> bar = barStates(5, 7, in3D);
        size_t depth = in3D ? 4 : 1;
        ASSERT_EQ(column.size(), 7 * depth);
        ASSERT_EQ(bar.size(), 7 * depth);
        for (size_t k = 0; k < column.size(); ++k) {
            // In 3D, k = 9 gives year 9 / 4 = 2 and z 9 % 4 = 1. In 2D the depth is 1, so year
            // equals k and z stays 0.
            int64_t year = int64_t(k / depth), z = int64_t(k % depth);
            EXPECT_EQ(column[k], (PointXYZ{double(year), regularValue(5, year, z), double(z)})) << k;
            // A bar is a column with x and y exchanged: the value moves to x and the year to y,
            // while z is the same.
            EXPECT_EQ(bar[k], (PointXYZ{regularValue(5, year, z), double(year), double(z)})) << k;
        }
    }
    // Zero years must give an empty list even in 3D, not four states of an empty year.
    EXPECT_TRUE(columnStates(0, 0, true).empty());
}

TEST(DemoFormulas, LineChartsReadTheComponentOfTheirTagAndLieAtItsDepthOnlyIn3DAbsolute)
{
    // The series' own number, 6, appears as z in just one row: 3D together with value axes type 0.
    // With the other types, or in 2D, the line lies at 0.
    struct Case {
        bool in3D;
        int64_t valueAxesType;
        double z;
    } cases[] = {{true, 0, 6}, {true, 1, 0}, {true, 2, 0}, {false, 0, 0}, {false, 2, 0}};
    for (const Case& c : cases) {
        // Series 6 reads component 6 % 4 = 2. The expected index is therefore (6 * 30 + i) * 4 +
        // 2, which runs from 722 for the first year to 758 for the tenth.
        std::vector<PointXYZ> states = lineStates(6, 10, c.in3D, c.valueAxesType);
        ASSERT_EQ(states.size(), 10u);
        for (int64_t i = 0; i < 10; ++i)
            EXPECT_EQ(states[size_t(i)], (PointXYZ{double(i), kRegularTable[(6 * 30 + i) * 4 + 2], c.z}));
    }
}

TEST(DemoFormulas, BubblesScatterAndTheOtherTableChartsGiveTheirStates)
{
    // Three series over ten years: one point of ten states per series.
    for (int64_t tag = 0; tag < 3; ++tag) {
        std::vector<BubbleState> states = bubbleStates(tag, 10);
        ASSERT_EQ(states.size(), 10u);
        for (int64_t i = 0; i < 10; ++i) {
            const BubbleState& s = states[size_t(i)];
            EXPECT_EQ(s.position,
                      (PointXYZ{regularValue(tag, i, 0), regularValue(tag, i, 1), regularValue(tag, i, 2)}));
            // The table holds doubles and the state a float, so the expected value is narrowed the
            // same way before the exact comparison.
            EXPECT_EQ(s.size, float(bubbleValue(tag, i, 3)));
            // The brush moves on by one per year and per series: series 2 in its last year, i = 9,
            // uses brush 11.
            EXPECT_EQ(s.brushIndex, tag + i);
        }
    }
    EXPECT_EQ(bubbleStates(0, 2)[0].size, 0.429f);

    // The outer list holds the 11 points, the inner one the four states of a point, so
    // scatter[10][3] is the last state of the last point.
    std::vector<std::vector<PointXYZ>> scatter = scatterPoints(1, 4, 3);
    ASSERT_EQ(scatter.size(), 11u);
    for (const auto& point : scatter)
        EXPECT_EQ(point.size(), 4u);
    // The angle is 37 * 2π / 30, about 7.75 radians. x and z are sines of different multiples of
    // it, 3 and 7, so swapping the two coordinates would fail here.
    double a = (1 + 2 * 3 + 3 * 10) * 2 * M_PI / 30;
    EXPECT_DOUBLE_EQ(scatter[10][3].x, std::sin(3 * a));
    EXPECT_DOUBLE_EQ(scatter[10][3].z, std::sin(7 * a));

    // Row [15, 21, 19, 22] of the candlestick table is stored as low, open, close, high. In 3D the
    // candle lies at the depth of its series, in 2D at 0.
    std::vector<CandleState> candles = candleStates(1, 3, true);
    ASSERT_EQ(candles.size(), 3u);
    EXPECT_EQ(candles[0].z, 1);
    EXPECT_EQ(candles[0].low, 15);
    EXPECT_EQ(candles[0].open, 21);
    EXPECT_EQ(candles[0].close, 19);
    EXPECT_EQ(candles[0].high, 22);
    EXPECT_EQ(candleStates(1, 3, false)[2].z, 0);
    // Series 0, year 1 has the row [16, 33, 19, 34]. The band takes its open and close values, so
    // low can be greater than high, as 33 and 19 show.
    std::vector<BandState> band = bandStates(0, 2);
    EXPECT_EQ(band[1].low, 33);
    EXPECT_EQ(band[1].high, 19);
    // The sequence takes y from the row's first component modulo 4, and open and close from its
    // second and fourth: [16, 33, 19, 34] gives 33 and 34.
    std::vector<SequenceState> sequence = sequenceStates(0, 2);
    EXPECT_EQ(sequence[0].y, 2); // 14 mod 4
    EXPECT_EQ(sequence[1].open, 33);
    EXPECT_EQ(sequence[1].close, 34);
    EXPECT_EQ(funnelState(1), (PointXYZ{0, 5, 0}));
    std::vector<CircleValue> pie = pieStates(0, 3);
    EXPECT_EQ(pie[2].circle, 2);
    EXPECT_EQ(pie[2].value, 9);

    std::vector<PointXYZ> area = multichartStates(0, 6);
    EXPECT_EQ(area[0], (PointXYZ{0, 5, 0}));
    EXPECT_EQ(area[5], (PointXYZ{5, 5, 0}));
    EXPECT_EQ(multichartStates(1, 2)[1], (PointXYZ{1, 2.5, 1}));
    // The sum is made in float and then widened. A double 3.8 would not be equal to it, so the
    // exact comparison also fixes the precision of the addition.
    EXPECT_EQ(multichartStates(0, 4)[3].y, double(2.8f + 1.0f));
    EXPECT_EQ(multichartStates(2, 2)[1], (PointXYZ{1, 2, 2}));
}

// numpy evaluates each formula on its own at 20 grid nodes per formula.
TEST(DemoFormulas, SurfaceFormulasMatchNumpyAtTwentyNodesEach)
{
    std::ostringstream input;
    // Seventeen significant digits let a double survive the trip through text. The stream's
    // default of six would bring in errors far above the 1e-12 limit.
    input.precision(17);
    for (int64_t f = 0; f < kSurfaceFunctionCount; ++f) {
        for (int64_t k = 0; k < 20; ++k) {
            // 37 and 53 share no factor with 75, so the nodes scatter over the grid without
            // repeating a row or column within this sequence. For f = 2, k = 3 the node is i = 117
            // % 75 = 42, j = 172 % 75 = 22.
            int64_t i = (k * 37 + 3 * f) % 75, j = (k * 53 + 11 + f) % 75;
            // The first two samples are replaced by opposite corners of the grid, (0, 0) and (74,
            // 74), so that the ends of both index ranges are covered.
            if (k == 0)
                i = j = 0;
            if (k == 1)
                i = j = 74;
            input << f << ' ' << i << ' ' << j << ' ' << surfaceValue(f, i, j) << '\n';
        }
    }
    std::string output = testsupport::runPython(R"PY(
import sys, numpy as np
u = {0: 1, 1: 1.5, 2: 9, 3: 1, 4: 1, 5: 1, 6: 1}
l = {0: -1, 1: -1.5, 2: 1, 3: -1, 4: -1, 5: -1, 6: -1}
worst = 0.0
count = 0
for line in sys.stdin:
    f, i, j, got = line.split()
    f, i, j, got = int(f), np.float64(i), np.float64(j), float(got)
    p, q = 2 * i / 75 - 1, 2 * j / 75 - 1
    if f == 0: want = np.cos(2 * np.pi * j / 75) * np.sin(2 * np.pi * i / 75)
    if f == 1: want = 1.5 * np.arctan(-36 * q * p) / (u[f] - l[f])
    if f == 2: want = 1.5 * ((4 * j / 75 - 2) ** 2 + (4 * i / 75 - 2) ** 2 - u[f] / 2) / (u[f] - l[f])
    if f == 3: want = np.cos(2 * np.pi * (1 - 2 * j / 75)) * np.sin(np.pi / 2 * (1 - np.abs(p)))
    if f == 4:
        r = np.hypot(q, p)
        want = np.exp(-1.5 * r - 1) * np.cos(4 * np.pi * r)
    if f == 5:
        v = 1 - 2 * j / 75
        want = 0.3 * np.sin(4 * np.pi * v) + v
    if f == 6:
        w = 1 - np.abs(q) * np.abs(p)
        want = 0.3 * w * np.sin(4 * np.pi * w)
    worst = max(worst, abs(got - float(want)))
    count += 1
print(count, repr(worst))
)PY",
                                                input.str());
    std::istringstream result(output);
    int count = 0;
    // Starting at 1, with count at 0, makes both checks fail if Python printed nothing to read.
    double worst = 1;
    result >> count >> worst;
    // 7 formulas times 20 nodes; a smaller count would mean that lines were lost on the way.
    EXPECT_EQ(count, 140) << output;
    EXPECT_LT(worst, 1e-12) << output;
}

TEST(DemoFormulas, SurfaceShapesColoursAndNames)
{
    // Formula 5 depends on the depth j alone; above 6 the surface is flat.
    for (int64_t j = 0; j < kSurfaceSide; ++j) {
        for (int64_t i = 1; i < kSurfaceSide; ++i)
            ASSERT_EQ(surfaceValue(5, i, j), surfaceValue(5, 0, j)) << i << " " << j;
    }
    // Guards the loop above against a surface that is constant everywhere, which would pass it
    // too.
    EXPECT_NE(surfaceValue(5, 0, 3), surfaceValue(5, 0, 4));
    // Function numbers on both sides of 0-6 give height 0 rather than an error.
    EXPECT_EQ(surfaceValue(7, 10, 20), 0);
    EXPECT_EQ(surfaceValue(-1, 10, 20), 0);

    // Channels are written as 0-255 and divided by 255 in the checks. The values -1 and 1 are the
    // two ends of a function's gradient; function 9, outside the range, gets the same upper colour
    // as function 0.
    struct Case {
        int64_t function;
        double value;
        int red, green, blue;
    } cases[] = {
        {0, -1, 36, 136, 201}, {0, 1, 122, 254, 254}, {1, -1, 169, 115, 0},  {1, 1, 233, 225, 0},
        {2, 1, 237, 114, 236}, {6, -1, 137, 16, 197}, {6, 1, 222, 168, 255}, {9, 1, 122, 254, 254},
    };
    for (const Case& c : cases) {
        Color color = surfaceColor(c.function, c.value);
        EXPECT_FLOAT_EQ(float(color.red), float(c.red) / 255) << c.function << " " << c.value;
        EXPECT_FLOAT_EQ(float(color.green), float(c.green) / 255) << c.function << " " << c.value;
        EXPECT_FLOAT_EQ(float(color.blue), float(c.blue) / 255) << c.function << " " << c.value;
        EXPECT_EQ(color.alpha, 1);
    }
    // Halfway, and beyond +1 by extrapolation.
    EXPECT_FLOAT_EQ(float(surfaceColor(3, 0).red), (18.0f / 255 + 89.0f / 255) / 2);
    // Red is 18 at -1 and 89 at +1. The value 3 lies two full spans above -1, so the result is 2 *
    // 89 - 18 = 160, over 255: the value is not clamped to the gradient's ends.
    EXPECT_FLOAT_EQ(float(surfaceColor(3, 3).red), -1 * 18.0f / 255 + 2 * 89.0f / 255);

    std::vector<SurfaceState> grid = surfaceStates(4);
    ASSERT_EQ(grid.size(), 5625u);
    // x is the outer index and z the inner one, with 75 nodes per x, so index 555 is the node x =
    // 7, z = 30.
    const SurfaceState& node = grid[size_t(7 * 75 + 30)];
    EXPECT_EQ(node.position, (PointXYZ{7, surfaceValue(4, 7, 30), 30}));
    EXPECT_EQ(node.color, surfaceColor(4, node.position.y));
    // The border is the node's colour at 65 percent brightness; alpha is left out of the darkening
    // and stays 1.
    EXPECT_DOUBLE_EQ(node.border.green, node.color.green * 0.65);
    EXPECT_EQ(node.border.alpha, 1);
    EXPECT_EQ(surfaceStates(8)[100].position.y, 0);

    EXPECT_STREQ(surfaceFunctionName(0), "y = sin(a·x)·cos(b·z)");
    EXPECT_STREQ(surfaceFunctionName(3), surfaceFunctionName(0));
    EXPECT_STREQ(surfaceFunctionName(6), "y = a·(1-x·z)·sin(1-x·z)");
    // Beyond the last formula there is no text but a null pointer, which a caller has to check
    // before using it as a string.
    EXPECT_EQ(surfaceFunctionName(7), nullptr);
}

TEST(DemoFormulas, HeatMapHas22500StatesFromOneDownAndMatchesNumpy)
{
    std::vector<HeatState> states = heatmapStates();
    ASSERT_EQ(states.size(), 22500u);
    EXPECT_EQ(states.front().x, 1);
    EXPECT_EQ(states.front().y, 1);
    // The last index is 149 and 1 - 149 / 75 is about -0.9867: the grid stops one step before -1.
    EXPECT_NEAR(states.back().x, -0.9867, 1e-4);
    EXPECT_NEAR(states.back().y, -0.9867, 1e-4);
    // y runs fastest, 150 states per x, so state 150 is the first with the second x value. The
    // script's 'ij' grid, flattened by ravel, follows the same order; another order would compare
    // unrelated nodes.
    EXPECT_EQ(states[150].x, 1 - 1.0 / 75);
    EXPECT_EQ(states[1].y, 1 - 1.0 / 75);
    std::ostringstream input;
    input.precision(17);
    for (const HeatState& s : states)
        input << s.value << '\n';
    std::string output =
        testsupport::runPython("import sys, numpy as np\n"
                               "got = np.array([float(v) for v in sys.stdin.read().split()])\n"
                               "i, j = np.meshgrid(np.arange(150.0), np.arange(150.0), indexing='ij')\n"
                               "x, y = 1 - i / 75, 1 - j / 75\n"
                               "w = 1 - np.abs(x * y)\n"
                               "want = (w * np.sin(4 * np.pi * w)).ravel()\n"
                               "print(len(got), repr(float(np.max(np.abs(got - want)))))\n",
                               input.str());
    std::istringstream result(output);
    size_t count = 0;
    double worst = 1;
    result >> count >> worst;
    EXPECT_EQ(count, 22500u) << output;
    EXPECT_LT(worst, 1e-12) << output;
}

TEST(DemoFormulas, StreamingStatesStartAtZeroInStepsWithTheirColours)
{
    std::vector<Color> rainbow = rainbowColors(lightPalette());
    // Area, line and step line: n states along x at the series' depth.
    for (int64_t type : {25, 26, 27}) {
        // Series 0 in 2D with 80 states and a step of 11: state 3 lies at x = 33, and state 40,
        // halfway along, has the colour at 0.5 of the rainbow.
        std::vector<StreamingState> flat = streamingStates(type, 0, 80, 11, false, rainbow);
        ASSERT_EQ(flat.size(), 80u);
        EXPECT_EQ(flat[3].position, (PointXYZ{33, 0, 0}));
        EXPECT_EQ(flat[0].color, rainbow.front());
        EXPECT_EQ(flat[40].color, interpolatedColor(rainbow, 0.5f));
        std::vector<StreamingState> deep = streamingStates(type, 7, 80, 11, true, rainbow);
        ASSERT_EQ(deep.size(), 80u);
        EXPECT_EQ(deep[79].position, (PointXYZ{79 * 11, 0, 7}));
        EXPECT_EQ(deep[0].color, rainbow.back());
    }
    // Column: a row in 2D, the (n - 1)^2 grid from 1 in 3D; surface the n^2 grid from 0.
    EXPECT_EQ(streamingStates(24, 0, 10, 5, false, rainbow).size(), 10u);
    // The 3D column grid leaves out index 0 on both axes, so 10 gives 9 * 9 = 81 states. Depth
    // runs fastest: state 9 is the first of the second x, at 2 * 5 = 10.
    std::vector<StreamingState> grid = streamingStates(24, 0, 10, 5, true, rainbow);
    ASSERT_EQ(grid.size(), 81u);
    EXPECT_EQ(grid[0].position, (PointXYZ{5, 0, 1}));
    EXPECT_EQ(grid[9].position, (PointXYZ{10, 0, 1}));
    // The surface gives its full grid of 10 * 10 states even with the 3D flag off.
    std::vector<StreamingState> surface = streamingStates(28, 0, 10, 5, false, rainbow);
    ASSERT_EQ(surface.size(), 100u);
    EXPECT_EQ(surface[0].position, (PointXYZ{0, 0, 0}));
    EXPECT_EQ(surface[99].position, (PointXYZ{45, 0, 9}));
    EXPECT_EQ(surface[50].color, rainbow.back());
    EXPECT_TRUE(streamingStates(23, 0, 10, 5, false, rainbow).empty());
    EXPECT_TRUE(streamingStates(25, 0, 0, 5, false, rainbow).empty());
}

TEST(DemoFormulas, BuildNumbers)
{
    // Many series or many years alone are enough to bring the resolution down to 16, as 32 by 5
    // and 1 by 32 show. Zero series gives the same 64 as one.
    struct Resolution {
        int64_t series, years, resolution;
    } resolutions[] = {{1, 1, 64}, {0, 1, 64}, {32, 5, 16}, {1, 32, 16}, {100, 30, 16}, {5, 10, 25}, {3, 2, 41}};
    for (const Resolution& r : resolutions)
        EXPECT_EQ(candlestickResolution(r.series, r.years), r.resolution) << r.series << " " << r.years;

    // The thickness is 30 / years but at least 3: four years give 7.5, while 11 years would give
    // about 2.7 and are raised to 3.
    struct Border {
        int64_t years;
        double thickness;
    } borders[] = {{5, 6}, {20, 3}, {10, 3}, {11, 3}, {1, 30}, {4, 7.5}};
    for (const Border& b : borders)
        EXPECT_DOUBLE_EQ(ohlcBorderThickness(b.years), b.thickness) << b.years;

    // The radii are the squares of 5, 6 and 7 over 64. The top of one piece equals the bottom of
    // the next, so the funnel has no step between them.
    FunnelRadii first = funnelRadii(0, 2), second = funnelRadii(1, 2);
    EXPECT_FLOAT_EQ(first.bottom, 25.0f / 64);
    EXPECT_FLOAT_EQ(first.top, 36.0f / 64);
    EXPECT_FLOAT_EQ(second.bottom, 36.0f / 64);
    EXPECT_FLOAT_EQ(second.top, 49.0f / 64);

    HeatScale heat = heatScale();
    ASSERT_EQ(heat.ratios.size(), 11u);
    ASSERT_EQ(heat.values.size(), 10u);
    EXPECT_EQ(heat.ratios.front(), 0);
    EXPECT_EQ(heat.ratios.back(), 1);
    EXPECT_EQ(heat.values.front(), -1);
    EXPECT_NEAR(heat.values.back(), 0.8, 1e-6);
    // Ten values fill the ten gaps between eleven ratios. A value is the lower ratio of its gap,
    // mapped from 0..1 to -1..1, so the last is 2 * 0.9 - 1 = 0.8.
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(heat.values[k], 2 * heat.ratios[k] - 1);

    // A count of n gives n - 2 values k / (n - 2), beginning at 0 and ending before 1. Three
    // therefore leaves the single value 0, and two leaves none.
    EXPECT_EQ(mapScaleValues(9), (std::vector<double>{0, 1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7}));
    EXPECT_EQ(mapScaleValues(3), (std::vector<double>{0}));
    EXPECT_TRUE(mapScaleValues(2).empty());
}

TEST(DemoFormulas, YearTitlesSeriesNamesAndAxisLabels)
{
    // The titles end at 2013 whatever the count, so the first year is 2014 - count: 2011 for
    // three, 2009 for five.
    NSmartPtr<NArray> years = yearTitles(3);
    ASSERT_EQ(years->count(), 3u);
    EXPECT_EQ(testsupport::utf8(NQueryClass<NString>(years->objectAtIndexNR(0))), "2011");
    EXPECT_EQ(testsupport::utf8(NQueryClass<NString>(years->objectAtIndexNR(2))), "2013");
    EXPECT_EQ(testsupport::utf8(NQueryClass<NString>(yearTitles(5)->objectAtIndexNR(0))), "2009");
    EXPECT_EQ(yearTitles(0)->count(), 0u);

    // The index counts from zero and the shown number from one; the text around it comes from the
    // format passed in.
    EXPECT_EQ(testsupport::utf8(seriesName(NSTR("Series %d"), 0)), "Series 1");
    EXPECT_EQ(testsupport::utf8(seriesName(NSTR("Serie %d"), 41)), "Serie 42");

    // Streaming x labels drop the fraction towards zero, so -2.7 becomes -2, not -3. Other labels
    // are rounded to two decimals; -0.005 gives -0.01 because its nearest double lies slightly
    // beyond the half.
    struct Label {
        double value;
        bool streamingX;
        const char* text;
    } labels[] = {{1234.9, true, "1234"},   {-2.7, true, "-2"},       {0, true, "0"},
                  {3.14159, false, "3.14"}, {-0.005, false, "-0.01"}, {1234.9, false, "1234.90"}};
    for (const Label& l : labels)
        EXPECT_EQ(testsupport::utf8(axisLabel(l.value, l.streamingX)), l.text) << l.value;
    EXPECT_TRUE(isStreamingType(24));
    EXPECT_TRUE(isStreamingType(28));
    EXPECT_FALSE(isStreamingType(23));
    EXPECT_FALSE(isStreamingType(29));
}

} // namespace demoformulastests
