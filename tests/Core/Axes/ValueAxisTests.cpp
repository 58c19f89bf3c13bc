// The value axis: resolution on both sides of the render snapshot, tick
// and cell counts, data updates and streaming, rounded ranges and label
// text.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonValueAxis.h"
#include "NDate.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace valueaxistests {

// Makes new string objects on each call, in the order given. Two arrays with the same texts are
// therefore different objects, and a test that compares labels goes through texts() below.
NSmartPtr<NArray> labels(std::initializer_list<const char*> texts)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const char* text : texts)
        array->addObject(NString::stringWithUTF8String(text));
    return array;
}

// Copies the labels out as std::string, so that EXPECT_EQ compares their characters and prints
// them on a mismatch. Every element has to be an NString, as the cast's result is used unchecked.
std::vector<std::string> texts(NArray* array)
{
    std::vector<std::string> result;
    for (uint64_t i = 0; i < array->count(); ++i)
        result.push_back(NQueryClass<NString>(array->objectAtIndexNR(i))->UTF8String());
    return result;
}

// Builds an axis without a chart or data by writing its fields directly. The two updates come last
// because they work from those fields: a caller that changes a field afterwards and reads the
// render side has to call updateAtomicCache() again, as the flipped axis below does.
NSmartPtr<GrafonValueAxis> rangeAxis(double min, double max, double step, bool hasOffset)
{
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
    axis->m_min = min;
    axis->m_max = max;
    axis->m_step = step;
    axis->m_hasOffset = hasOffset;
    axis->m_length = 300;
    axis->updateTickCount();
    axis->updateAtomicCache();
    return axis;
}

// Gives the chart's data processor labels and a fixed step for the kind
// (none: null) through the stored fallbacks of the system's axis of that
// kind, which the processor reads on a full pass.
void answer(Grafon* chart, GrafonValueAxisKind kind, NArray* ticks, NNumber* step)
{
    // This is the chart's own axis of the kind, not the one under test. The tested axis sees the
    // labels and the step only through the processor, at its next updateData().
    GrafonValueAxis* source = chart->cartesianSystem()->valueAxisForKind(kind);
    source->m_ticks = ticks;
    source->m_stepNumber = step;
    chart->dataProcessor()->prepareData();
}

} // namespace valueaxistests

using valueaxistests::answer;
using valueaxistests::labels;
using valueaxistests::rangeAxis;
using valueaxistests::texts;

// Places the same values with and without the half-slot offset and compares the main side with the
// render side (the Nonatomic calls).
TEST(ValueAxis, CategoriesFlippingAndBaselinesResolveOnBothSides)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(h.chart, 0);
    axis->m_length = 60;
    answer(h.chart, 0, labels({"a", "b", "c"}), nullptr);
    axis->updateData(nullptr, nullptr, false);
    h.frame(); // the snapshot goes through the chart's transaction
    // Three labels on a length of 60 give slots of 20, and the offset puts a value in the middle
    // of its slot: 0 * 20 + 10 = 10 and 2 * 20 + 10 = 50.
    EXPECT_DOUBLE_EQ(axis->resolveCoordinate(0), 10);
    EXPECT_DOUBLE_EQ(axis->resolveCoordinate(2), 50);
    EXPECT_DOUBLE_EQ(axis->resolveCoordinateNonatomic(0), 10);
    EXPECT_DOUBLE_EQ(axis->resolveCoordinateNonatomic(2), 50);
    axis->m_hasOffset = false;
    // The field was written directly, so the snapshot has to be renewed by hand before the frame
    // carries it over. Without the offset the three labels span two gaps of 30, which puts index 2
    // at 60.
    axis->updateAtomicCache();
    h.frame();
    EXPECT_DOUBLE_EQ(axis->resolveCoordinate(0), 0);
    EXPECT_DOUBLE_EQ(axis->resolveCoordinate(2), 60);
    EXPECT_DOUBLE_EQ(axis->resolveCoordinateNonatomic(2), 60);

    // A width of 10 on a length of 300 gives 30 per unit. Unflipped, -5 would lie at 0, so flipped
    // it lies at 300; zero is the middle of the range and stays at 150 either way.
    NSmartPtr<GrafonValueAxis> flipped = rangeAxis(-5, 5, 1, true);
    flipped->m_isFlipped = true;
    flipped->m_hasOffset = false;
    flipped->updateAtomicCache();
    EXPECT_DOUBLE_EQ(flipped->resolveCoordinate(-5), 300);
    EXPECT_DOUBLE_EQ(flipped->resolveCoordinateNonatomic(-5), 300);
    EXPECT_DOUBLE_EQ(flipped->resolveZero(), 150);
}

