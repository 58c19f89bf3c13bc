// The chart's stacking caches: where each value of a cell is placed in
// every stacking mode, the cell keys, the baselines, the time index while
// the series switch, and an outside recomputation of the stacked bodies
// and the data processor's totals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "GrafonTooltipHolder.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace valuecachetests {

// Checks how a chart stacks values by driving its cache directly and comparing the bottom and top
// it returns. Tests set the axes type and axis limits, call resetValueCache to begin fresh stacks,
// then feed values through addValueToCache; their order matters, since a stacked body starts where
// the earlier ones of its cell ended. Small subclasses of drawer, series and chart let the tests
// watch updates from inside. The last test writes random series, the processor's totals and the
// stacked bodies as JSON, which a Python script recomputes and compares.
N_DECLARE_CLASSNAME(PosingBarSeries);
N_DECLARE_CLASSNAME(IndexLog);
N_DECLARE_CLASSNAME(StackingDrawer);

// A drawer that stacks one value per update at x and reaches up to its
// top; it may pose as a bubble drawer.
class StackingDrawer : public NInherits<StackingDrawer, GrafonDrawer, StackingDrawer_className> {
public:
    // Only the reported name changes with the flag, not the C++ type, so a drawer that is skipped
    // because of it was picked out by its class name.
    const char* className() const override { return bubble ? "GrafonBubbleDrawer" : StackingDrawer_className; }
    // Every drawer adds 5 to the same cell, so its top tells how many drawers were rebuilt before
    // it since the stacks were last reset: the first gets 5, the second 10.
    void updateData() override
    {
        ++updates;
        float bottom = 0;
        chart()->addValueToCache(5, 0, 0, false, false, false, false, false, bottom, top);
        // Starts from a fresh box, so that corners from the previous update do not remain, then
        // sets the one corner the test reads back from the chart's merged box.
        contentBox() = GrafonContentBox();
        contentBox().corners[2] = NVector(x, top, 0, 1);
    }
    bool bubble = false;
    int updates = 0;
    float x = 0;
    float top = 0;
};

// A series the chart's update counts as a bar series.
class PosingBarSeries : public NInherits<PosingBarSeries, GrafonSeries, PosingBarSeries_className> {
public:
    // The name alone makes the chart swap its axes once updateData has run; the baseline test
    // relies on this to move the values onto the X axes.
    const char* className() const override { return "GrafonBarSeries"; }
};

// A chart that records the time index its series read while they switch.
class IndexLog : public NInherits<IndexLog, Grafon, IndexLog_className> {
public:
    static NSmartPtr<IndexLog> chart(NGLRenderManager* manager)
    {
        NSmartPtr<IndexLog> chart = NNew<IndexLog>();
        chart->init(manager);
        return chart;
    }
    // Records the time index from within the switch: the base call has done its work, but control
    // has not yet returned to the caller. The value can differ from the one seen afterwards; with
    // 3 stamps and a posted index of 5 it is 2 here and 5 later.
    void updateSeriesAccordingToTimeIndex(int64_t index, bool animated) override
    {
        Grafon::updateSeriesAccordingToTimeIndex(index, animated);
        seen.push_back(timeIndex());
    }
    std::vector<float> seen;
};

N_DEFINE_CLASSNAME(PosingBarSeries);
N_DEFINE_CLASSNAME(IndexLog);
N_DEFINE_CLASSNAME(StackingDrawer);

// Gives the time axis the stamps "0", "1" and so on up to count - 1. A count of 0 sets an empty
// list.
void setStamps(Grafon* chart, int count)
{
    NSmartPtr<NMutableArray> stamps = NMutableArray::mutableArray();
    for (int i = 0; i < count; ++i)
        stamps->addObject(NString::stringWithUTF8String(std::to_string(i).c_str()));
    chart->timeAxis()->setTimestamps(stamps);
}

// Reads the stacking python recomputes: one JSON document on standard
// input, "OK" or the differences on standard output.
const char* const kStackingReference = R"PY(
import json, sys

d = json.load(sys.stdin)
T, P = d["stamps"], d["points"]
mode, separated = d["mode"], d["separated"]
series = d["series"]
problems = []

def close(a, b, tol):
    return abs(a - b) <= tol * max(1.0, abs(a), abs(b))

def check(name, mine, theirs, tol):
    if not close(mine, theirs, tol):
        problems.append("%s: expected %r, got %r" % (name, mine, theirs))

