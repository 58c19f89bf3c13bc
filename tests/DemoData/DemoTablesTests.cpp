// The demo's three tables: the checked-in source file read by Python, each
// range and invariant checked there, and the readers' clamping.
#include <gtest/gtest.h>

#include <sstream>

#include "DemoFormulas.h"
#include "DemoTables.h"
#include "TestSupport.h"

using namespace demo;

namespace demotablestests {

// Parses DemoTables.cpp (the source text, not the compiled numbers) and
// prints "ok" and then, per table, its values at a few probe positions, or
// the first broken rule.
const char* const kCheckScript = R"PY(
import re, sys
text = open(sys.argv[1] if len(sys.argv) > 1 else sys.stdin.readline().strip(), encoding="utf-8").read()
tables = {}
for name, body in re.findall(r"const double (\w+)\[kTableValueCount\] = \{(.*?)\};", text, re.S):
    tables[name] = [float(v) for v in body.replace("\n", " ").split(",") if v.strip()]
assert sorted(tables) == ["kBubbleTable", "kCandlestickTable", "kRegularTable"], sorted(tables)
R, U, K = tables["kRegularTable"], tables["kBubbleTable"], tables["kCandlestickTable"]
for t in (R, U, K):
    assert len(t) == 100 * 30 * 4, len(t)
def at(table, tag, year):
    i = (tag * 30 + year) * 4
    return table[i:i + 4]
for tag in range(100):
    for year in range(30):
        r, u, k = at(R, tag, year), at(U, tag, year), at(K, tag, year)
        where = "[%d][%d]" % (tag, year)
        assert all(v.is_integer() and 1 <= v <= 19 for v in r), ("regular", where, r)
        assert u[:3] == r[:3], ("bubble xyz", where, u, r)
        steps = (u[3] - 0.1) / 0.0005
        assert 0.1 <= u[3] <= 0.5995 and abs(steps - round(steps)) < 1e-6, ("bubble size", where, u[3])
        low, open_, close, high = k
        assert all(v.is_integer() for v in k), ("candlestick whole", where, k)
        assert 1 <= low <= 41 and 3 <= open_ <= 45 and 3 <= close <= 45 and 8 <= high <= 48, ("candlestick range", where, k)
        assert low <= open_ <= high and low <= close <= high, ("candlestick order", where, k)
samples = [
    (R, 0, 0, [12, 8, 9, 18]), (R, 0, 1, [10, 14, 4, 12]), (R, 0, 2, [9, 19, 17, 17]), (R, 1, 0, [5, 8, 6, 13]),
    (U, 0, 0, [12, 8, 9, 0.429]), (U, 0, 1, [10, 14, 4, 0.539]),
    (K, 0, 0, [14, 17, 28, 32]), (K, 0, 1, [16, 33, 19, 34]), (K, 1, 0, [15, 21, 19, 22]),
]
for table, tag, year, expected in samples:
    assert at(table, tag, year) == expected, (tag, year, at(table, tag, year), expected)
# The values are spread over their ranges, not a constant that passes.
assert len(set(R)) == 19 and len(set(U[3::4])) > 400 and len(set(K[0::4])) > 30
print("ok")
for table in (R, U, K):
    print(" ".join(repr(v) for tag, year in ((0, 0), (37, 12), (99, 29)) for v in at(table, tag, year)))
)PY";

