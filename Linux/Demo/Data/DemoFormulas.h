// The numbers the chart controller fills the demo's series and axes with,
// as plain functions of its settings: one function per demo chart's points
// (each returns the states in the order the series takes them), the surface
// formulas with their colours, the build-time numbers (candlestick cylinder
// resolution, OHLC border, funnel radii, heat and map scales), the year
// titles, series names and axis label texts.
//
// Counts: every function that reads the built-in tables takes the years
// count through tableYearCount (at most 30) and reads tags clamped to 0-99
// (DemoTables.h), so a setting beyond the tables gives the last table rows
// rather than reading past them; tableSeriesCount bounds the number of
// series the controller builds for those charts.
#pragma once

#include <cstdint>
#include <vector>

#include "DemoColorSchemes.h"
#include "NArray.h"
#include "NSmartPtr.h"
#include "NString.h"

namespace demo {

// ------------------------------------------------------------------ points

// A state at (x, y, z).
struct PointXYZ {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const PointXYZ&) const = default;
};

// Column (type 0): per year i, in 2D one state (i, R[t][i][0], 0); in 3D
// four, z = 0 to 3 with y = R[t][i][z] (one point each).
std::vector<PointXYZ> columnStates(int64_t tag, int64_t yearCount, bool in3D);
// Bar (type 1): as the column with x and y swapped (x the value, y = i).
std::vector<PointXYZ> barStates(int64_t tag, int64_t yearCount, bool in3D);
// Area, line, step line, ribbon, radar: per year (i, R[t][i][t mod 4], z),
// z = t in 3D with absolute value axes (type 0), else 0.
std::vector<PointXYZ> lineStates(int64_t tag, int64_t yearCount, bool in3D, int64_t valueAxesType);

// Pie, doughnut, pie rotation: per year the circle i and R[t][i][0].
struct CircleValue {
    int64_t circle = 0;
    double value = 0;
};
std::vector<CircleValue> pieStates(int64_t tag, int64_t yearCount);

// Bubble (type 8): one point of one state per year, at U[t][i][0..2] with a
// marker of size U[t][i][3] (single precision) whose brush is brushes[t + i].
struct BubbleState {
    PointXYZ position;
    float size = 0;
    int64_t brushIndex = 0;
};
std::vector<BubbleState> bubbleStates(int64_t tag, int64_t yearCount);

// Scatter (type 9): 11 points p, each of one state per year i, at
// (sin 3a, sin 4a, sin 7a) with a = (t + 2i + n p) 2 pi / (10 n), n the
// series count (asserted above 0); returned point by point.
constexpr int64_t kScatterPointCount = 11;
std::vector<std::vector<PointXYZ>> scatterPoints(int64_t tag, int64_t yearCount, int64_t seriesCount);

// Candlestick and OHLC (types 11, 12): per year x = i, z = t in 3D or 0,
// then low, open, close, high of K[t][i].
struct CandleState {
    double x = 0;
    double z = 0;
    double low = 0;
    double open = 0;
    double close = 0;
    double high = 0;
};
std::vector<CandleState> candleStates(int64_t tag, int64_t yearCount, bool in3D);
// Band (type 13): per year x = i, low K[t][i][1], high K[t][i][2].
struct BandState {
    double x = 0;
    double low = 0;
    double high = 0;
};
std::vector<BandState> bandStates(int64_t tag, int64_t yearCount);
// Sequence (type 14): per year y = whole part of K[t][i][0] mod 4, open
// K[t][i][1], close open + 1.
struct SequenceState {
    double y = 0;
    double open = 0;
    double close = 0;
};
std::vector<SequenceState> sequenceStates(int64_t tag, int64_t yearCount);
// Funnel (type 16): the one state (0, R[t][0][0], 0).
PointXYZ funnelState(int64_t tag);

// Heat map (type 17): 150 x 150 states, x = 1 - i/75 (outer), y = 1 - j/75,
// value w sin(4 pi w) with w = 1 - |x y|.
struct HeatState {
    double x = 0;
    double y = 0;
    double value = 0;
};
constexpr int64_t kHeatmapSide = 150;
std::vector<HeatState> heatmapStates();

