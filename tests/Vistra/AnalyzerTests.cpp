// The public point analyzers: value-dimension codes, the peak detector's
// switches, which point objects each kind answers, and the trend line
// against numpy's least-squares fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "GrafonPoint.h"
#include "TestSupport.h"
#include "VistraPointAnalyzer.h"
#include "VistraSmootherAccess.h"
#include "VistraTestSupport.h"

using vistra::AnalyzerAccess;
using vistra::VistraPointAnalyzer;

namespace analyzertests {

// The tests set up public analyzers and check them from two sides: through their own getters and
// through the core object that AnalyzerAccess hands out. The peak test compares the returned
// pointers with the input list, while the trend test sends its points as text to a Python script
// and reads back two line ends to compare. coreX and coreY serve both by reading state 0 of a
// point's core object; they dereference the pointer unchecked, so callers rule out null first.
double coreX(const std::shared_ptr<vistra::VistraPoint>& point)
{
    return vistra::PointAccess::point3D(*point)->state(0)->x();
}

double coreY(const std::shared_ptr<vistra::VistraPoint>& point)
{
    return vistra::PointAccess::point3D(*point)->state(0)->y();
}

} // namespace analyzertests

TEST(Analyzer, DimensionCodesMapToTheCoreFlagsAndUnknownCodesBecomeX)
{
    // Each row holds the code to set, the flag the core must store and the code read back. Code 3
    // is stored as 4096 and reads as 3; code 9 is stored as 1, the flag of code 0, and so reads as
    // 0.
    const struct {
        uint64_t code;
        uint32_t flag;
        uint64_t read;
    } cases[] = {{0, 1, 0},    {1, 2, 1},    {2, 4, 2}, {3, 4096, 3}, {4, 8192, 4},
                 {5, 1024, 5}, {6, 2048, 6}, {7, 1, 0}, {9, 1, 0},    {UINT64_MAX, 1, 0}};
    std::shared_ptr<VistraPointAnalyzer> analyzers[] = {vistra::VistraOLSTrendDetector::create(),
                                                        vistra::VistraPeakDetector::create()};
    for (const std::shared_ptr<VistraPointAnalyzer>& analyzer : analyzers) {
        GrafonPointAnalyzer* core = AnalyzerAccess::analyzer3D(*analyzer);
        // The defaults are read before the loop below overwrites them.
        EXPECT_EQ(analyzer->stepDimension(), 0u);
        EXPECT_EQ(analyzer->valueDimension(), 1u);
        for (const auto& c : cases) {
            analyzer->setStepDimension(c.code);
            EXPECT_EQ(core->m_stepDimension, c.flag) << c.code;
            EXPECT_EQ(analyzer->stepDimension(), c.read) << c.code;
            analyzer->setValueDimension(c.code);
            EXPECT_EQ(core->m_valueDimension, c.flag) << c.code;
            EXPECT_EQ(analyzer->valueDimension(), c.read) << c.code;
        }
    }
}

TEST(Analyzer, APeakDetectorStartsWithTheCoreDefaultsAndWritesItsSwitches)
{
    auto detector = vistra::VistraPeakDetector::create();
    EXPECT_TRUE(detector->findMin());
    EXPECT_TRUE(detector->findMax());
    EXPECT_FALSE(detector->absoluteThreshold());
    EXPECT_DOUBLE_EQ(detector->threshold(), 0.3);
    EXPECT_EQ(detector->windowWidth(), 5u);

    // setFindMax is not called, so m_findMaxima still being true below shows that this setter
    // changes its own switch alone.
    detector->setFindMin(false);
    detector->setAbsoluteThreshold(true);
    detector->setThreshold(2.5);
    detector->setWindowWidth(9);
    auto* core = NQueryClass<GrafonPeakDetector>(AnalyzerAccess::analyzer3D(*detector));
    ASSERT_TRUE(core);
    EXPECT_FALSE(core->m_findMinima);
    EXPECT_TRUE(core->m_findMaxima);
    EXPECT_TRUE(core->m_absoluteThreshold);
    EXPECT_EQ(core->m_threshold, 2.5);
    EXPECT_EQ(core->m_windowWidth, 9u);
}

