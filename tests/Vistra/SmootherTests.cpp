// The public data smoothers: the resolution the core keeps, the very core
// smoother reaching the series, and the Lagrange curve against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "GrafonPoint.h"
#include "NMutableArray.h"
#include "TestSupport.h"
#include "VistraDataSmoother.h"
#include "VistraSmootherAccess.h"
#include "VistraTestSupport.h"

using vistra::SmootherAccess;
using vistra::VistraDataSmoother;

namespace smoothertests {

// Pairs a factory for a public smoother with the class name its core object must report, so one
// loop can test every kind and name the failing one.
struct Kind {
    const char* name;
    std::function<std::shared_ptr<VistraDataSmoother>()> make;
    const char* coreClass;
};

// Each entry makes a fresh smoother on every call, so a test starts from the default resolution
// and not from what an earlier one set.
const Kind kKinds[] = {
    {"spline", [] { return vistra::VistraDataSmootherSpline::create(); }, GrafonDataSmootherSpline_className},
    {"sbezier", [] { return vistra::VistraDataSmootherSBezier::create(); }, GrafonDataSmootherSBezier_className},
    {"tbezier", [] { return vistra::VistraDataSmootherTBezier::create(); }, GrafonDataSmootherTBezier_className},
    {"lagrange", [] { return vistra::VistraDataSmootherLagrange::create(); }, GrafonDataSmootherLagrange_className},
};

} // namespace smoothertests

TEST(Smoother, EachKindWrapsItsCoreSmootherAndKeepsTheResolutionWithinBounds)
{
    // Values are held to 2 through 1024, both ends included: 1 and -7 read back as 2, 5000 as
    // 1024. The last row fixes the order of the steps, since clamping before the cut to 32 bits
    // would give 1024 instead of 100.
    const struct {
        int64_t given;
        int64_t read;
    } resolutions[] = {{1, 2},
                       {5000, 1024},
                       {512, 512},
                       {2, 2},
                       {1024, 1024},
                       {-7, 2},
                       // Truncated to 32 bits first: 2^32 + 100 is 100.
                       {(int64_t(1) << 32) + 100, 100}};
    for (const smoothertests::Kind& kind : smoothertests::kKinds) {
        std::shared_ptr<VistraDataSmoother> smoother = kind.make();
        // Taken once, before any resolution is set, so the checks below show that each new value
        // reaches this same core object.
        GrafonDataSmoother* core = SmootherAccess::smoother3D(*smoother);
        ASSERT_TRUE(core) << kind.name;
        EXPECT_STREQ(core->className(), kind.coreClass) << kind.name;
        // The default has to be read before the loop below overwrites it.
        EXPECT_EQ(smoother->resolution(), 32) << kind.name;
        for (const auto& r : resolutions) {
            smoother->setResolution(r.given);
            EXPECT_EQ(smoother->resolution(), r.read) << kind.name << " " << r.given;
            EXPECT_EQ(core->resolution(), r.read) << kind.name << " " << r.given;
        }
    }
}

TEST(Smoother, ASeriesHandsTheVeryCoreSmootherToItsCoreSeries)
{
    auto series = vistratest::TestSeries::create();
    GrafonSeries* series3D = vistra::SeriesAccess::series3D(*series);
    auto smoother = vistra::VistraDataSmootherTBezier::create();
    series->setDataSmoother(smoother);
    EXPECT_EQ(series->dataSmoother(), smoother);
    // Compares the objects themselves: a copy with equal settings would fail here.
    EXPECT_EQ(series3D->dataSmoother(), SmootherAccess::smoother3D(*smoother));

    // The series shares the core smoother: a later resolution reaches it,
    // and it outlives the public smoother the series no longer holds.
    smoother->setResolution(7);
    EXPECT_EQ(series3D->dataSmoother()->resolution(), 7);
    auto lagrange = vistra::VistraDataSmootherLagrange::create();
    series->setDataSmoother(lagrange);
    EXPECT_EQ(series3D->dataSmoother(), SmootherAccess::smoother3D(*lagrange));
    // The series took the Lagrange smoother just above, so the local pointer should be the last
    // owner. If the series still held the old smoother, the weak pointer would not expire after
    // the reset.
    std::weak_ptr<VistraDataSmoother> gone = smoother;
    smoother.reset();
    EXPECT_TRUE(gone.expired());

    // Null is a valid argument: it clears the smoother on the public series and on the core one.
    series->setDataSmoother(nullptr);
    EXPECT_FALSE(series->dataSmoother());
    EXPECT_FALSE(series3D->dataSmoother());
}

TEST(Smoother, TheLagrangeCurveIsNumpysPolynomialThroughThePoints)
{
    // Five points with distinct x determine one polynomial of degree 4, so numpy's fit of that
    // degree passes through them all. The x values are unevenly spaced and must stay ascending,
    // because the first and last serve as the curve's bounds below.
    const double xs[] = {0.0, 1.5, 2.0, 3.75, 5.0};
    const double ys[] = {1.0, -2.0, 0.5, 4.0, 3.0};
    auto smoother = vistra::VistraDataSmootherLagrange::create();
    smoother->setResolution(16);
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (int i = 0; i < 5; ++i)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(xs[i], ys[i])));
    NSmartPtr<NMutableArray> curve = SmootherAccess::smoother3D(*smoother)->extendedPointsForPoints(points, false, 1);
    ASSERT_TRUE(curve);
    ASSERT_GT(curve->count(), 5u * 4);

    std::ostringstream input;
    // Seventeen significant digits carry a double through text unchanged, so numpy evaluates at
    // exactly the x the curve reported.
    input.precision(17);
    for (int i = 0; i < 5; ++i)
        input << xs[i] << ' ' << ys[i] << '\n';
    std::vector<std::pair<double, double>> got;
    for (uint64_t i = 0; i < curve->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(curve->objectAtIndexNR(i));
        ASSERT_TRUE(point && point->state(0));
        got.emplace_back(point->state(0)->x(), point->state(0)->y());
        // The x prefix tells the script this is a place to evaluate, not a point to fit. It prints
        // one value per such line in the same order, which lets the loop below pair results by
        // position.
        input << "x " << got.back().first << '\n';
    }
    std::istringstream expected(testsupport::runPython(R"(
import sys, numpy
xs, ys, at = [], [], []
for line in sys.stdin:
    f = line.split()
    if f[0] == 'x': at.append(float(f[1]))
    else: xs.append(float(f[0])); ys.append(float(f[1]))
c = numpy.polyfit(xs, ys, 4)
for x in at: print(repr(float(numpy.polyval(c, x))))
)",
                                                       input.str()));
    double lo = xs[0], hi = xs[4];
    for (const auto& [x, y] : got) {
        double want = 0;
        // Stops if numpy printed too few values, so no point is compared with the initial 0.
        ASSERT_TRUE(expected >> want);
        EXPECT_GE(x, lo - 1e-12);
        EXPECT_LE(x, hi + 1e-12);
        // The tolerance is relative above 1 and absolute below: a wanted 40 allows 4e-8, a wanted
        // 0.5 allows 1e-9.
        EXPECT_NEAR(y, want, 1e-9 * std::max(1.0, std::fabs(want))) << "at x " << x;
    }
}