for kind in (2, 3):
    own = [s for s in series if (3 if s["sy"] else 2) == kind]
    if not own:
        continue
    total = [[0.0] * T for _ in range(P)]
    pos = [[0.0] * T for _ in range(P)]
    neg = [[0.0] * T for _ in range(P)]
    values = []
    for s in own:
        for i, ys in enumerate(s["values"]):
            for t, y in enumerate(ys):
                total[i][t] += y
                (pos if y >= 0 else neg)[i][t] += y
                values.append(y)
    cells = [(i, t) for i in range(P) for t in range(T)]
    lo, hi = min(values), max(values)
    got = d["processor"][str(kind)]
    check("%d sumMin" % kind, min(lo, min(total[i][t] for i, t in cells)), got["sumMin"], 1e-9)
    check("%d sumMax" % kind, max(hi, max(total[i][t] for i, t in cells)), got["sumMax"], 1e-9)
    both = [neg[i][t] for i, t in cells] + [pos[i][t] for i, t in cells]
    check("%d separatedSumMin" % kind, min(lo, min(both)), got["separatedSumMin"], 1e-9)
    check("%d separatedSumMax" % kind, max(hi, max(both)), got["separatedSumMax"], 1e-9)

    def shares(selected):
        out = [(-abs(neg[i][t]) / (pos[i][t] + abs(neg[i][t])) * 100, pos[i][t] / (pos[i][t] + abs(neg[i][t])) * 100)
               for i, t in selected if pos[i][t] + abs(neg[i][t]) != 0]
        return min(a for a, _ in out), max(b for _, b in out)
    low, high = shares(cells)
    check("%d maxNegativePercent" % kind, low, got["maxNegativePercent"], 1e-9)
    check("%d maxPositivePercent" % kind, high, got["maxPositivePercent"], 1e-9)
    for t in range(T):
        at = [(i, t) for i in range(P)]
        sides = [neg[i][t] for i, _ in at] + [pos[i][t] for i, _ in at]
        check("%d separatedSumMinAt %d" % (kind, t), min(sides), got["separatedSumMinAt"][t], 1e-9)
        check("%d separatedSumMaxAt %d" % (kind, t), max(sides), got["separatedSumMaxAt"][t], 1e-9)
        low, high = shares(at)
        check("%d maxNegativePercentAt %d" % (kind, t), low, got["maxNegativePercentAt"][t], 1e-9)
        check("%d maxPositivePercentAt %d" % (kind, t), high, got["maxPositivePercentAt"][t], 1e-9)
        for i in range(P):
            check("%d total %d %d" % (kind, i, t), total[i][t], got["totals"][i][t], 1e-9)

# Every body: additive stacks of the values themselves from the baseline
# (never below a baseline above 0), percent stacks of the shares of the
# cell's absolute total from the baseline.
bodies = iter(d["bodies"])
for t in range(T):
    running = {}
    absolute = {}
    for s in series:
        for i, ys in enumerate(s["values"]):
            absolute[(s["sy"], i)] = absolute.get((s["sy"], i), 0.0) + abs(ys[t])
    for index, s in enumerate(series):
        base = d["baseSY"] if s["sy"] else d["baseY"]
        for i, ys in enumerate(s["values"]):
            v = ys[t]
            key = (s["sy"], i)
            p, n = running.get(key, (None, None))
            if mode == 1:
                if separated and v < 0:
                    n = n or 0.0
                    bottom, top = n + v, n
                    n += v
                else:
                    started = p is not None if separated else (p is not None or n is not None)
                    reached = (p or 0.0) + (0.0 if separated else (n or 0.0))
                    bottom = base if not started else (max(base, reached) if base > 0 else reached)
                    top = reached + v
                    if v < 0:
                        n = (n or 0.0) + v
                    else:
                        p = (p or 0.0) + v
            else:
                q = 0.0 if absolute[key] == 0 else v / absolute[key] * 100
                pp = base if p is None else p
                nn = 0.0 if n is None else n
                if separated:
                    if v < 0:
                        bottom, top = nn + q, nn
                        n = nn + q
                    else:
                        bottom, top = pp, pp + q
                        p = pp + q
                else:
                    bottom = pp + nn
                    top = pp + nn + q
                    if q < 0:
                        n = nn + q
                    else:
                        p = pp + q
            running[key] = (p, n)
            body = next(bodies)
            name = "body t%d series%d point%d" % (t, index, i)
            check(name + " bottom", bottom, body[0], 2e-5)
            check(name + " top", top, body[1], 2e-5)