// Sends random values to a position and back on both sides. The fixed seed repeats the same 400
// axes on every run, so a trial number in a failure can be reproduced.
TEST(ValueAxis, ResolutionRoundTripsAndTheRenderSideAgrees)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    drawertest::DrawerHarness h;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(h.chart, trial % 6);
        // The harness is shared by all trials, so labels or a step left by an earlier trial of
        // this kind have to be cleared first.
        answer(h.chart, trial % 6, nullptr, nullptr);
        // Kind and shape share their parity: kinds 0, 2 and 4 meet shapes 0 and 2, kinds 1, 3 and
        // 5 meet shapes 1 and 3.
        const int shape = trial % 4; // 0 linear, 1 logarithmic, 2 category, 3 zero span
        axis->m_hasOffset = unit(random) < 0.5;
        axis->m_isFlipped = unit(random) < 0.5;
        axis->m_length = 1 + unit(random) * 1000;
        double value;
        if (shape == 2) {
            answer(h.chart, trial % 6, labels({"a", "b", "c", "d", "e"}), nullptr);
            // Five labels have the indices 0 to 4; fractions between them have to survive the
            // round trip too.
            value = unit(random) * 4;
        } else if (shape == 3) {
            answer(h.chart, trial % 6, nullptr, NNumber::numberWithDouble(unit(random) < 0.5 ? 0 : 2));
            value = 3;
        } else {
            axis->m_isLogarithmic = shape == 1;
            axis->m_logarithmBase = shape == 1 ? 2 + unit(random) * 10 : 10;
            double lo = (unit(random) - 0.5) * 1e4;
            // The added 1e-3 keeps the range wider than zero even when the random part is 0.
            double hi = lo + unit(random) * 1e4 + 1e-3;
            if (shape == 1) {
                // A logarithm needs positive ends: exp() of 0 to 5 is at least 1, and the upper
                // end is at least twice the lower, so the exponents never coincide.
                lo = std::exp(unit(random) * 5);
                hi = lo * (2 + unit(random) * 1e5);
            }
            value = lo + unit(random) * (hi - lo);
            axis->updateData(NNumber::numberWithDouble(lo), NNumber::numberWithDouble(hi), false);
        }
        // Both ends get the same number here, so only the labels or the fixed step can give these
        // axes a usable scale.
        if (shape >= 2) {
            NSmartPtr<NNumber> three = NNumber::numberWithDouble(3);
            axis->updateData(three, three, false);
        }
        h.frame(); // the snapshot goes through the chart's transaction
        const double position = axis->resolveCoordinate(value);
        ASSERT_TRUE(std::isfinite(position));
        // The tolerance is relative above 1 and absolute below it: 5e-6 for a value of 5000, 1e-9
        // for 0.5.
        EXPECT_NEAR(axis->inverseResolveCoordinate(position), value, 1e-9 * std::max(1.0, std::fabs(value)));
        EXPECT_NEAR(axis->resolveCoordinateNonatomic(value), position, 1e-9 * std::max(1.0, std::fabs(position)));
        // The render side inverts the position found on the main side, so a disagreement between
        // the two shows up here as well.
        EXPECT_NEAR(axis->inverseResolveCoordinateNonatomic(position), value, 1e-9 * std::max(1.0, std::fabs(value)));
    }
}

