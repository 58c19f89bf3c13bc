// The demo's built-in numbers: three tables of 100 series tags x 30 years x
// 4 components (doubles), indexed [tag][year][component], entry [t][y][c]
// at (t * 30 + y) * 4 + c. DemoTables.cpp holds them, written by
// make_tables.py from a fixed seed.
//
// - regular: four independent whole numbers 1 to 19;
// - bubble: x, y, z equal to components 0, 1, 2 of the regular entry at the
//   same index, then a size 0.1 to 0.5995 in steps of 0.0005;
// - candlestick: low, open, close, high, whole numbers, low 1 to 41, open
//   and close 3 to 45, high 8 to 48, with low <= open, close <= high.
//
// The demo's settings allow more series and years than the tables hold:
// tableSeriesCount and tableYearCount bring a count into their reach
// (at most 100 series and 30 years), and the readers take any tag and year,
// clamped to 0-99 and 0-29, so that no setting reads past a table. A
// component outside 0-3 is a caller's mistake and asserts.
#pragma once

#include <cstdint>

namespace demo {

constexpr int64_t kTableSeriesCount = 100;
constexpr int64_t kTableYearCount = 30;
constexpr int64_t kTableComponentCount = 4;
constexpr int64_t kTableValueCount = kTableSeriesCount * kTableYearCount * kTableComponentCount;

extern const double kRegularTable[kTableValueCount];
extern const double kBubbleTable[kTableValueCount];
extern const double kCandlestickTable[kTableValueCount];

// The components of the candlestick table.
enum CandlestickComponent : int64_t {
    CandlestickLow = 0,
    CandlestickOpen = 1,
    CandlestickClose = 2,
    CandlestickHigh = 3,
};

// A series or year count limited to what the tables hold: 0 for a count
// below 0, at most 100 series and 30 years.
int64_t tableSeriesCount(int64_t seriesCount);
int64_t tableYearCount(int64_t yearCount);

// Entry [tag][year][component] of a table, tag clamped to 0-99 and year to
// 0-29; asserts 0 <= component <= 3.
double regularValue(int64_t tag, int64_t year, int64_t component);
double bubbleValue(int64_t tag, int64_t year, int64_t component);
double candlestickValue(int64_t tag, int64_t year, int64_t component);

} // namespace demo
