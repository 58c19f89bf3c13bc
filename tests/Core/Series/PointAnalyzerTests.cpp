// Point analyzers: the least-squares trend against Python's statistics
// module, its state layout by index, and the moving-mean peak detector on
// the worked cases, short series and flat trends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GrafonPoint.h"
#include "GrafonPointAnalyzer.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "TestSupport.h"

namespace pointanalyzertests {

// Each pair becomes a point with one state, which time index 0 addresses. The order of the pairs
// is kept, so positions in an analyzer's result can be compared with positions in the list.
NSmartPtr<NMutableArray> xyPoints(const std::vector<std::pair<double, double>>& values)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (auto [x, y] : values)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(x, y)));
    return points;
}

NSmartPtr<NMutableArray> valuePoints(const std::vector<double>& values)
{
    std::vector<std::pair<double, double>> xy;
    // The position doubles as x: {4, 7} becomes the points (0, 4) and (1, 7).
    for (size_t i = 0; i < values.size(); ++i)
        xy.push_back({double(i), values[i]});
    return xyPoints(xy);
}

GrafonPointState* firstState(NArray* points, uint64_t i, uint64_t t = 0)
{
    // The cast is used without a check, so the element at i must be a GrafonPoint. The answer is a
    // plain pointer that keeps nothing alive, so callers hold on to the array while they read it.
    return NQueryClass<GrafonPoint>(points->objectAtIndexNR(i))->state(t);
}

TEST(PointAnalyzer, TrendOfALineGivesItsEnds)
{
    NSmartPtr<GrafonOLSTrendDetector> detector = GrafonOLSTrendDetector::olsTrendDetector();
    // These points lie exactly on y = 2x + 1, so the fit has no error to spread: slope 2,
    // intercept 1, and ends at (0, 1) and (2, 5).
    NSmartPtr<NMutableArray> points = xyPoints({{0, 1}, {1, 3}, {2, 5}});
    double slope = 0, intercept = 0;
    ASSERT_TRUE(detector->calcTrend(&slope, &intercept, points, 0));
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 1);
    // The three points are reduced to the two ends of the fitted line, which is all that drawing
    // it takes.
    NSmartPtr<NMutableArray> result = detector->analyzePoints(points, 0);
    ASSERT_EQ(result->count(), 2u);
    EXPECT_DOUBLE_EQ(firstState(result, 0)->y(), 1);
    EXPECT_DOUBLE_EQ(firstState(result, 1)->y(), 5);
    EXPECT_DOUBLE_EQ(firstState(result, 1)->x(), 2);
    // The given points stay as they were.
    EXPECT_EQ(firstState(points, 0)->y(), 1);

    // Empty and null input both answer an empty array rather than null, so the count can be read
    // without a check.
    EXPECT_EQ(detector->analyzePoints(NMutableArray::mutableArray(), 0)->count(), 0u);
    EXPECT_EQ(detector->analyzePoints(nullptr, -1)->count(), 0u);
}

TEST(PointAnalyzer, TrendAtALaterIndexLeavesTheEarlierOnesNull)
{
    NSmartPtr<GrafonOLSTrendDetector> detector = GrafonOLSTrendDetector::olsTrendDetector();
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    // Point i at time t gets y = (t + 1) * i + t, a line of slope t + 1 and intercept t. The
    // trends of the three indexes thus differ, and reading the wrong index gives the wrong ends.
    for (int i = 0; i < 3; ++i) {
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        for (int t = 0; t < 3; ++t)
            states->addObject(GrafonPointState::pointState(i, (t + 1) * i + t));
        points->addObject(GrafonPoint::pointWithStates(states));
    }
    // At index 2 the line is y = 3i + 2, so over i = 0 to 2 its ends are 2 and 8.
    NSmartPtr<NMutableArray> result = detector->analyzePoints(points, 2);
    ASSERT_EQ(result->count(), 2u);
    GrafonPoint* first = NQueryClass<GrafonPoint>(result->objectAtIndexNR(0));
    // The earlier slots are filled with null so that the trend stands at the same time index as
    // the states it was made from.
    EXPECT_EQ(first->state(0), nullptr);
    EXPECT_EQ(first->state(1), nullptr);
    ASSERT_NE(first->state(2), nullptr);
    EXPECT_DOUBLE_EQ(first->state(2)->y(), 2);
    EXPECT_DOUBLE_EQ(NQueryClass<GrafonPoint>(result->objectAtIndexNR(1))->state(2)->y(), 8);

    // All states: one trend per index.
    NSmartPtr<NMutableArray> all = detector->analyzePoints(points, -1);
    // Still two points, now with three states each. The far ends, at i = 2, are 2, 5 and 8 for t =
    // 0, 1 and 2.
    ASSERT_EQ(all->count(), 2u);
    for (uint64_t t = 0; t < 3; ++t)
        EXPECT_DOUBLE_EQ(firstState(all, 1, t)->y(), (t + 1) * 2.0 + t) << t;
}

TEST(PointAnalyzer, TrendOverOneSharedStepGivesNoPoints)
{
    NSmartPtr<GrafonOLSTrendDetector> detector = GrafonOLSTrendDetector::olsTrendDetector();
    // Both sets have no spread in x, the second because it is a single point. The slope divides by
    // that spread, so no line exists and the answer is an empty array with a message in the log.
    for (auto values : std::vector<std::vector<std::pair<double, double>>>{{{3, 1}, {3, 5}, {3, 2}}, {{7, 4}}}) {
        NSmartPtr<NMutableArray> points = xyPoints(values);
        NSmartPtr<NMutableArray> result;
        // The result is declared outside the lambda because captureDebugOutput returns the log
        // text and not what the call produced.
        std::string logged = testsupport::captureDebugOutput([&] { result = detector->analyzePoints(points, 0); });
        EXPECT_EQ(result->count(), 0u);
        EXPECT_NE(logged.find("trend line cannot be computed"), std::string::npos);
    }
}