// A data source can fix a step and give one value for both ends: the range
// has no width, and the axis places values by index instead of dividing by
// zero.
TEST(ValueAxis, AFixedRangeWithoutWidthStaysFinite)
{
    for (bool hasOffset : {false, true}) {
        SCOPED_TRACE(hasOffset);
        drawertest::DrawerHarness h;
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(h.chart, 2);
        axis->m_hasOffset = hasOffset;
        axis->m_length = 10;
        // Covers a step of 0 as well as an ordinary one. Either way the step is not null, and both
        // ends stay at 5 instead of being rounded outwards.
        answer(h.chart, 2, nullptr, NNumber::numberWithDouble(hasOffset ? 0 : 2));
        NSmartPtr<NNumber> five = NNumber::numberWithDouble(5);
        axis->updateData(five, five, false);
        h.frame(); // the snapshot goes through the chart's transaction
        EXPECT_EQ(axis->m_min, 5);
        EXPECT_EQ(axis->m_max, 5);
        EXPECT_TRUE(std::isfinite(axis->resolveCoordinate(5)));
        EXPECT_TRUE(std::isfinite(axis->resolveCoordinateNonatomic(5)));
        EXPECT_TRUE(std::isfinite(axis->resolveLength(1)));
        EXPECT_DOUBLE_EQ(axis->resolveCoordinateNonatomic(0.25), axis->resolveCoordinate(0.25));
    }
}

// Zero has no logarithm, so it is placed where the exponent 0 lies, which is also the place of the
// value 1. That is why the two coordinates must be equal.
TEST(ValueAxis, LogarithmicAxesWarnAboutValuesAndBasesTheyCannotTake)
{
    NSmartPtr<GrafonValueAxis> axis = rangeAxis(0, 3, 1, false);
    axis->m_isLogarithmic = true;
    std::string log = testsupport::captureDebugOutput(
        [&] { EXPECT_DOUBLE_EQ(axis->resolveCoordinate(0), axis->resolveCoordinate(1)); });
    const std::string warning =
        "Vistrane warning: inappropriate value for logarithmic axis 0.000000 is resolved to 0. The chart may be wrong.";
    // Has to stop the test on a miss: npos + 1 wraps to 0, and the search for a second warning
    // below would then start from the beginning.
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << "once per call";
    // The base is the second argument. A negative one gives 0 and an error message instead of NaN.
    log = testsupport::captureDebugOutput([] { EXPECT_EQ(GrafonValueAxis::calcLog(8, -2), 0); });
    EXPECT_NE(log.find("Vistrane error: inappropriate logarithm base for logarithmic axis -2.000000."),
              std::string::npos)
        << log;
}