TEST(DemoTables, SourceFileHoldsEveryRangeAndInvariantAndTheCompiledTablesMatchIt)
{
    // Without a command-line argument the script takes the path from the first line of its input,
    // hence the newline at the end.
    std::string output = testsupport::runPython(kCheckScript, std::string(DEMO_DATA_SOURCE_DIR) + "/DemoTables.cpp\n");
    std::istringstream lines(output);
    std::string status;
    lines >> status;
    // Has to stop the test here: without the leading "ok" the rest of the output is not the list
    // of numbers the loops below expect.
    ASSERT_EQ(status, "ok") << output;
    // The order must match the script's output, which prints the regular, bubble and candlestick
    // tables one after another.
    double (*readers[])(int64_t, int64_t, int64_t) = {regularValue, bubbleValue, candlestickValue};
    for (auto reader : readers) {
        // The same first, middle and last positions as in the script, in the same order. Nothing
        // in the output names a position, so a change to one list needs the same change in the
        // other.
        for (auto [tag, year] : {std::pair{0, 0}, std::pair{37, 12}, std::pair{99, 29}}) {
            for (int c = 0; c < 4; ++c) {
                double expected = 0;
                lines >> expected;
                // Exact equality is possible because Python's repr prints enough digits to give
                // back the same double.
                EXPECT_EQ(reader(tag, year, c), expected) << tag << " " << year << " " << c;
            }
        }
    }
    // The stream fails if fewer than the 3 * 3 * 4 = 36 numbers could be read.
    EXPECT_TRUE(lines) << output;
}

TEST(DemoTables, GeneratorRunAgainWritesTheCheckedInFileByteForByte)
{
    // The generator writes into a temporary directory, so the checked-in file stays as it is for
    // the comparison.
    testsupport::TemporaryDirectory directory;
    int status = -1;
    testsupport::runCommand(std::string(VISTRANE_TEST_PYTHON3) + " " + DEMO_DATA_SOURCE_DIR + "/make_tables.py "
                                + directory.file("DemoTables.cpp"),
                            "", &status);
    ASSERT_EQ(status, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(testsupport::readFile(directory.file("DemoTables.cpp"))
                == testsupport::readFile(std::string(DEMO_DATA_SOURCE_DIR) + "/DemoTables.cpp"));
}

// Settings allow more series and years than the tables hold: counts and
// reads stop at the last row instead of reading past the tables.
TEST(DemoTables, CountsAndReadsBeyondTheTablesStopAtTheLastRow)
{
    // One count goes through both limits, 100 series and 30 years. 31 shows them apart: it stays
    // 31 series but becomes 30 years.
    struct Case {
        int64_t count, series, years;
    } cases[] = {{-3, 0, 0},   {0, 0, 0},      {1, 1, 1},      {30, 30, 30},
                 {31, 31, 30}, {100, 100, 30}, {101, 100, 30}, {5000, 100, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(tableSeriesCount(c.count), c.series) << c.count;
        EXPECT_EQ(tableYearCount(c.count), c.years) << c.count;
    }
    for (int64_t component = 0; component < 4; ++component) {
        EXPECT_EQ(regularValue(150, 45, component), regularValue(99, 29, component));
        EXPECT_EQ(bubbleValue(100, 30, component), bubbleValue(99, 29, component));
        // Negative indices go to the first row, just as too large ones go to the last.
        EXPECT_EQ(candlestickValue(-1, -1, component), candlestickValue(0, 0, component));
    }
    // A chart of 120 series over 45 years: the last series reads tag 99's rows.
    std::vector<PointXYZ> states = columnStates(119, 45, true);
    ASSERT_EQ(states.size(), 30u * 4);
    // The last state is series 119 read as 99, year 29, depth 3: index (99 * 30 + 29) * 4 + 3 =
    // 11999, the table's final value.
    EXPECT_EQ(states.back().y, kRegularTable[kTableValueCount - 1]);
    EXPECT_EQ(candleStates(119, 45, false).size(), 30u);
    // The component comes from the tag before it is limited: 200 % 4 = 0, whereas the limited tag
    // 99 would give 3.
    EXPECT_EQ(lineStates(200, 31, false, 0).back().y, regularValue(99, 29, 200 % 4));
}

TEST(DemoTablesDeathTest, ComponentOutsideTheFourAsserts)
{
    // EXPECT_DEATH matches its pattern against stderr, so the assert's message must be sent there
    // before the checks run.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(regularValue(0, 0, 4), "regularValue: component 4 outside 0-3");
    // Unlike the series and year, a component is not moved into range, on either side: a wrong one
    // is a programming error and ends the process.
    EXPECT_DEATH(candlestickValue(0, 0, -1), "candlestickValue: component -1 outside 0-3");
}

} // namespace demotablestests