// Multichart (type 23): per year (i, M[t][i mod 5] + 1 for tags 0 and 1,
// + 0 for tag 2, t), summed in single precision; tags above 2 read row 2.
std::vector<PointXYZ> multichartStates(int64_t tag, int64_t yearCount);

// Streaming (types 24-28): the zeroed states a streaming series starts
// with, x in steps of the spectrum step s, each with its colour: in 2D the
// rainbow at j / n, in 3D the last rainbow colour.
// - column (24): 2D (j s, 0, t) for j = 0 .. n - 1; 3D (a s, 0, z) for
//   a = 1 .. n - 1 (outer) and z = 1 .. n - 1;
// - area, line, step line (25-27): (j s, 0, t) for j = 0 .. n - 1;
// - surface (28): (a s, 0, z) for a, z = 0 .. n - 1 (a outer), last colour.
struct StreamingState {
    PointXYZ position;
    Color color;
};
std::vector<StreamingState> streamingStates(int64_t type, int64_t tag, int64_t spectrumCount, int64_t spectrumStep,
                                            bool in3D, const std::vector<Color>& rainbow);

// ----------------------------------------------------------------- surface

constexpr int64_t kSurfaceSide = 75;
constexpr int64_t kSurfaceFunctionCount = 7;

// F(i, j) of surface formula f (0-6) at grid node i, j (0-74); 0 for any
// other f.
double surfaceValue(int64_t function, int64_t i, int64_t j);
// The colour of a surface value: low and high colours of the formula
// blended at t = (F + 1) / 2 in single precision (extrapolating outside
// -1 .. 1), alpha 1; formulas outside 1-6 take the default colours.
Color surfaceColor(int64_t function, double value);
// Surface (type 10): 75 x 75 states (i, F(i, j), j), i outer, each with
// its value's colour and a border colour of that colour times 0.65 in red,
// green and blue.
struct SurfaceState {
    PointXYZ position;
    Color color;
    Color border;
};
std::vector<SurfaceState> surfaceStates(int64_t function);
// The formula's name ("y = sin(a·x)·cos(b·z)" ...), the English text and
// translation key; null above 6.
const char* surfaceFunctionName(int64_t function);

// -------------------------------------------------------- build-time numbers

// Cylinder resolution of the candlestick settings: trunc(64 / m^0.4) for m
// the larger of the two counts (at least 1), never below 16.
int64_t candlestickResolution(int64_t seriesCount, int64_t yearCount);
// OHLC border thickness: 30 / years up to 10 years, 3 above (a count below
// 1 counts as 1).
double ohlcBorderThickness(int64_t yearCount);
// Funnel series k of n: bottom ((k + 5) / (n + 6))^2, top ((k + 6) / (n + 6))^2.
struct FunnelRadii {
    float bottom = 0;
    float top = 0;
};
FunnelRadii funnelRadii(int64_t index, int64_t seriesCount);
// The heat map's brush scale: eleven rainbow ratios (0, 0.1, ... accumulated
// in single precision while below 1, then 1) and ten values 2r - 1.
struct HeatScale {
    std::vector<float> ratios;
    std::vector<float> values;
};
HeatScale heatScale();
// The map's scale values i / (c - 2), i = 0 .. c - 3, for c brushes.
std::vector<double> mapScaleValues(int64_t brushCount);

// ------------------------------------------------------------------- texts

// The year titles: "%ld" of 2014 - count up to 2013 (none for a count below 1).
NSmartPtr<NArray> yearTitles(int64_t yearCount);
// A series name: the (localized) format "Series %d" filled with tag + 1.
NSmartPtr<NString> seriesName(NString* format, int64_t tag);
// An axis label: "%ld" of the value truncated toward zero for the x axis of
// a streaming chart, else "%.2f".
NSmartPtr<NString> axisLabel(double value, bool streamingXAxis);
// Whether a demo type is one of the streaming types 24-28.
constexpr bool isStreamingType(int64_t type) { return type >= 24 && type <= 28; }

} // namespace demo