TEST(ValueAxis, RangesRoundToReadableSteps)
{
    struct Case {
        const char* name;
        double lo, hi;
        bool hasOffset, alwaysShowZero, logarithmic;
        double min, max;
        int count;
    };
    // The last column counts steps, not ticks: 3..97 becomes 0..100 in 5 steps of 20. Without an
    // offset, data ending exactly on a step gets one more, so 0..100 grows to 120. In the
    // logarithmic rows lo and hi are exponents and the steps stay whole: 12 / 6 = 2 and 20 / 10 =
    // 2, while 11 is prime and remains a single step.
    const Case cases[] = {
        {"empty range at zero", 0, 0, true, false, false, -1.5, 1.5, 6},
        {"empty range at zero without offset", 0, 0, false, false, false, -1.5, 1.5, 6},
        {"data 3..97 with offset", 3, 97, true, false, false, 0, 100, 5},
        {"data 0..100 with offset", 0, 100, true, false, false, 0, 100, 5},
        {"data 0..100 without offset", 0, 100, false, false, false, 0, 120, 6},
        {"negative data shows zero", -37, -2, true, true, false, -40, 0, 2},
        {"log exponents", 0.3, 2.7, true, false, true, 0, 3, 3},
        {"log span 12", 0, 12, true, false, true, 0, 12, 6},
        {"log span 11", 0, 11, true, false, true, 0, 11, 1},
        {"log span 20", 0, 20, true, false, true, 0, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
        axis->m_hasOffset = c.hasOffset;
        axis->m_alwaysShowZero = c.alwaysShowZero;
        axis->m_isLogarithmic = c.logarithmic;
        double min = 0, max = 0;
        int count = 0;
        axis->beautifyMinMax(c.lo, c.hi, min, max, count);
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_DOUBLE_EQ(max, c.max);
        EXPECT_EQ(count, c.count);
        axis->calcBeautifulMinMaxStep(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(axis->m_step, (c.max - c.min) / c.count);
    }
    NSmartPtr<GrafonValueAxis> percent = GrafonValueAxis::valueAxis(nullptr, 2);
    // Percentages stop at -100, so -130 is cut off there, while 42 goes up to the next multiple of
    // the step, 50.
    percent->calcPercentMinMaxStep(-130, 42);
    EXPECT_EQ(percent->m_min, -100);
    EXPECT_EQ(percent->m_max, 50);
    EXPECT_EQ(percent->m_step, 10);
}

TEST(ValueAxis, TickAndCellCountsStayWithinRange)
{
    NSmartPtr<GrafonValueAxis> azimuth = GrafonValueAxis::valueAxis(nullptr, 6);
    azimuth->m_max = 360;
    azimuth->m_step = 45;
    azimuth->updateTickCount();
    // 360 falls on the same direction as 0, so the circle has 360 / 45 = 8 ticks, without the
    // extra closing tick a straight axis has.
    EXPECT_EQ(azimuth->m_tickCount, 8);

    // No step yet: the control cells count by the data's own spacing.
    NSmartPtr<GrafonValueAxis> noStep = GrafonValueAxis::valueAxis(nullptr, 0);
    noStep->m_max = 10;
    noStep->m_controlValuesCellStep = 2;
    noStep->updateTickCount();
    EXPECT_EQ(noStep->m_tickCount, 1);
    // 10 / 2 = 5 spacings, plus one for the cell at the start.
    EXPECT_EQ(noStep->m_controlCellCount, 6);

    // A step tiny against the range saturates instead of overflowing.
    NSmartPtr<GrafonValueAxis> huge = GrafonValueAxis::valueAxis(nullptr, 0);
    huge->m_max = 1e300;
    huge->m_step = 1e-3;
    huge->m_cellMax = 1e300;
    huge->m_cellStep = 1;
    huge->m_controlValuesCellStep = 1;
    huge->updateTickCount();
    // 1e300 / 1e-3 is far beyond int64_t, and converting such a double is undefined. The bound of
    // 2^50 asks for a very large positive count without fixing where it is capped.
    EXPECT_GT(huge->m_tickCount, int64_t(1) << 50);
    EXPECT_GT(huge->m_cellCount, int64_t(1) << 50);
    EXPECT_GT(huge->m_controlCellCount, int64_t(1) << 50);
    EXPECT_GT(huge->resolveStep(), 0);
}

// updateData() returns whether anything changed, so repeating the same input has to give false.
TEST(ValueAxis, DataUpdatesReportChangesAndStreamingKeepsTheNewestTicks)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(h.chart, 2);
    NSmartPtr<NNumber> lo = NNumber::numberWithDouble(3);
    NSmartPtr<NNumber> hi = NNumber::numberWithDouble(97);
    EXPECT_TRUE(axis->updateData(lo, hi, false));
    EXPECT_FALSE(axis->updateData(lo, hi, false));
    EXPECT_TRUE(axis->m_hasData);
    // 3..97 is rounded to 0..100 in steps of 20: five steps, six ticks.
    EXPECT_EQ(axis->m_tickCount, 6);
    answer(h.chart, 2, labels({"a", "b"}), nullptr);
    EXPECT_TRUE(axis->updateData(nullptr, nullptr, false)) << "gained labels";
    EXPECT_FALSE(axis->updateData(nullptr, nullptr, false));
    // Still two labels, so comparing only the counts would miss this change.
    answer(h.chart, 2, labels({"a", "c"}), nullptr);
    EXPECT_TRUE(axis->updateData(nullptr, nullptr, false)) << "other labels";

    struct Case {
        std::initializer_list<const char*> existing, added, kept;
    };
    // Both rows have seven labels for a limit of five, so two are dropped from the front. In the
    // second row nothing existed before, and the new labels themselves lose their oldest two.
    for (const Case& c : {Case{{"a", "b", "c"}, {"d", "e", "f", "g"}, {"c", "d", "e", "f", "g"}},
                          Case{{}, {"1", "2", "3", "4", "5", "6", "7"}, {"3", "4", "5", "6", "7"}}}) {
        NSmartPtr<GrafonValueAxis> streamed = GrafonValueAxis::valueAxis(nullptr, 0);
        streamed->m_ticks = labels(c.existing);
        streamed->extendTicks(labels(c.added), 5);
        EXPECT_EQ(texts(streamed->m_ticks), texts(labels(c.kept)));
        // Counts the labels dropped from the front.
        EXPECT_EQ(streamed->m_ticksOffset, 2);
    }

    NSmartPtr<GrafonValueAxis> extended = GrafonValueAxis::valueAxis(nullptr, 2);
    extended->m_hasOffset = false;
    extended->m_min = 0;
    extended->m_max = 10;
    double shiftMin = 0, shiftMax = 0;
    EXPECT_FALSE(extended->extendData(nullptr, nullptr, shiftMin, shiftMax));
    EXPECT_TRUE(extended->extendData(NNumber::numberWithDouble(-5), nullptr, shiftMin, shiftMax));
    // The shift is a fraction of the old width: moving the lower end from 0 to -5 adds 5 to a
    // width of 10. A null end leaves its shift at 0.
    EXPECT_DOUBLE_EQ(shiftMin, 0.5);
    EXPECT_DOUBLE_EQ(shiftMax, 0);
}

// Python's "%.2f" is the reference, except that nothing that rounds to zero
// carries a sign (tick values like min + i * step land a hair below zero).
TEST(ValueAxis, LabelsPrintTwoDecimalsLikePythonInAnyLocale)
{
    // Includes an exact tie (0.125), decimals whose stored value lies slightly off the written one
    // (2.675, 0.005), negatives that round to zero, a subnormal, and 1e300, which needs 301 digits
    // before the point.
    const double values[] = {0.125, 2.675, 1e15 + 0.005, -1e-17, -0.0,   -0.004,    -0.005, 0.005,
                             1.5,   -1.5,  123456.785,   1e300,  -1e300, 0.1 + 0.2, 1e-320, -2.5e-3};
    std::ostringstream input;
    input.precision(17);
    for (double value : values)
        input << std::hexfloat << value << '\n';
    const std::string script = "import sys\n"
                               "for line in sys.stdin:\n"
                               "    text = '%.2f' % float.fromhex(line.strip())\n"
                               "    print('0.00' if text == '-0.00' else text)\n";
    std::istringstream expected(testsupport::runPython(script, input.str()));

    // The reference text is complete before the locale changes, so a decimal comma can only come
    // from the axis.
    testsupport::ScopedCommaLocale comma;
    EXPECT_TRUE(comma.active()) << "no locale with a decimal comma: only the C locale is checked";
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
    for (double value : values) {
        // Declared anew for each value, so if Python printed too few lines the comparison meets an
        // empty string and fails.
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(axis->doubleToString(value)->UTF8String(), line) << std::hexfloat << value;
    }
    // The percent sign is only appended: 12.5 prints as 12.50%, not multiplied by 100.
    axis->m_isPercent = true;
    EXPECT_STREQ(axis->doubleToString(-0.0)->UTF8String(), "0.00%");
    EXPECT_STREQ(axis->doubleToString(12.5)->UTF8String(), "12.50%");
    axis->m_isPercent = false;
    axis->m_hasDates = true;
    EXPECT_STREQ(axis->doubleToString(0)->UTF8String(), "Thu, 1 Jan 1970 00:00:00 GMT");
}
