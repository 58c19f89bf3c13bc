/*
 * Computes the data points, colours and labels of the demo's charts, one function per kind of
 * chart. Some read DemoTables, taking their number of years from tableYearCount; the others work
 * from closed formulas or small constant rows. No state is kept between calls, so equal arguments
 * give equal results. Surfaces pass through three steps for each grid point: surfaceValue gives
 * the height, surfaceColor turns it into a colour, and surfaceStates adds a darker border.
 * Streaming charts get only flat starting states here, coloured through the rainbow of
 * DemoColorSchemes.
 */
#include "DemoFormulas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DemoTables.h"
#include "NDebug.h"
#include "NMutableArray.h"

namespace demo {

namespace {

constexpr double kPi = std::numbers::pi;

// The multichart's three rows of five single-precision values.
constexpr float kMultichart[3][5] = {
    {4, 2.5f, 3, 2.8f, 3.5f},
    {1, 1.5f, 2, 2.5f, 3},
    {0.5f, 2, 1, 1.5f, 2.5f},
};

// One row per surface formula: the colours of the values -1 (low) and +1
// (high) as 8-bit components, and the upper and lower bounds u and l that
// formulas 1 and 2 divide by. Row 0 holds the defaults, which formulas 0
// and above 6 take too.
struct SurfaceParameters {
    int low[3];
    int high[3];
    double upper;
    double lower;
};
constexpr SurfaceParameters kSurfaceParameters[kSurfaceFunctionCount] = {
    {{36, 136, 201}, {122, 254, 254}, 1, -1}, {{169, 115, 0}, {233, 225, 0}, 1.5, -1.5},
    {{193, 0, 82}, {237, 114, 236}, 9, 1},    {{18, 161, 3}, {89, 255, 168}, 1, -1},
    {{57, 29, 199}, {129, 199, 255}, 1, -1},  {{199, 35, 7}, {255, 161, 124}, 1, -1},
    {{137, 16, 197}, {222, 168, 255}, 1, -1},
};
static_assert(std::size(kSurfaceParameters) == kSurfaceFunctionCount);

// Any function number without a row of its own falls back to row 0, so the index is in range for
// every input.
const SurfaceParameters& surfaceParameters(int64_t function)
{
    if (function < 1 || function >= kSurfaceFunctionCount)
        return kSurfaceParameters[0];
    return kSurfaceParameters[function];
}

const char* const kSurfaceNames[kSurfaceFunctionCount] = {
    "y = sin(a·x)·cos(b·z)",
    "y = a·atan(b·x·z)",
    "y = a·(x²+z²)",
    "y = sin(a·x)·cos(b·z)",
    "y = a·cos(b·(x²+z²))·exp(c·(x²+z²))",
    "y = a·sin(b·x)+c·z",
    "y = a·(1-x·z)·sin(1-x·z)",
};

// Column, bar: the states of one series, `swap` puts the value on x.
std::vector<PointXYZ> alignedColumnStates(int64_t tag, int64_t yearCount, bool in3D, bool swap)
{
    std::vector<PointXYZ> states;
    int64_t years = tableYearCount(yearCount);
    // Without 3D only component 0 is used. The years form the outer loop, so the state of year i
    // and component z is at index i * depth + z.
    int64_t depth = in3D ? kTableComponentCount : 1;
    states.reserve(size_t(years * depth));
    for (int64_t i = 0; i < years; ++i) {
        for (int64_t z = 0; z < depth; ++z) {
            double value = regularValue(tag, i, z);
            states.push_back(swap ? PointXYZ{value, double(i), double(z)} : PointXYZ{double(i), value, double(z)});
        }
    }
    return states;
}

} // namespace

std::vector<PointXYZ> columnStates(int64_t tag, int64_t yearCount, bool in3D)
{
    return alignedColumnStates(tag, yearCount, in3D, false);
}

std::vector<PointXYZ> barStates(int64_t tag, int64_t yearCount, bool in3D)
{
    return alignedColumnStates(tag, yearCount, in3D, true);
}

std::vector<PointXYZ> lineStates(int64_t tag, int64_t yearCount, bool in3D, int64_t valueAxesType)
{
    std::vector<PointXYZ> states;
    int64_t years = tableYearCount(yearCount);
    // Each series gets its own depth only in 3D with value-axes type 0; in all other cases the
    // series share the plane z = 0.
    double z = in3D && valueAxesType == 0 ? double(tag) : 0.0;
    // The double remainder keeps the component within 0 to 3 even for a negative tag, as % takes
    // the sign of its left operand: -1 gives 3, and 5 gives 1.
    for (int64_t i = 0; i < years; ++i)
        states.push_back({double(i), regularValue(tag, i, ((tag % 4) + 4) % 4), z});
    return states;
}

std::vector<CircleValue> pieStates(int64_t tag, int64_t yearCount)
{
    std::vector<CircleValue> states;
    int64_t years = tableYearCount(yearCount);
    for (int64_t i = 0; i < years; ++i)
        states.push_back({i, regularValue(tag, i, 0)});
    return states;
}

std::vector<BubbleState> bubbleStates(int64_t tag, int64_t yearCount)
{
    std::vector<BubbleState> states;
    int64_t years = tableYearCount(yearCount);
    for (int64_t i = 0; i < years; ++i) {
        // Table components 0 to 2 are the position and component 3 the size. The last field is tag
        // + i, so series 1 in year 2 and series 2 in year 1 both get 3.
        states.push_back({{bubbleValue(tag, i, 0), bubbleValue(tag, i, 1), bubbleValue(tag, i, 2)},
                          float(bubbleValue(tag, i, 3)),
                          tag + i});
    }
    return states;
}

std::vector<std::vector<PointXYZ>> scatterPoints(int64_t tag, int64_t yearCount, int64_t seriesCount)
{
    // The series count divides the angle below, so zero has to be ruled out first.
    NAssert(seriesCount > 0, "scatterPoints: a series of a chart of %lld series", (long long)seriesCount);
    std::vector<std::vector<PointXYZ>> points(kScatterPointCount);
    double n = double(seriesCount);
    for (int64_t p = 0; p < kScatterPointCount; ++p) {
        for (int64_t i = 0; i < yearCount; ++i) {
            // A step of p turns the angle by 36 degrees, and the series divide that step evenly
            // among themselves. With three series, the next tag adds 12 degrees and the next year
            // 24. The three sines keep every coordinate within -1 to 1.
            double a = (double(tag) + 2.0 * double(i) + n * double(p)) * 2.0 * kPi / (10.0 * n);
            points[size_t(p)].push_back({std::sin(3 * a), std::sin(4 * a), std::sin(7 * a)});
        }
    }
    return points;
}

std::vector<CandleState> candleStates(int64_t tag, int64_t yearCount, bool in3D)
{
    std::vector<CandleState> states;
    int64_t years = tableYearCount(yearCount);
    for (int64_t i = 0; i < years; ++i) {
        states.push_back({double(i), in3D ? double(tag) : 0.0, candlestickValue(tag, i, CandlestickLow),
                          candlestickValue(tag, i, CandlestickOpen), candlestickValue(tag, i, CandlestickClose),
                          candlestickValue(tag, i, CandlestickHigh)});
    }
    return states;
}

std::vector<BandState> bandStates(int64_t tag, int64_t yearCount)
{
    std::vector<BandState> states;
    int64_t years = tableYearCount(yearCount);
    for (int64_t i = 0; i < years; ++i)
        states.push_back({double(i), candlestickValue(tag, i, 1), candlestickValue(tag, i, 2)});
    return states;
}

std::vector<SequenceState> sequenceStates(int64_t tag, int64_t yearCount)
{
    std::vector<SequenceState> states;
    int64_t years = tableYearCount(yearCount);
    for (int64_t i = 0; i < years; ++i) {
        double open = candlestickValue(tag, i, 1);
        // The category is the whole part of table column 0 modulo 4, so 7.9 becomes 7 and then 3.
        // The bar is always one unit long, from open to open + 1.
        states.push_back({double(int64_t(candlestickValue(tag, i, 0)) % 4), open, open + 1});
    }
    return states;
}

PointXYZ funnelState(int64_t tag) { return {0, regularValue(tag, 0, 0), 0}; }

std::vector<HeatState> heatmapStates()
{
    std::vector<HeatState> states;
    states.reserve(size_t(kHeatmapSide * kHeatmapSide));
    for (int64_t i = 0; i < kHeatmapSide; ++i) {
        double x = 1.0 - double(i) / 75.0;
        for (int64_t j = 0; j < kHeatmapSide; ++j) {
            double y = 1.0 - double(j) / 75.0;
            // w is 1 on the lines x = 0 and y = 0 and falls to 0 where |x * y| is 1. For i = 0 and
            // j = 30, x is 1, y is 0.6, w is 0.4 and the value about -0.38.
            double w = 1.0 - std::fabs(x * y);
            states.push_back({x, y, w * std::sin(4 * kPi * w)});
        }
    }
    return states;
}

std::vector<PointXYZ> multichartStates(int64_t tag, int64_t yearCount)
{
    std::vector<PointXYZ> states;
    // The clamp protects the row lookup from other tags, while z below keeps the tag as given.
    // Years past the fifth repeat the row, and rows 0 and 1 are raised by 1: tag 0 in year 6 gives
    // 2.5 + 1 = 3.5.
    const float* row = kMultichart[std::clamp<int64_t>(tag, 0, 2)];
    float lift = tag < 2 ? 1.0f : 0.0f;
    for (int64_t i = 0; i < yearCount; ++i)
        states.push_back({double(i), double(row[i % 5] + lift), double(tag)});
    return states;
}

std::vector<StreamingState> streamingStates(int64_t type, int64_t tag, int64_t spectrumCount, int64_t spectrumStep,
                                            bool in3D, const std::vector<Color>& rainbow)
{
    std::vector<StreamingState> states;
    if (!isStreamingType(type) || spectrumCount < 1)
        return states;
    NAssert(!rainbow.empty(), "streamingStates: the rainbow has no colour");
    int64_t n = spectrumCount;
    double s = double(spectrumStep);
    const Color& last = rainbow.back();
    // Adds one state for each pair of a and z from `first` up to n - 1, with z running fastest.
    // For n = 3, starting at 0 gives nine states and starting at 1 gives four.
    auto grid = [&](int64_t first) {
        for (int64_t a = first; a < n; ++a) {
            for (int64_t z = first; z < n; ++z)
                states.push_back({{double(a) * s, 0, double(z)}, last});
        }
    };
    bool surface = type == 28;
    bool columnGrid = type == 24 && in3D;
    if (surface) {
        grid(0);
    } else if (columnGrid) {
        grid(1);
    } else {
        for (int64_t j = 0; j < n; ++j) {
            // In 2D the colours run along the rainbow; j / n stays below 1, so for n = 4 the
            // ratios are 0, 0.25, 0.5 and 0.75.
            Color color = in3D ? last : interpolatedColor(rainbow, float(j) / float(n));
            states.push_back({{double(j) * s, 0, double(tag)}, color});
        }
    }
    return states;
}

double surfaceValue(int64_t function, int64_t i, int64_t j)
{
    const SurfaceParameters& parameters = surfaceParameters(function);
    double u = parameters.upper;
    double l = parameters.lower;
    double di = double(i);
    double dj = double(j);
    // p and q map the indices 0 to 75 onto -1 to 1. The indices were converted to double first, so
    // these divisions do not truncate.
    double p = 2 * di / 75 - 1;
    double q = 2 * dj / 75 - 1;
    switch (function) {
    case 0:
        return std::cos(2 * kPi * dj / 75) * std::sin(2 * kPi * di / 75);
    case 1:
        return 1.5 * std::atan(-36 * q * p) / (u - l);
    case 2: {
        double a = 4 * dj / 75 - 2;
        double b = 4 * di / 75 - 2;
        // With the bounds 9 and 1 a corner, where a * a + b * b is 8, gives 1.5 * 3.5 / 8, about
        // 0.66, and the lowest values near the centre approach -0.84.
        return 1.5 * (a * a + b * b - u / 2) / (u - l);
    }
    case 3:
        return std::cos(2 * kPi * (1 - 2 * dj / 75)) * std::sin(kPi / 2 * (1 - std::fabs(p)));
    case 4: {
        double r = std::sqrt(q * q + p * p);
        return std::exp(-1.5 * r - 1) * std::cos(4 * kPi * r);
    }
    case 5: {
        double v = 1 - 2 * dj / 75;
        return 0.3 * std::sin(4 * kPi * v) + v;
    }
    case 6: {
        double w = 1 - std::fabs(q) * std::fabs(p);
        return 0.3 * w * std::sin(4 * kPi * w);
    }
    default:
        return 0;
    }
}

Color surfaceColor(int64_t function, double value)
{
    const SurfaceParameters& parameters = surfaceParameters(function);
    // Maps the value -1 to the low colour and 1 to the high one, without clamping. For function 0
    // a value of 0 gives t = 0.5 and a red of 79 / 255, midway between 36 and 122.
    float t = float((value + 1) / 2);
    auto channel = [t](int low, int high) {
        return double((1 - t) * (float(low) / 255.0f) + t * (float(high) / 255.0f));
    };
    return Color{channel(parameters.low[0], parameters.high[0]), channel(parameters.low[1], parameters.high[1]),
                 channel(parameters.low[2], parameters.high[2]), 1.0};
}

std::vector<SurfaceState> surfaceStates(int64_t function)
{
    std::vector<SurfaceState> states;
    states.reserve(size_t(kSurfaceSide * kSurfaceSide));
    for (int64_t i = 0; i < kSurfaceSide; ++i) {
        for (int64_t j = 0; j < kSurfaceSide; ++j) {
            double value = surfaceValue(function, i, j);
            Color color = surfaceColor(function, value);
            Color border{color.red * 0.65, color.green * 0.65, color.blue * 0.65, color.alpha};
            states.push_back({{double(i), value, double(j)}, color, border});
        }
    }
    return states;
}

// Unlike the value and colour functions, which fall back to defaults, an unknown number gives null
// here, so callers must check the result.
const char* surfaceFunctionName(int64_t function)
{
    if (function < 0 || function >= kSurfaceFunctionCount)
        return nullptr;
    return kSurfaceNames[function];
}

int64_t candlestickResolution(int64_t seriesCount, int64_t yearCount)
{
    double m = double(std::max<int64_t>({seriesCount, yearCount, 1}));
    // This equals 64 divided by m to the power 0.4: 64 for m = 1, 25 for 10 and 16 for 32, below
    // which the next line does not let it fall. The 1 in the maximum above keeps the logarithm
    // defined.
    auto r = int64_t(std::pow(2.0, 6.0 - 2.0 * std::log2(m) / 5.0));
    return std::max<int64_t>(r, 16);
}

double ohlcBorderThickness(int64_t yearCount)
{
    int64_t years = std::max<int64_t>(yearCount, 1);
    // Up to ten years the thickness shrinks as 30 / years, such as 6 for five years; it reaches 3
    // at ten and stays there without a jump.
    return years <= 10 ? 3.0 * 10.0 / double(years) : 3.0;
}

FunnelRadii funnelRadii(int64_t index, int64_t seriesCount)
{
    float n = float(seriesCount + 6);
    // The top of one segment and the bottom of the next come from the same quotient, so the
    // segments meet exactly. With four series n is 10: segment 0 runs from 0.25 to 0.36 and
    // segment 1 starts at 0.36.
    float bottom = float(index + 5) / n;
    float top = float(index + 6) / n;
    return {bottom * bottom, top * top};
}

HeatScale heatScale()
{
    HeatScale scale;
    // The single-precision sum decides the number of passes: ten additions of 0.1f land just above
    // 1, so the loop runs ten times. In double the sum would stay just below 1 and add a pass. The
    // ratio 1 is appended afterwards, giving eleven ratios for ten values.
    for (float r = 0; r < 1.0f; r += 0.1f) {
        scale.ratios.push_back(r);
        scale.values.push_back(2 * r - 1);
    }
    scale.ratios.push_back(1.0f);
    return scale;
}

std::vector<double> mapScaleValues(int64_t brushCount)
{
    std::vector<double> values;
    // The loop bound also guards the division: fewer than three brushes give an empty list, so the
    // divisor is at least 1. Five brushes give 0, 1/3 and 2/3.
    for (int64_t i = 0; i + 3 <= brushCount; ++i)
        values.push_back(double(i) / double(brushCount - 2));
    return values;
}

NSmartPtr<NArray> yearTitles(int64_t yearCount)
{
    NSmartPtr<NMutableArray> titles = NMutableArray::mutableArray();
    // Yields exactly yearCount titles ending with 2013: a count of 3 gives 2011, 2012 and 2013,
    // and a count of 0 an empty array.
    for (int64_t year = 2014 - yearCount; year <= 2013; ++year)
        titles->addObject(NString::stringWithFormat("%ld", long(year)));
    return titles;
}

NSmartPtr<NString> seriesName(NString* format, int64_t tag)
{
    NAssert(format != nullptr, "seriesName: no format");
    // Series are counted from 1 in the text, so tag 0 shows 1. The argument is passed as an int,
    // so the format's directive must take an int.
    return NString::stringWithFormat(format, int(tag + 1));
}

NSmartPtr<NString> axisLabel(double value, bool streamingXAxis)
{
    // The cast drops the fraction instead of rounding, so 43.9 is shown as "43".
    if (streamingXAxis)
        return NString::stringWithFormat("%ld", long(value));
    return NString::stringWithFormat("%.2f", value);
}

} // namespace demo