TEST(Analyzer, APeakDetectorAnswersTheGivenPointObjectsInTheCoreOrder)
{
    // A flat line with one spike up and one down; nulls in between are
    // skipped.
    VistraPointAnalyzer::Points points;
    for (int i = 0; i < 21; ++i) {
        // Point 6 rises to 10, point 14 falls to -10 and the rest stay at 0.
        double y = i == 6 ? 10 : i == 14 ? -10 : 0;
        points.push_back(vistratest::point(i, y));
        if (i % 5 == 0)
            points.push_back(nullptr);
    }
    auto detector = vistra::VistraPeakDetector::create();
    VistraPointAnalyzer::Points peaks = detector->analyzePoints(points);
    ASSERT_FALSE(peaks.empty());
    bool up = false, down = false;
    for (const auto& peak : peaks) {
        ASSERT_TRUE(peak);
        // This compares pointers, so a new point with equal coordinates would fail.
        EXPECT_NE(std::find(points.begin(), points.end(), peak), points.end()) << "not an input object";
        up |= analyzertests::coreX(peak) == 6;
        down |= analyzertests::coreX(peak) == 14;
    }
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);

    // Only the maxima, for the one state there is.
    detector->setFindMin(false);
    peaks = detector->analyzePoints(points, 0);
    ASSERT_EQ(peaks.size(), 1u);
    // The list holds nulls, so the lambda tests the pointer before coreX dereferences it. The
    // nulls after points 0 and 5 put point 6 at position 8, so the spike is looked up by its x and
    // not by index.
    auto spike =
        std::find_if(points.begin(), points.end(), [](const auto& p) { return p && analyzertests::coreX(p) == 6; });
    ASSERT_NE(spike, points.end());
    EXPECT_EQ(peaks[0], *spike);
}

TEST(Analyzer, TheTrendLineIsNumpysLeastSquaresFitOnNewPoints)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> xDist(-50, 150), noise(-20, 20);
    VistraPointAnalyzer::Points points;
    std::ostringstream input;
    // Seventeen significant digits carry a double through text unchanged, so Python fits the very
    // same values and x can be compared exactly below.
    input.precision(17);
    for (int i = 0; i < 50; ++i) {
        double x = xDist(random), y = 0.7 * x - 12 + noise(random);
        points.push_back(vistratest::point(x, y));
        input << x << ' ' << y << '\n';
    }
    auto detector = vistra::VistraOLSTrendDetector::create();
    VistraPointAnalyzer::Points line = detector->analyzePoints(points);
    ASSERT_EQ(line.size(), 2u);
    for (const auto& end : line)
        EXPECT_EQ(std::find(points.begin(), points.end(), end), points.end()) << "an input object came back";

    // The ends lie above the first and last points' steps, on numpy's line.
    input << "at " << analyzertests::coreX(points.front()) << ' ' << analyzertests::coreX(points.back()) << '\n';
    // The script prints one line for each value after "at", and repr writes enough digits to read
    // the same double back.
    std::istringstream expected(testsupport::runPython(R"(
import sys, numpy
xs, ys = [], []
for line in sys.stdin:
    f = line.split()
    if f[0] == 'at': at = [float(f[1]), float(f[2])]
    else: xs.append(float(f[0])); ys.append(float(f[1]))
slope, intercept = numpy.polyfit(xs, ys, 1)
for x in at: print(repr(float(x)), repr(float(slope * x + intercept)))
)",
                                                       input.str()));
    // The ends are expected in input order, first point and then last, whichever has the smaller
    // x.
    for (const auto& end : line) {
        double x = 0, y = 0;
        ASSERT_TRUE(expected >> x >> y);
        EXPECT_EQ(analyzertests::coreX(end), x);
        // The tolerance is relative: for a y of 50 it is 5e-8.
        EXPECT_NEAR(analyzertests::coreY(end), y, 1e-9 * std::fabs(y));
    }

    // Every point on one step: no line.
    VistraPointAnalyzer::Points upright = {vistratest::point(3, 1), vistratest::point(3, 2)};
    // With both x equal to 3 the spread in x is 0, and a least-squares slope would divide by it.
    EXPECT_TRUE(detector->analyzePoints(upright).empty());
}