print("OK" if not problems else "\n".join(problems[:20]))
)PY";

// Writes the numbers with the precision the stream already has, so the caller must raise it first
// if doubles are to survive the trip through text. An empty vector gives a valid empty array.
void appendArray(std::ostringstream& out, const std::vector<double>& values)
{
    out << "[";
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? "," : "") << values[i];
    out << "]";
}

} // namespace valuecachetests

using valuecachetests::IndexLog;
using valuecachetests::PosingBarSeries;
using valuecachetests::setStamps;
using valuecachetests::StackingDrawer;

TEST(ValueCache, EachValueOfACellStartsWhereTheStackReached)
{
    struct Case {
        const char* name;
        // 1 stacks the values themselves and 2 stacks their percent shares. With 0 or the unknown
        // 9 nothing is stacked, and each body runs from the baseline to its own value.
        int32_t axesType;
        // When set, negative values stack downwards from 0 on their own, whatever the baseline is:
        // -5 on an axis from 10 gives the body -5 to 0.
        bool separated;
        // When set, the value ignores the stack even in additive mode: 20 and then 30 both start
        // at 10 and end at themselves.
        bool absolute;
        double yMin;                     // the Y axis' minimum: the baseline when above 0
        std::vector<float> absoluteSums; // added to the cell before stacking
        std::vector<float> values;
        // The expected bottom and top of the value at the same position. Bottom is where the body
        // starts, so it may lie above top, as with -3 from 0 to -3; separated negatives are given
        // lower edge first.
        std::vector<std::pair<float, float>> bodies;
    };
    // For the row below the axis' start, 4 gives the body 10 to 4. The stack has then reached 4,
    // so 20 ends at 24, but its bottom is lifted from 4 to the baseline 10. In the percent row the
    // sums 2 and 6 make a total of 8, so the shares are 25 and 75 and the bodies 0 to 25 and 25 to
    // 100. From a baseline of 10, shares of 25 and 75 end at 35 and 110, past 100.
    const Case cases[] = {
        {"additive", 1, false, false, 0, {}, {3, 4}, {{0, 3}, {3, 7}}},
        {"additive on an axis from 10", 1, false, false, 10, {}, {20, 30}, {{10, 20}, {20, 50}}},
        {"additive, separated, from 10", 1, true, false, 10, {}, {20, 30, -5}, {{10, 20}, {20, 50}, {-5, 0}}},
        {"additive below the axis' start", 1, false, false, 10, {}, {4, 20}, {{10, 4}, {10, 24}}},
        {"mixed signs together", 1, false, false, 0, {}, {5, -2}, {{0, 5}, {5, 3}}},
        {"mixed signs apart", 1, true, false, 0, {}, {5, -2}, {{0, 5}, {-2, 0}}},
        {"negative first, together", 1, false, false, 0, {}, {-3, 5}, {{0, -3}, {-3, 2}}},
        {"absolute flag", 1, false, true, 10, {}, {20, 30}, {{10, 20}, {10, 30}}},
        {"no stacking", 0, false, false, 0, {}, {3, 4}, {{0, 3}, {0, 4}}},
        {"an unknown axes type", 9, true, false, 10, {}, {3, 4}, {{10, 3}, {10, 4}}},
        {"percent of a total of 0", 2, false, false, 0, {}, {3}, {{0, 0}}},
        {"percent", 2, false, false, 0, {2, 6}, {2, 6}, {{0, 25}, {25, 100}}},
        {"percent, mixed signs apart", 2, true, false, 0, {6, 2}, {6, -2}, {{0, 75}, {-25, 0}}},
        {"percent from the baseline", 2, false, false, 10, {1, 3}, {1, 3}, {{10, 35}, {35, 110}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        h.chart->cartesianSystem()->setValueAxesType(c.axesType);
        h.axis(2)->m_min = c.yMin;
        // Has to come before the sums below are added by hand, because a reset rebuilds the
        // absolute sums from the chart's series and would drop them.
        h.chart->resetValueCache();
        // The sums go in negated to show that the cell's total is built from absolute values: 2
        // and 6 must still give 8, or the percent rows would come out with the wrong sign.
        for (float sum : c.absoluteSums)
            h.chart->addValueToSum(-sum, 4, 1, false, false, false);
        // Stops at a row whose lists differ in length, since the loop below indexes the bodies by
        // the position of the value.
        ASSERT_EQ(c.values.size(), c.bodies.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            // Both results start as NaN, which compares equal to nothing, so a body that
            // addValueToCache left unwritten fails the checks.
            float bottom = std::numeric_limits<float>::quiet_NaN();
            float top = bottom;
            h.chart->addValueToCache(c.values[i], 4, 1, false, false, false, c.absolute, c.separated, bottom, top);
            EXPECT_FLOAT_EQ(bottom, c.bodies[i].first) << i;
            EXPECT_FLOAT_EQ(top, c.bodies[i].second) << i;
        }
        // Another cell, and the same cell of another hosting, start anew.
        float bottom = 0, top = 0;
        h.chart->addValueToCache(1, 5, 1, false, false, false, false, false, bottom, top);
        EXPECT_FLOAT_EQ(bottom, std::max(0.0f, float(c.yMin)));
        h.chart->addValueToCache(1, 4, 1, false, false, true, false, false, bottom, top);
        // This hosting flag selects a separate set of stacks, yet its values still stand on the
        // primary Y axis, so the baseline is again that axis' minimum.
        EXPECT_FLOAT_EQ(bottom, std::max(0.0f, float(c.yMin)));
    }
}

TEST(ValueCache, CellKeysKeepTheLow32BitsOfEachIndex)
{
    struct Case {
        int64_t x, z;
        uint64_t key;
    };
    // The x index fills the upper half of the key and z the lower half. A z of -1 becomes FFFFFFFF
    // without spilling its sign into the x half, and 0x500000007 keeps only the 7. Two x indices
    // that are 2 to the power of 32 apart therefore share a cell.
    for (const Case& c :
         {Case{1, 2, 0x0000000100000002ull}, Case{2, 1, 0x0000000200000001ull}, Case{0, -1, 0x00000000FFFFFFFFull},
          Case{-1, 0, 0xFFFFFFFF00000000ull}, Case{0x500000007ll, 3, 0x0000000700000003ull}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Grafon::hashCoord(c.x, c.z)->uint64Value(), c.key);
    }
    EXPECT_FALSE(Grafon::hashCoord(1, 2)->isEqual(Grafon::hashCoord(2, 1)));

    // The key used for the lookup is built anew, so the dictionary has to match keys by value and
    // not by object. The swapped cell (4, 3) was never stored and returns the given default of 9.
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    dict->setObjectForKey(NNumber::numberWithFloat(2.5f), Grafon::hashCoord(3, 4));
    EXPECT_EQ(Grafon::valueFromDict(dict, Grafon::hashCoord(3, 4), 9), 2.5f);
    EXPECT_EQ(Grafon::valueFromDict(dict, Grafon::hashCoord(4, 3), 9), 9);
}

TEST(ValueCache, BaselinesFollowTheAxesTheValuesStandOn)
{
    struct Case {
        const char* name;
        bool bars;
        double min, max;
        bool referenceInZero;
        float base;
    };
    // With the reference in zero, the baseline is the point of the axis range nearest to 0: 4 for
    // 4 to 20, 0 for -4 to 20, and -4 for -40 to -4. Without it the baseline is the minimum, here
    // -40.
    const Case cases[] = {
        {"a range above 0", false, 4, 20, true, 4},    {"a range across 0", false, -4, 20, true, 0},
        {"a range below 0", false, -40, -4, true, -4}, {"no baseline in zero", false, -40, -4, false, -40},
        {"bars stand on X", true, 6, 20, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        if (c.bars) {
            // The axes swap only shows after updateData has seen the series. The axis limits are
            // written further down, after this update, so that they are the ones the reset meets.
            NSmartPtr<PosingBarSeries> bar = NNew<PosingBarSeries>();
            h.chart->addSeries(bar);
            h.chart->updateData();
        }
        EXPECT_EQ(h.chart->needsSwapAxes(), c.bars);
        // Kinds 0 and 1 are the primary and secondary X axes, 2 and 3 the Y axes. Swapped axes put
        // the values, and so the baseline, on X.
        const GrafonValueAxisKind primary = c.bars ? 0 : 2;
        const GrafonValueAxisKind secondary = c.bars ? 1 : 3;
        h.axis(primary)->m_min = c.min;
        h.axis(primary)->m_max = c.max;
        h.axis(primary)->m_referenceValueInZero = c.referenceInZero;
        // 50 matches none of the bases in the table, so a baseline taken from the wrong axis is
        // noticed.
        h.axis(secondary)->m_min = 50;
        h.chart->resetValueCache();
        // The combination packs the hosting flags into three bits, of which one decides the
        // baseline: 4 for bars, 2 otherwise. Combination 5 thus gives 50 for bars but the primary
        // base for upright charts.
        for (int combination = 0; combination < 8; ++combination) {
            const bool onSecondary = c.bars ? (combination & 4) : (combination & 2);
            EXPECT_EQ(h.chart->stackBase(combination), onSecondary ? 50 : c.base) << combination;
        }
    }
}

TEST(ValueCache, PercentStackingSumsEverySeriesAtTheCurrentTimeIndex)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(2);
    // With a step of 1 the points at x 0 and 1 fall into cells 0 and 1, which the lookups below
    // use as keys.
    h.axis(0)->m_cellStep = 1;
    setStamps(h.chart, 2);
    // Each pair holds one point's y at the two time stamps. x counts up from 0 in each series, so
    // points at the same position meet in the same cell.
    auto add = [&](std::initializer_list<std::pair<double, double>> ys, bool sy, bool forceAbsolute) {
        NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
        series->hostsOnSY = sy;
        series->forceAbsolute = forceAbsolute;
        h.chart->addSeries(series);
        double x = 0;
        for (const auto& y : ys) {
            NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
            states->addObject(GrafonPointState::pointState(x, y.first));
            states->addObject(GrafonPointState::pointState(x, y.second));
            series->addPoint(GrafonPoint::pointWithStates(states));
            x += 1;
        }
    };
    add({{1, 10}, {2, 20}}, false, false);
    add({{-3, -30}, {4, 40}}, false, false);
    add({{100, 100}}, false, true);
    add({{5, 50}}, true, false);
    // At 1.75 the second state of each point counts. Cell 0 sums |10| + |-30| = 40 and cell 1 sums
    // 20 + 40 = 60. The series with forceAbsolute adds nothing, and the one on the secondary Y
    // axis has its 50 under combination 2.
    h.chart->setTimeIndex(1.75f);
    h.chart->resetValueCache();
    EXPECT_EQ(Grafon::valueFromDict(h.chart->absoluteSums(0), Grafon::hashCoord(0, 0), -1), 40);
    EXPECT_EQ(Grafon::valueFromDict(h.chart->absoluteSums(0), Grafon::hashCoord(1, 0), -1), 60);
    EXPECT_EQ(Grafon::valueFromDict(h.chart->absoluteSums(2), Grafon::hashCoord(0, 0), -1), 50);
    EXPECT_EQ(h.chart->absoluteSums(0)->count(), 2u);

    float bottom = 0, top = 0;
    // Puts something into the positive sums first; without it the check that the reset empties
    // them would prove nothing.
    h.chart->addValueToCache(20, 1, 0, false, false, false, false, false, bottom, top);
    h.chart->resetValueCache();
    EXPECT_EQ(h.chart->positiveSums(0)->count(), 0u) << "emptied";
    // The series stay in the chart, so the empty sums after this reset come from the axes type
    // alone.
    h.chart->cartesianSystem()->setValueAxesType(1);
    h.chart->resetValueCache();
    EXPECT_EQ(h.chart->absoluteSums(0)->count(), 0u) << "only percent stacking sums";
}

TEST(ValueCache, TheTimeIndexWhileSwitchingStaysWithinTheStamps)
{
    struct Case {
        int stamps;
        double index;
        float seen;
    };
    // During the switch the index is held to the last stamp, so 5 with 3 stamps is seen as 2; with
    // no stamps it is 0.
    for (const Case& c : {Case{0, 3, 0}, Case{4, 2, 2}, Case{3, 5, 2}}) {
        SCOPED_TRACE(c.index);
        drawertest::DrawerHarness h;
        NSmartPtr<IndexLog> chart = IndexLog::chart(h.manager);
        chart->setTimestampCount(c.stamps);
        chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(c.index, 9);
        // Shows that the call switches exactly once, and guards the read of the first entry below.
        ASSERT_EQ(chart->seen.size(), 1u);
        EXPECT_EQ(chart->seen[0], c.seen);
        EXPECT_EQ(chart->timeIndex(), float(c.index)) << "outside the switch, the posted index";
    }
}

TEST(ValueCache, SwitchingToATimeIndexRebuildsEveryDrawerButTheBubblesOnFreshStacks)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    NSmartPtr<StackingDrawer> drawers[3];
    for (int i = 0; i < 3; ++i) {
        drawers[i] = h.manager->createDefaultGLObject<StackingDrawer>();
        drawers[i]->setChart(h.chart);
        drawers[i]->x = float(10 * (i + 1));
        h.chart->drawers()->addObject(drawers[i]);
    }
    // The middle drawer must be passed over. If it were rebuilt, its x of 99 would reach the
    // merged box and the third drawer's top would be 15 instead of 10.
    drawers[1]->bubble = true;
    drawers[1]->x = 99;
    // A leftover index shows that the switch sets the series counter back to 0.
    h.chart->seriesCounterOfType<GrafonSeries>()->index = 4;
    // The second round catches stacks that survive a switch: the first drawer would then continue
    // from 10 and end at 15.
    for (int round = 0; round < 2; ++round) {
        h.chart->updateSeriesAccordingToTimeIndex(3, false);
        EXPECT_EQ(drawers[0]->updates, round + 1);
        EXPECT_EQ(drawers[1]->updates, 0) << "bubble drawers are not rebuilt";
        EXPECT_EQ(drawers[0]->top, 5) << "the stacks start anew at each switch";
        EXPECT_EQ(drawers[2]->top, 10);
        EXPECT_EQ(h.chart->seriesCounterOfType<GrafonSeries>()->index, 0u);
        const GrafonContentBox& box = h.chart->contentBox();
        EXPECT_EQ(box.corners[2].x, 30) << "the boxes of the rebuilt drawers merged";
        EXPECT_EQ(box.corners[2].y, 10);
    }
}

// Random additive and percent charts, values on both Y axes, several time
// stamps: python recomputes the totals, the percent bounds and every body
// from the same data.
TEST(ValueCache, StackedBodiesAndTheProcessorsTotalsAgreeWithAnOutsideRecomputation)
{
    std::mt19937 random(51);
    std::uniform_int_distribution<int> seriesCount(3, 8), stampCount(1, 5), cents(-5000, 5000);
    const int points = 50;
    for (int chartIndex = 0; chartIndex < 8; ++chartIndex) {
        SCOPED_TRACE(chartIndex);
        // The mode alternates with each chart and separation with every second one, so four charts
        // in a row cover all four pairings and the eight charts cover each twice.
        const int mode = 1 + chartIndex % 2;
        const bool separated = (chartIndex / 2) % 2 == 1;
        const int stamps = stampCount(random);
        drawertest::DrawerHarness h;
        h.chart->cartesianSystem()->setValueAxesType(mode);
        h.axis(0)->m_cellStep = 1;
        h.axis(3)->m_min = 5; // the secondary Y axis starts above 0
        setStamps(h.chart, stamps);

        std::ostringstream json;
        // 17 significant digits let a double pass through text unchanged, which the script's
        // tolerance of 1e-9 for the totals depends on.
        json.precision(17);
        // The baselines are written as constants, so baseSY has to follow the minimum of 5 set on
        // axis 3 above, and baseY the primary Y axis' baseline of 0.
        json << "{\"mode\":" << mode << ",\"separated\":" << (separated ? "true" : "false") << ",\"stamps\":" << stamps
             << ",\"points\":" << points << ",\"baseY\":0,\"baseSY\":5,\"series\":[";
        // Keeps the series in the order they were written to the JSON; the bodies are stacked in
        // this order and the script replays the same one.
        std::vector<NSmartPtr<GrafonSeries>> all;
        const int count = seriesCount(random);
        for (int s = 0; s < count; ++s) {
            NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
            // Series 1, 4 and 7 go to the secondary axis. As there are at least three series, both
            // Y axes always have values for the processor to report on.
            series->hostsOnSY = s % 3 == 1;
            h.chart->addSeries(series);
            all.push_back(series);
            json << (s ? "," : "") << "{\"sy\":" << (series->hostsOnSY ? "true" : "false") << ",\"values\":[";
            for (int i = 0; i < points; ++i) {
                NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
                // The same y goes into the JSON and into the point's state, so both computations
                // start from equal data, with one entry per time stamp in stamp order.
                std::vector<double> ys;
                for (int t = 0; t < stamps; ++t) {
                    // Some cells hold a zero, so that a percent total of 0 shows up.
                    const double y = (i % 17 == 3) ? 0 : cents(random) / 100.0;
                    ys.push_back(y);
                    states->addObject(GrafonPointState::pointState(i, y));
                }
                series->addPoint(GrafonPoint::pointWithStates(states));
                json << (i ? "," : "");
                valuecachetests::appendArray(json, ys);
            }
            json << "]}";
        }
        json << "],\"processor\":{";
        GrafonDataProcessor* processor = h.chart->dataProcessor();
        // Runs once all series are in the chart and before the first total is read, so that the
        // totals cover every series.
        processor->prepareData();
        for (GrafonValueAxisKind kind : {2, 3}) {
            json << (kind == 2 ? "" : ",") << "\"" << kind << "\":{"
                 << "\"sumMin\":" << processor->sumMinForValueAxis(kind)->doubleValue()
                 << ",\"sumMax\":" << processor->sumMaxForValueAxis(kind)->doubleValue()
                 << ",\"separatedSumMin\":" << processor->separatedSumMinForValueAxis(kind)->doubleValue()
                 << ",\"separatedSumMax\":" << processor->separatedSumMaxForValueAxis(kind)->doubleValue()
                 << ",\"maxNegativePercent\":" << processor->maxNegativePercentForValueAxis(kind)->doubleValue()
                 << ",\"maxPositivePercent\":" << processor->maxPositivePercentForValueAxis(kind)->doubleValue();
            // The four lists are matched to the names below by position; changing the order of one
            // means changing the other.
            std::vector<double> atIndex[4];
            for (int t = 0; t < stamps; ++t) {
                atIndex[0].push_back(processor->separatedSumMinAtIndex(kind, t));
                atIndex[1].push_back(processor->separatedSumMaxAtIndex(kind, t));
                atIndex[2].push_back(processor->maxNegativePercentAtIndex(kind, t));
                atIndex[3].push_back(processor->maxPositivePercentAtIndex(kind, t));
            }
            const char* names[4] = {"separatedSumMinAt", "separatedSumMaxAt", "maxNegativePercentAt",
                                    "maxPositivePercentAt"};
            for (int n = 0; n < 4; ++n) {
                json << ",\"" << names[n] << "\":";
                valuecachetests::appendArray(json, atIndex[n]);
            }
            json << ",\"totals\":[";
            // The script compares these with the signed sum of the axis' series for each point and
            // stamp, read as totals[i][t], so the point must stay the outer index.
            for (int i = 0; i < points; ++i) {
                std::vector<double> totals;
                for (int t = 0; t < stamps; ++t)
                    totals.push_back(processor->localMaxForPoint(i, t, kind, false, false, false));
                json << (i ? "," : "");
                valuecachetests::appendArray(json, totals);
            }
            json << "]}";
        }
        json << "},\"bodies\":[";
        // Spans all the loops, because the bodies of every stamp go into one flat list with a
        // comma before each but the first.
        bool first = true;
        // The bodies carry no labels and the script takes them one after another, so the nesting
        // must stay stamp, then series, then point, as in its own loops.
        for (int t = 0; t < stamps; ++t) {
            h.chart->setTimeIndex(float(t));
            // Follows setTimeIndex because percent sums are taken at the current index. It also
            // clears the stacks, which would otherwise go on from the previous stamp.
            h.chart->resetValueCache();
            for (const NSmartPtr<GrafonSeries>& series : all) {
                for (int i = 0; i < points; ++i) {
                    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i));
                    float bottom = 0, top = 0;
                    // The cache works in float while the script uses doubles, which is why the
                    // bodies are compared at 2e-5 and the processor's totals at 1e-9.
                    h.chart->addValueToCache(float(point->state(t)->y()), i, 0, false, series->hostsOnSY, false, false,
                                             separated, bottom, top);
                    json << (first ? "" : ",") << "[" << bottom << "," << top << "]";
                    first = false;
                }
            }
        }
        json << "]}";
        // The newline comes from Python's print. On a mismatch the returned text lists up to 20
        // differences, which then appear in the failure message.
        EXPECT_EQ(testsupport::runPython(valuecachetests::kStackingReference, json.str()), "OK\n");
    }
}