TEST(PointAnalyzer, TrendAgreesWithPythonOnRandomData)
{
    // The seed is fixed, so a failure can be repeated. The standard leaves the distribution's
    // exact numbers to the library, which does no harm here, since Python is sent the very values
    // used.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> spread(-50, 50);
    std::ostringstream input;
    // Seventeen significant digits bring a double back unchanged, so both sides fit the same
    // numbers.
    input.precision(17);
    std::vector<NSmartPtr<NMutableArray>> sets;
    for (int set = 0; set < 20; ++set) {
        std::vector<std::pair<double, double>> values;
        // The sets grow from 3 points to 3 + 19 * 7 = 136.
        int n = 3 + set * 7;
        for (int i = 0; i < n; ++i) {
            values.push_back({spread(random), spread(random)});
            input << values.back().first << " " << values.back().second << " ";
        }
        input << "\n";
        sets.push_back(xyPoints(values));
    }
    // Each input line is one set with x and y in turn, so v[0::2] holds the x values and v[1::2]
    // the y values. One result line per set keeps the output in the order of the sets.
    std::string output = testsupport::runPython("import sys, statistics\n"
                                                "for line in sys.stdin:\n"
                                                "    v = [float(t) for t in line.split()]\n"
                                                "    r = statistics.linear_regression(v[0::2], v[1::2])\n"
                                                "    print(repr(r.slope), repr(r.intercept))\n",
                                                input.str());
    std::istringstream expected(output);
    NSmartPtr<GrafonOLSTrendDetector> detector = GrafonOLSTrendDetector::olsTrendDetector();
    for (size_t set = 0; set < sets.size(); ++set) {
        double pySlope = 0, pyIntercept = 0, slope = 0, intercept = 0;
        // A set without an output line stops the test here, instead of being compared with
        // leftover values.
        ASSERT_TRUE(expected >> pySlope >> pyIntercept) << set;
        ASSERT_TRUE(detector->calcTrend(&slope, &intercept, sets[set], 0));
        // The tolerance is relative for large values and absolute for small ones: a slope of 5
        // allows 5e-9, a slope of 0.02 still allows 1e-9.
        EXPECT_NEAR(slope, pySlope, 1e-9 * std::max(1.0, std::fabs(pySlope))) << set;
        EXPECT_NEAR(intercept, pyIntercept, 1e-9 * std::max(1.0, std::fabs(pyIntercept))) << set;
    }
}

TEST(PointAnalyzer, PeaksStandOutFromTheMovingMean)
{
    struct Row {
        const char* name;
        std::vector<double> values;
        uint64_t window;
        // These are positions in values. In the "dip" row position 6 is the -10 itself, so a value
        // far below the mean is found as well as one far above it.
        std::vector<uint64_t> found;
    } rows[] = {
        {"single spike", {0, 0, 0, 0, 0, 10, 0, 0}, 5, {5}},
        {"window 0", {0, 0, 10, 0}, 0, {}},
        // Fewer values than the window: the mean is over those there are.
        {"short flat", {10, 10, 10}, 5, {}},
        {"short spike", {0, 0, 0, 0, 0, 0, 9}, 10, {6}},
        // Range [0, 101]: b = 30.3, wiggles are no peaks.
        {"high plateau", {100, 100.5, 101, 100.2, 100.9, 100, 101, 100.4}, 5, {}},
        // The point after the dip is compared with a mean the dip pulled down.
        {"dip", {5, 5, 5, 5, 5, 5, -10, 5}, 3, {6, 7}},
    };
    for (const Row& row : rows) {
        NSmartPtr<GrafonPeakDetector> detector = GrafonPeakDetector::peakDetector();
        // The width has to be set before the analysis. A width of 0 leaves nothing to average, and
        // the row for it expects no peaks.
        detector->m_windowWidth = row.window;
        NSmartPtr<NMutableArray> points = valuePoints(row.values);
        NSmartPtr<NMutableArray> result = detector->analyzePoints(points, 0);
        // The loop below indexes the result by the size of found, so a differing count must end
        // the test first.
        ASSERT_EQ(result->count(), row.found.size()) << row.name;
        for (size_t i = 0; i < row.found.size(); ++i)
            EXPECT_EQ(result->objectAtIndexNR(i), points->objectAtIndexNR(row.found[i])) << row.name;
    }
    NSmartPtr<GrafonPeakDetector> detector = GrafonPeakDetector::peakDetector();
    detector->analyzePoints(valuePoints({100, 100.5, 101}), 0);
    // The smallest value given is 100, yet the minimum is 0: the range reaches down to zero. That
    // is why wiggles of about 1 on a plateau near 100 stay far below the threshold.
    EXPECT_DOUBLE_EQ(detector->m_minValue, 0);
    EXPECT_DOUBLE_EQ(detector->m_maxValue, 101);
    EXPECT_EQ(detector->analyzePoints(NMutableArray::mutableArray(), -1)->count(), 0u);
}

} // namespace pointanalyzertests
