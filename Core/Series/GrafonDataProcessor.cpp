/*
 * Works out the ranges, cell steps and stacked totals of a chart's data and answers for them by
 * value-axis kind. A pass first takes the limits the data source gives, then scans the points of
 * the visible series into raw caches, and last fills the limits the source left open from those
 * caches. That order matters, because a limit that is already present is not computed again. Kinds
 * 0 to 5 are X, SX, Y, SY, Z and SZ, and the scan uses 6 and 7 for polar series. The stacked
 * totals share one flat array that is laid out by plane, point and time stamp, so the two counts
 * and the array must change together.
 */
#include "GrafonDataProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Grafon.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "GrafonPolarSystem.h"
#include "GrafonSeries.h"
#include "NDebug.h"
#include "NMutableArray.h"

N_DEFINE_CLASSNAME(GrafonDataProcessor);

namespace {

const char* const kExcessStatesWarning =
    "Vistrane Warning: a point has more states than the chart has time stamps; the extra states are ignored.";

// The distance below which two values count as the same cell position.
constexpr double kCellStepEpsilon = 0.000001;

// Grows a range by one value. While known is false, min and max hold no data, so the first usable
// value replaces both: 5 and then 8 give 5 to 8, not 0 to 8. An unusable value changes neither the
// range nor the flag.
void widen(double value, bool& known, double& min, double& max)
{
    if (!grafonDataValueUsable(value))
        return;
    if (!known) {
        min = max = value;
        known = true;
    } else {
        min = std::min(min, value);
        max = std::max(max, value);
    }
}

NSmartPtr<NNumber> number(double value) { return NNumber::numberWithDouble(value); }

// Guards the tables and stack planes that exist for Cartesian kinds only; a polar kind must not
// index them.
bool isCartesian(GrafonValueAxisKind kind) { return kind >= 0 && kind < GrafonDataProcessor::kCartesianKindCount; }

// A time index past the end reads as 0, the same as a stamp for which nothing was collected.
double elementOrZero(const std::vector<double>& values, uint64_t index)
{
    return index < values.size() ? values[index] : 0;
}

// A new value replaces the stored one when it differs (a change); none
// clears the stored one without counting as a change.
bool takeIncrementally(NSmartPtr<NNumber>& stored, NNumber* value)
{
    // Clearing reopens the limit: the calculation at the end of the pass writes only limits that
    // are null.
    if (!value) {
        stored = nullptr;
        return false;
    }
    if (stored && stored->isEqual(value))
        return false;
    stored = value;
    return true;
}

// The smallest distance between consecutive values; distances at or below
// the epsilon count only while no step is known.
void takeCellStep(double distance, double& step)
{
    // A step of 0 means none is known yet. Distances 0, 5, 2 and 0 leave the step at 0, 5, 2 and
    // 2, so a repeated value cannot shrink a step already found.
    if (step == 0 || (distance > kCellStepEpsilon && distance < step))
        step = distance;
}

// Rule of equal ends: a single positive value ranges from 0, a single
// negative one up to 0.
void includeZeroForSingleValue(double& min, double& max)
{
    // 7 to 7 becomes 0 to 7, and -7 to -7 becomes -7 to 0. A range of 0 to 0 stays as it is, and
    // so does any range with two different ends.
    if (min == max && min != 0) {
        if (min > 0)
            min = 0;
        else
            max = 0;
    }
}

// The largest magnitude a data value may have: the drawers place values
// in single precision, and an axis spanning more than this overflows.
constexpr double kLargestDataMagnitude = 3.4028234663852886e38;

} // namespace

// Whether a data value can take part in extremes, cells and stacks, or be
// drawn as a slice or a funnel section. A NaN is the application's "no
// value" and is passed over silently; infinities and values beyond the
// drawable magnitude are passed over too, each cause said once, and the
// rest of the data is drawn.
bool grafonDataValueUsable(double value)
{
    // NaN has to be caught first: it is not infinite, and comparing it with the limit below gives
    // false, so it would otherwise pass as usable.
    if (std::isnan(value))
        return false;
    // The flags are static, so each warning is given once per process and not once per chart. The
    // exchange lets a single thread win when several meet the first bad value together.
    static std::atomic<bool> loggedInfinite{false}, loggedLarge{false};
    // Infinity is tested before the magnitude because it exceeds the limit too and would be
    // reported under the wrong cause.
    if (std::isinf(value)) {
        if (!loggedInfinite.exchange(true))
            NLogImpl("Vistrane Warning: an infinite data value is skipped; the rest of the data is drawn.");
        return false;
    }
    if (std::fabs(value) > kLargestDataMagnitude) {
        if (!loggedLarge.exchange(true))
            NLogImpl("Vistrane Warning: a data value beyond +-3.4e38 is skipped; the rest of the data is drawn.");
        return false;
    }
    return true;
}

NSmartPtr<GrafonDataProcessor> GrafonDataProcessor::dataProcessor(Grafon* chart)
{
    NSmartPtr<GrafonDataProcessor> processor = NNew<GrafonDataProcessor>();
    processor->m_chart = chart;
    return processor;
}

// With length 0 the per-index tables are empty, so answers by time index are 0 until a pass sizes
// them.
GrafonDataProcessor::GrafonDataProcessor() { initCache(0); }

// ---------------------------------------------------------------- answers

#define GRAFON_CHECK_KIND(kind, limit) \
    NAssert((kind) >= 0 && (kind) < (limit), "GrafonDataProcessor: no value axis of kind %d", int(kind))

// The entry of a table held per value-axis kind; a kind outside the table
// asserts.
template <typename T, size_t N> const T& entryForKind(const T (&table)[N], GrafonValueAxisKind kind)
{
    // The bound comes from the length of the table asked, so the same kind can be valid for one
    // answer and assert for another.
    GRAFON_CHECK_KIND(kind, int(N));
    return table[kind];
}

// Can be null: a Cartesian kind without data, or a kind with its own ticks, gets no computed
// limit, which leaves only what the source gave.
NSmartPtr<NNumber> GrafonDataProcessor::minForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_min, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::maxForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_max, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::stepForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_step, kind);
}

NSmartPtr<NArray> GrafonDataProcessor::ticksForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_ticks, kind);
}

// When the source gives a minimum, this is that same number; only an open minimum is widened by
// the stacked totals.
NSmartPtr<NNumber> GrafonDataProcessor::sumMinForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_sumMin, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::sumMaxForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_sumMax, kind);
}

// Serves stacks that pile positive and negative values apart. For 5 and -3 at one point the
// separated range is -3 to 5, while their plain total is 2.
NSmartPtr<NNumber> GrafonDataProcessor::separatedSumMinForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_separatedSumMin, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::separatedSumMaxForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_separatedSumMax, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::maxPositivePercentForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_maxPositivePercent, kind);
}

NSmartPtr<NNumber> GrafonDataProcessor::maxNegativePercentForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_maxNegativePercent, kind);
}

// Covers only series that ask for cells, so it can be narrower than the data range; it is 0 when
// no such series has a value.
double GrafonDataProcessor::cellMinForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_cellMin, kind);
}

double GrafonDataProcessor::cellMaxForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_cellMax, kind);
}

// Measured between values in the order they are scanned, not between sorted ones; 0 means that no
// distance was found.
double GrafonDataProcessor::cellStepForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_cellStep, kind);
}

double GrafonDataProcessor::controlValuesCellStepForValueAxis(GrafonValueAxisKind kind) const
{
    return entryForKind(m_controlValuesCellStep, kind);
}

bool GrafonDataProcessor::valueAxisHasData(GrafonValueAxisKind kind) const { return entryForKind(m_hasData, kind); }

float GrafonDataProcessor::minForSizeAxis() const { return m_minForSizeAxis ? m_minForSizeAxis->floatValue() : 0; }

float GrafonDataProcessor::maxForSizeAxis() const { return m_maxForSizeAxis ? m_maxForSizeAxis->floatValue() : 0; }

// Taken from the data even when the source sets the axis limits. A single value's range is
// stretched to include 0 at the end of a pass.
double GrafonDataProcessor::dataMin(GrafonValueAxisKind kind) const { return entryForKind(m_dataMin, kind); }

double GrafonDataProcessor::dataMax(GrafonValueAxisKind kind) const { return entryForKind(m_dataMax, kind); }

double GrafonDataProcessor::minAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_minAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::maxAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_maxAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::separatedSumMinAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_separatedSumMinAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::separatedSumMaxAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_separatedSumMaxAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::maxPositivePercentAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_maxPositivePercentAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::maxNegativePercentAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const
{
    return elementOrZero(entryForKind(m_maxNegativePercentAtIndex, kind), timeIndex);
}

double GrafonDataProcessor::stackSum(int plane, uint64_t pointIndex, uint64_t timeIndex) const
{
    // Any index outside the current layout answers 0, so callers may ask for points or stamps that
    // hold no total.
    if (plane < 0 || plane >= kPlaneCount || pointIndex >= m_pointsCount || timeIndex >= m_timestampsCount)
        return 0;
    // Planes 0 to 5 hold the totals by kind, 6 to 11 the positive parts and 12 to 17 the negative
    // parts. With 10 points and 3 stamps, plane 6, point 2, stamp 1 lies at (6 * 10 + 2) * 3 + 1 =
    // 187.
    const uint64_t at = (uint64_t(plane) * m_pointsCount + pointIndex) * m_timestampsCount + timeIndex;
    return at < m_stackSums.size() ? m_stackSums[at] : 0;
}

// ---------------------------------------------------------------- passes

void GrafonDataProcessor::prepareData()
{
    // Only a full pass re-arms the warning about extra states; stream and extend passes stay quiet
    // once it was given.
    m_reportedExcessStates = false;
    assembleExtremums(true, false);
    findExtremums(GrafonExtremumsPassFull);
}

bool GrafonDataProcessor::streamData()
{
    // Both results are stored before they are joined. Written as one || expression, a changed
    // limit would skip the scan of the new points.
    const bool assembled = assembleExtremums(false, false);
    const bool found = findExtremums(GrafonExtremumsPassStream);
    return assembled || found;
}

bool GrafonDataProcessor::extendData()
{
    const bool assembled = assembleExtremums(false, true);
    // Points that were dropped may have set an extreme or added to a total, and neither can be
    // taken back singly, so everything is collected anew.
    const bool dropped = m_chart && m_chart->pointsDropped();
    const bool found = findExtremums(dropped ? GrafonExtremumsPassExtendAfterDrop : GrafonExtremumsPassExtend);
    return assembled || found;
}

// Null when the chart or the matching system is absent; assembleExtremums then treats the kind as
// one without limits from the source.
GrafonValueAxis* GrafonDataProcessor::axisForKind(GrafonValueAxisKind kind) const
{
    if (!m_chart)
        return nullptr;
    // The polar kinds: the axes of the chart's polar system.
    if (!isCartesian(kind))
        return m_chart->polarSystem() ? m_chart->polarSystem()->valueAxisForKind(kind).get() : nullptr;
    if (!m_chart->cartesianSystem())
        return nullptr;
    return m_chart->cartesianSystem()->valueAxisForKind(kind);
}

// Answers for the whole system. A single series can still stay out of the stacks through its
// forceAbsolute flag.
bool GrafonDataProcessor::systemStacks() const
{
    return m_chart && m_chart->cartesianSystem() && axesTypeStacks(m_chart->cartesianSystem()->valueAxesType());
}

// Resets what a scan collects, with one per-index entry for each time stamp. The limits from the
// source and the stacked totals are not touched; findExtremums clears the totals itself. The zeros
// are mere placeholders for as long as the matching known flag is false.
void GrafonDataProcessor::initCache(uint64_t length)
{
    for (int kind = 0; kind < kKindCount; ++kind) {
        m_dataMin[kind] = m_dataMax[kind] = 0;
        m_cellMin[kind] = m_cellMax[kind] = m_cellStep[kind] = m_controlValuesCellStep[kind] = 0;
        m_hasData[kind] = m_dataRangeKnown[kind] = m_cellRangeKnown[kind] = false;
        m_previousValue[kind] = m_previousControlValue[kind] = 0;
    }
    for (int kind = 0; kind < kCartesianKindCount; ++kind) {
        m_sumMinValue[kind] = m_sumMaxValue[kind] = 0;
        m_separatedSumMinValue[kind] = m_separatedSumMaxValue[kind] = 0;
        m_maxPositivePercentValue[kind] = m_maxNegativePercentValue[kind] = 0;
        for (std::vector<double>* values :
             {&m_minAtIndex[kind], &m_maxAtIndex[kind], &m_separatedSumMinAtIndex[kind],
              &m_separatedSumMaxAtIndex[kind], &m_maxPositivePercentAtIndex[kind], &m_maxNegativePercentAtIndex[kind]})
            values->assign(length, 0.0);
        m_rangeKnownAtIndex[kind].assign(length, 0);
    }
    m_markerSizeMin = m_markerSizeMax = 0;
    m_markerSizeKnown = false;
    m_valueMin = m_valueMax = 0;
    m_valueRangeKnown = false;
}

// The longest visible series sets the size of the stack planes. Visible series of 4 and 7 points
// beside a hidden one of 20 give 7; the shorter series leaves its last cells to the others.
uint64_t GrafonDataProcessor::findPointsCount() const
{
    uint64_t count = 0;
    NMutableArray* series = m_chart ? m_chart->series() : nullptr;
    for (uint64_t i = 0, n = series ? series->count() : 0; i < n; ++i) {
        GrafonSeries* one = NQueryClass<GrafonSeries>(series->objectAtIndexNR(i));
        if (one && one->visible() && one->points())
            count = std::max(count, one->points()->count());
    }
    return count;
}

// Takes the limits, steps and ticks from the data source. A full pass overwrites what is stored
// and reports a change in every case; the other passes compare first and report only real
// differences or the presence of ticks.
bool GrafonDataProcessor::assembleExtremums(bool full, bool extended)
{
    GrafonSizeAxis* sizeAxis = m_chart ? m_chart->sizeAxis() : nullptr;
    NSmartPtr<NNumber> sizeMin = sizeAxis ? sizeAxis->minFromDataSource() : nullptr;
    NSmartPtr<NNumber> sizeMax = sizeAxis ? sizeAxis->maxFromDataSource() : nullptr;
    bool changed = true;
    if (full) {
        m_minForSizeAxis = sizeMin;
        m_maxForSizeAxis = sizeMax;
    } else {
        changed = takeIncrementally(m_minForSizeAxis, sizeMin);
        // The call stands left of the || so that it runs even when a change was already found; the
        // same holds for the limits below.
        changed = takeIncrementally(m_maxForSizeAxis, sizeMax) || changed;
    }

    for (int kind = 0; kind < kKindCount; ++kind) {
        GrafonValueAxis* axis = axisForKind(kind);
        NSmartPtr<NNumber> min = axis ? axis->minFromDataSource() : nullptr;
        NSmartPtr<NNumber> max = axis ? axis->maxFromDataSource() : nullptr;
        NSmartPtr<NNumber> step = axis ? axis->stepFromDataSource() : nullptr;
        NSmartPtr<NArray> ticks;
        // Only an extend pass asks for the extended ticks; a full or stream pass takes the plain
        // ones.
        if (axis)
            ticks = !full && extended ? axis->extendedTicksFromDataSource() : axis->ticksFromDataSource();
        if (full) {
            m_min[kind] = min;
            m_max[kind] = max;
            m_step[kind] = step;
        } else {
            changed = takeIncrementally(m_min[kind], min) || changed;
            changed = takeIncrementally(m_max[kind], max) || changed;
            changed = takeIncrementally(m_step[kind], step) || changed;
            // Ticks are not compared with the stored ones, so any array the source returns counts
            // as a change.
            changed = changed || ticks;
        }
        m_ticks[kind] = ticks;
        if (isCartesian(kind)) {
            // The derived limits start out equal to the source's. They are replaced together with
            // an open minimum or maximum, so a given limit holds for stacked charts too. The
            // negative percent goes with the minimum because such shares are stored as values
            // below 0.
            m_sumMin[kind] = m_separatedSumMin[kind] = m_maxNegativePercent[kind] = m_min[kind];
            m_sumMax[kind] = m_separatedSumMax[kind] = m_maxPositivePercent[kind] = m_max[kind];
        }
    }
    return changed;
}

void GrafonDataProcessor::addToStack(GrafonValueAxisKind kind, double value, uint64_t pointIndex, uint64_t timeIndex)
{
    // The counts come from the last full or extend pass, and the array is empty while the system
    // does not stack. An unusable value is kept out because one NaN or infinity would spoil the
    // whole cell's sum.
    if (pointIndex >= m_pointsCount || timeIndex >= m_timestampsCount || m_stackSums.empty()
        || !grafonDataValueUsable(value))
        return;
    const uint64_t cell = pointIndex * m_timestampsCount + timeIndex;
    // Each value goes into the total and into one of the two sign planes. After 5 and -3 the cell
    // holds 2 in the total, 5 in the positive and -3 in the negative plane; 0 counts as positive.
    plane(kind)[cell] += value;
    plane(value >= 0 ? kind + 6 : kind + 12)[cell] += value;
}

// Feeds one state to the ranges, the cells and, if asked, the stacks. A polar state uses the fixed
// kinds 6 and 7 and has neither z, prices nor stacking; a Cartesian one uses the kinds its series
// is hosted on.
void GrafonDataProcessor::scanState(GrafonPointState* state, uint64_t pointIndex, uint64_t timeIndex, bool cartesian,
                                    bool stacking, bool controlPoint, bool calculateCells, GrafonValueAxisKind kinds[3],
                                    bool vertical)
{
    if (!cartesian) {
        if (state->has(GrafonPointStateHasX))
            obtainCommonValues(6, state->x(), controlPoint, calculateCells, timeIndex);
        if (state->has(GrafonPointStateHasY))
            obtainCommonValues(7, state->y(), controlPoint, calculateCells, timeIndex);
    } else {
        const GrafonPointStateFlags flags[3] = {GrafonPointStateHasX, GrafonPointStateHasY, GrafonPointStateHasZ};
        const double values[3] = {state->x(), state->y(), state->z()};
        for (int axis = 0; axis < 3; ++axis) {
            // A coordinate that was not set must not count as a 0, which would pull the range
            // towards the origin.
            if (!state->has(flags[axis]))
                continue;
            obtainCommonValues(kinds[axis], values[axis], controlPoint, calculateCells, timeIndex);
        }
        if (GrafonExtendedPointState* prices = NQueryClass<GrafonExtendedPointState>(state)) {
            // The prices belong to the axis along which the values run: the series' Y kind when it
            // is vertical, otherwise its X kind.
            const GrafonValueAxisKind kind = vertical ? kinds[1] : kinds[0];
            const std::pair<GrafonPointStateFlags, double> present[4] = {{GrafonPointStateHasLow, prices->low()},
                                                                         {GrafonPointStateHasOpen, prices->open()},
                                                                         {GrafonPointStateHasClose, prices->close()},
                                                                         {GrafonPointStateHasHigh, prices->high()}};
            for (const auto& price : present) {
                if (!state->has(price.first))
                    continue;
                obtainCommonValues(kind, price.second, controlPoint, calculateCells, timeIndex);
            }
        }
        if (stacking)
            stackState(state, pointIndex, timeIndex, kinds, vertical);
    }
    // The value and the marker size are ranged for the chart as a whole, not by kind, and for
    // polar states as well.
    if (state->has(GrafonPointStateHasValue))
        widen(state->value(), m_valueRangeKnown, m_valueMin, m_valueMax);
    // Only a size that was set counts. The resulting range stands in for the size axis limits when
    // the source gives none.
    if (GrafonMarker* marker = state->marker(); marker && marker->sizeIsSet())
        widen(marker->size(), m_markerSizeKnown, m_markerSizeMin, m_markerSizeMax);
}

// Adds a state to the stacks without touching ranges or cell steps. It is separate from scanState
// so that points already scanned can be added again after their totals were cleared, without being
// measured twice.
void GrafonDataProcessor::stackState(GrafonPointState* state, uint64_t pointIndex, uint64_t timeIndex,
                                     GrafonValueAxisKind kinds[3], bool vertical)
{
    const GrafonPointStateFlags flags[3] = {GrafonPointStateHasX, GrafonPointStateHasY, GrafonPointStateHasZ};
    const double values[3] = {state->x(), state->y(), state->z()};
    for (int axis = 0; axis < 3; ++axis)
        if (state->has(flags[axis]))
            addToStack(kinds[axis], values[axis], pointIndex, timeIndex);
    if (GrafonExtendedPointState* prices = NQueryClass<GrafonExtendedPointState>(state)) {
        const GrafonValueAxisKind kind = vertical ? kinds[1] : kinds[0];
        const std::pair<GrafonPointStateFlags, double> present[4] = {{GrafonPointStateHasLow, prices->low()},
                                                                     {GrafonPointStateHasOpen, prices->open()},
                                                                     {GrafonPointStateHasClose, prices->close()},
                                                                     {GrafonPointStateHasHigh, prices->high()}};
        for (const auto& price : present)
            if (state->has(price.first))
                addToStack(kind, price.second, pointIndex, timeIndex);
    }
}

// Runs the scan and fills the open limits. It first settles the counts and whether to start over,
// then clears the totals that will be rebuilt, then scans, and only then calculates, since the
// calculation reads the finished caches.
bool GrafonDataProcessor::findExtremums(GrafonExtremumsPass pass)
{
    const bool stacks = systemStacks();
    // A stream pass keeps the counts and the layout of the last full or extend pass.
    if (pass != GrafonExtremumsPassStream) {
        const uint64_t points = findPointsCount();
        GrafonTimeAxis* timeAxis = m_chart ? m_chart->timeAxis() : nullptr;
        const int64_t stamps = timeAxis ? timeAxis->numberOfTimestampsFromDataSource() : 0;
        // Without a time axis, or with no stamps given, there is still one stamp, so that each
        // point has a cell.
        const uint64_t timestamps = stamps > 0 ? uint64_t(stamps) : 1;
        // The stacked totals are laid out by both counts: an extend pass
        // that changes either cannot keep them in place. Nor can an extend
        // pass add to them: a series that was not extended would give its
        // points again from where its last update left it.
        if (pass == GrafonExtremumsPassExtend && (stacks || points != m_pointsCount || timestamps != m_timestampsCount))
            pass = GrafonExtremumsPassExtendAfterDrop;
        // Stored only after the comparison above, which needs the counts of the previous pass.
        m_pointsCount = points;
        m_timestampsCount = timestamps;
    }

    // A pass that forgets what was collected scans every point again.
    const bool restart = pass == GrafonExtremumsPassFull || pass == GrafonExtremumsPassExtendAfterDrop
        || (pass == GrafonExtremumsPassStream && !(m_chart && m_chart->incrementalMinMaxMode()));
    if (stacks) {
        // Resizing can shift the meaning of every cell. That does no harm here, as a stacking pass
        // other than a stream one always restarts and zeroes the array next.
        if (pass != GrafonExtremumsPassStream)
            m_stackSums.resize(kPlaneCount * m_pointsCount * m_timestampsCount);
        if (restart)
            std::fill(m_stackSums.begin(), m_stackSums.end(), 0.0);
    } else {
        // An empty array makes stackSum answer 0 and keeps calcExtremums from reading planes.
        m_stackSums.clear();
    }
    // Must follow the update of the counts, because the number of stamps gives the per-index
    // tables their length.
    if (restart)
        initCache(m_timestampsCount);

    NMutableArray* series = m_chart ? m_chart->series() : nullptr;
    // Only an incremental stream pass keeps the totals while stacking. Its
    // new values replace those the previous pass added: the totals from the
    // first new point of any stacking series on are cleared, and every
    // stacking series adds its values there again.
    uint64_t restackFrom = m_pointsCount;
    if (stacks && !restart && !m_stackSums.empty()) {
        for (uint64_t s = 0, n = series ? series->count() : 0; s < n; ++s) {
            GrafonSeries* one = NQueryClass<GrafonSeries>(series->objectAtIndexNR(s));
            // Hidden, polar and forceAbsolute series add nothing to the stacks, so their new
            // points must not widen the part to be rebuilt.
            if (one && one->visible() && one->points() && one->hostsOnCartesianSystem() && !one->forceAbsolute)
                restackFrom = std::min(restackFrom, one->firstNewPointIndex());
        }
        // Within a plane the stamps of one point lie together, so a single run from the first
        // restacked point to the plane's end covers all the cells concerned.
        for (int p = 0; p < kPlaneCount; ++p)
            std::fill(plane(p) + restackFrom * m_timestampsCount, plane(p) + m_pointsCount * m_timestampsCount, 0.0);
    }

    bool excessStates = false;
    for (uint64_t s = 0, n = series ? series->count() : 0; s < n; ++s) {
        GrafonSeries* one = NQueryClass<GrafonSeries>(series->objectAtIndexNR(s));
        if (!one || !one->visible() || !one->points())
            continue;
        const bool calculateCells = one->shouldCalculateCells();
        const bool cartesian = one->hostsOnCartesianSystem();
        const bool stacking = cartesian && stacks && !one->forceAbsolute;
        const bool vertical = one->isVerticalDimension();
        // The primary axis has the even kind and its secondary the odd one after it, so a series
        // on SX, Y and Z gets 1, 2 and 4.
        GrafonValueAxisKind kinds[3] = {one->hostsOnSX ? 1 : 0, one->hostsOnSY ? 3 : 2, one->hostsOnSZ ? 5 : 4};
        NArray* points = one->points();
        const uint64_t firstNew = restart ? 0 : one->firstNewPointIndex();
        // Suppose series A is new from point 8 and series B from point 6. The totals from 6 on
        // were cleared, so A starts at 6 too: its points 6 and 7 are only stacked again, and from
        // 8 on they are scanned in full.
        for (uint64_t i = stacking ? std::min(firstNew, restackFrom) : firstNew; i < points->count(); ++i) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
            if (!point)
                continue;
            const bool controlPoint = point->isControlPoint();
            NArray* states = point->states();
            // A point without a state array is read as a single state, which counts for time index
            // 0 only.
            const uint64_t stateCount = states ? states->count() : 1;
            for (uint64_t t = 0; t < stateCount; ++t) {
                GrafonPointState* state =
                    states ? NQueryClass<GrafonPointState>(states->objectAtIndexNR(t)) : point->state(0);
                if (!state)
                    continue;
                // The later states of this point lie beyond the stamps as well, so the loop can
                // stop. Storing them would run into the next point's cells.
                if (t >= m_timestampsCount) {
                    excessStates = true;
                    break;
                }
                if (i < firstNew)
                    stackState(state, i, t, kinds, vertical);
                else
                    scanState(state, i, t, cartesian, stacking, controlPoint, calculateCells, kinds, vertical);
            }
        }
    }
    if (excessStates && !m_reportedExcessStates) {
        m_reportedExcessStates = true;
        NLogImpl(kExcessStatesWarning);
    }

    // Every kind has to be calculated, so the call again stands before the || and is never
    // skipped.
    bool changed = false;
    for (int kind = 0; kind < kCartesianKindCount; ++kind)
        changed = calcExtremums(kind) || changed;
    for (int kind = kCartesianKindCount; kind < kKindCount; ++kind)
        changed = calcExtremumsPolar(kind) || changed;
    // Filled after the scan, when all marker sizes are known. With no size set on any scanned
    // state the computed limit is 0.
    if (!m_minForSizeAxis)
        m_minForSizeAxis = number(m_markerSizeMin);
    if (!m_maxForSizeAxis)
        m_maxForSizeAxis = number(m_markerSizeMax);
    return changed;
}

void GrafonDataProcessor::obtainCommonValues(GrafonValueAxisKind kind, double value, bool controlPoint,
                                             bool calculateCells, uint64_t timeIndex)
{
    if (!grafonDataValueUsable(value))
        return;
    // The range over all stamps and the range of this stamp are kept side by side; the second
    // exists for Cartesian kinds only.
    widen(value, m_dataRangeKnown[kind], m_dataMin[kind], m_dataMax[kind]);
    if (isCartesian(kind) && timeIndex < m_rangeKnownAtIndex[kind].size()) {
        // widen needs a real bool, so the stored flag is copied out. It can be set to 1 without a
        // look at the copy, since the value was found usable above.
        bool known = m_rangeKnownAtIndex[kind][timeIndex] != 0;
        widen(value, known, m_minAtIndex[kind][timeIndex], m_maxAtIndex[kind][timeIndex]);
        m_rangeKnownAtIndex[kind][timeIndex] = 1;
    }
    if (calculateCells) {
        if (!m_cellRangeKnown[kind]) {
            // The first value only opens the range. When it comes from an
            // intermediate point, the first control point measures its
            // distance from the 0 the cache started with.
            m_cellMin[kind] = m_cellMax[kind] = value;
            m_cellRangeKnown[kind] = true;
        } else {
            m_cellMin[kind] = std::min(m_cellMin[kind], value);
            m_cellMax[kind] = std::max(m_cellMax[kind], value);
            // For 1, 5 and 2 the first value opens the range, then the distances 4 and 3 leave a
            // step of 3 and cells from 1 to 5.
            takeCellStep(std::fabs(value - m_previousValue[kind]), m_cellStep[kind]);
            if (controlPoint)
                takeCellStep(std::fabs(value - m_previousControlValue[kind]), m_controlValuesCellStep[kind]);
        }
        // Updated only after the distance was measured, or each value would be compared with
        // itself. The previous value carries on from one series to the next of the same kind.
        m_previousValue[kind] = value;
        if (controlPoint)
            m_previousControlValue[kind] = value;
    }
    // Reached by usable values only, so a kind that saw nothing but NaN stays without data.
    m_hasData[kind] = true;
}

// Finds the range of every stride-th element. A stride of 1 reads a whole plane; a stride of the
// stamp count reads one stamp across all points. If no element is usable, min and max keep what
// the caller put there.
void GrafonDataProcessor::obtainExtremums(const double* values, uint64_t count, uint64_t stride, double& min,
                                          double& max)
{
    bool known = false;
    for (uint64_t i = 0; i < count; i += stride)
        widen(values[i], known, min, max);
}

// Finds the largest negative and positive shares over the cells. A cell with 30 above and -10
// below has a total of 40 and gives -25 and 75. If all cells are empty, lower and upper are left
// as they were.
void GrafonDataProcessor::obtainPercents(const double* positive, const double* negative, uint64_t count,
                                         uint64_t stride, double& lower, double& upper)
{
    bool known = false;
    for (uint64_t i = 0; i < count; i += stride) {
        const double absolute = std::fabs(negative[i]);
        const double total = positive[i] + absolute;
        // A cell without any amount has no shares, and dividing by its total would give NaN.
        if (total == 0)
            continue;
        const double low = -absolute / total * 100;
        const double high = positive[i] / total * 100;
        if (!known) {
            lower = low;
            upper = high;
            known = true;
        } else {
            lower = std::min(lower, low);
            upper = std::max(upper, high);
        }
    }
}

bool GrafonDataProcessor::calcExtremums(GrafonValueAxisKind kind)
{
    // Done before the early return, so that dataMin and dataMax follow the rule even when both
    // limits are given.
    includeZeroForSingleValue(m_dataMin[kind], m_dataMax[kind]);
    const uint64_t cells = m_pointsCount * m_timestampsCount;
    // Nothing is left to compute when both limits are given or ticks replace them. Without data
    // the limits stay null, which tells them apart from a computed 0.
    if (cells == 0 || (m_min[kind] && m_max[kind]) || m_ticks[kind] || !m_hasData[kind])
        return false;

    // The size test makes sure that the planes match the present counts before raw pointers into
    // them are read.
    if (systemStacks() && m_stackSums.size() == kPlaneCount * cells) {
        const double* total = plane(kind);
        const double* positive = plane(kind + 6);
        const double* negative = plane(kind + 12);
        // Cells that no value reached hold 0 and take part, so a stack with gaps has a range that
        // includes 0.
        obtainExtremums(total, cells, 1, m_sumMinValue[kind], m_sumMaxValue[kind]);
        double positiveMin = 0, positiveMax = 0;
        obtainExtremums(positive, cells, 1, positiveMin, positiveMax);
        obtainExtremums(negative, cells, 1, m_separatedSumMinValue[kind], m_separatedSumMaxValue[kind]);
        // The separated range has to hold both sign planes, so the ends found in the positive
        // plane are merged into those of the negative one.
        m_separatedSumMinValue[kind] = std::min(m_separatedSumMinValue[kind], positiveMin);
        m_separatedSumMaxValue[kind] = std::max(m_separatedSumMaxValue[kind], positiveMax);
        obtainPercents(positive, negative, cells, 1, m_maxNegativePercentValue[kind], m_maxPositivePercentValue[kind]);
        const uint64_t stamps = m_timestampsCount;
        for (uint64_t t = 0; t < stamps && t < m_separatedSumMinAtIndex[kind].size(); ++t) {
            double atMin = 0, atMax = 0;
            // Starting t cells in leaves cells - t to read, which keeps the walk inside the plane.
            // With 3 points, 2 stamps and t = 1 it reads cells 1, 3 and 5.
            obtainExtremums(positive + t, cells - t, stamps, atMin, atMax);
            double& sumMin = m_separatedSumMinAtIndex[kind][t];
            double& sumMax = m_separatedSumMaxAtIndex[kind][t];
            obtainExtremums(negative + t, cells - t, stamps, sumMin, sumMax);
            sumMin = std::min(sumMin, atMin);
            sumMax = std::max(sumMax, atMax);
            obtainPercents(positive + t, negative + t, cells - t, stamps, m_maxNegativePercentAtIndex[kind][t],
                           m_maxPositivePercentAtIndex[kind][t]);
        }
        includeZeroForSingleValue(m_sumMinValue[kind], m_sumMaxValue[kind]);
        includeZeroForSingleValue(m_separatedSumMinValue[kind], m_separatedSumMaxValue[kind]);
    }

    bool changed = false;
    // Each end is filled on its own, so a minimum from the source can stand beside a computed
    // maximum.
    if (!m_min[kind]) {
        m_min[kind] = number(m_dataMin[kind]);
        // The single values must fit as well as their sums. For 10 and -4 at one point the total
        // is 6, yet the range has to reach from -4 to 10.
        m_sumMin[kind] = number(std::min(m_dataMin[kind], m_sumMinValue[kind]));
        m_separatedSumMin[kind] = number(std::min(m_dataMin[kind], m_separatedSumMinValue[kind]));
        m_maxNegativePercent[kind] = number(m_maxNegativePercentValue[kind]);
        // Says that a limit was written, not that its number differs from that of the last pass.
        changed = true;
    }
    if (!m_max[kind]) {
        m_max[kind] = number(m_dataMax[kind]);
        m_sumMax[kind] = number(std::max(m_dataMax[kind], m_sumMaxValue[kind]));
        m_separatedSumMax[kind] = number(std::max(m_dataMax[kind], m_separatedSumMaxValue[kind]));
        m_maxPositivePercent[kind] = number(m_maxPositivePercentValue[kind]);
        changed = true;
    }
    return changed;
}

// Polar kinds have no stacks, only plain limits. There is no test for data here, so an open limit
// of an empty polar kind becomes 0 rather than staying null; given ticks leave it open.
bool GrafonDataProcessor::calcExtremumsPolar(GrafonValueAxisKind kind)
{
    includeZeroForSingleValue(m_dataMin[kind], m_dataMax[kind]);
    bool changed = false;
    if (!m_min[kind] && !m_ticks[kind]) {
        m_min[kind] = number(m_dataMin[kind]);
        changed = true;
    }
    if (!m_max[kind] && !m_ticks[kind]) {
        m_max[kind] = number(m_dataMax[kind]);
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------- readers

double GrafonDataProcessor::localMaxForPoint(uint64_t pointIndex, uint64_t timeIndex, GrafonValueAxisKind kind,
                                             bool separated, bool negative, bool absolute) const
{
    GRAFON_CHECK_KIND(kind, kCartesianKindCount);
    // Without stacking there is no total for a single point, so the answer is the largest cell
    // value of the whole kind.
    if (absolute || !systemStacks())
        return m_cellMax[kind];
    int planeIndex = kind;
    // For kind 2 the separated planes are 8 for positive and 14 for negative values; otherwise
    // plane 2 holds the plain total.
    if (separated)
        planeIndex = negative ? kind + 12 : kind + 6;
    return stackSum(planeIndex, pointIndex, timeIndex);
}

// Finds the value range of the points inside the visible index bounds, with a for series on the
// primary argument axis and b for those on the secondary. The first usable value replaces what min
// and max held; if there is none, both return unchanged.
void GrafonDataProcessor::prepareDataInBounds(const GrafonDataBounds& a, const GrafonDataBounds& b, double& min,
                                              double& max) const
{
    if (!m_chart)
        return;
    // With swapped axes the values run along X and the arguments along Y, so the secondary flags
    // and the coordinate read below change places.
    const bool swapped = m_chart->needsSwapAxes();
    const uint32_t autoZoomAxes = m_chart->cartesianSystem()->autoZoomAxes();
    const float index = m_chart->timeIndex();
    // The fraction is cut off: index 2.7 reads state 2, and a negative index reads state 0.
    const uint64_t timeIndex = index > 0 ? uint64_t(index) : 0;
    bool known = false;
    NMutableArray* series = m_chart->series();
    for (uint64_t s = 0; s < series->count(); ++s) {
        GrafonSeries* one = NQueryClass<GrafonSeries>(series->objectAtIndexNR(s));
        if (!one || !one->hostsOnCartesianSystem() || !one->visible() || !one->points())
            continue;
        const bool onSecondaryValueAxis = swapped ? one->hostsOnSX : one->hostsOnSY;
        // 0 limits the search to series on the primary value axis and 1 to those on the secondary;
        // other settings take both.
        if ((autoZoomAxes == 0 && onSecondaryValueAxis) || (autoZoomAxes == 1 && !onSecondaryValueAxis))
            continue;
        const bool onSecondaryArgumentAxis = swapped ? one->hostsOnSY : one->hostsOnSX;
        const GrafonDataBounds& bounds = onSecondaryArgumentAxis ? b : a;
        const int64_t count = int64_t(one->points()->count());
        const int64_t offset = int64_t(one->indexOffset());
        // The bounds count chart indices and the offset turns them into the series' own. With
        // offset 100, 50 points and bounds 110 to 200 the loop runs from 10 to 49. The arithmetic
        // is signed because the difference can be negative; a series outside the bounds gets an
        // empty loop.
        const int64_t first = std::max<int64_t>(bounds.first - offset, 0);
        const int64_t last = std::min<int64_t>(bounds.last - offset, count - 1);
        for (int64_t i = first; i <= last; ++i) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(uint64_t(i)));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            if (!state)
                continue;
            const GrafonPointStateFlags flag = swapped ? GrafonPointStateHasX : GrafonPointStateHasY;
            if (state->has(flag))
                widen(swapped ? state->x() : state->y(), known, min, max);
            // Prices widen the same range as the plain value, so that a whole candle fits and not
            // just its y or x.
            if (GrafonExtendedPointState* prices = NQueryClass<GrafonExtendedPointState>(state)) {
                if (state->has(GrafonPointStateHasLow))
                    widen(prices->low(), known, min, max);
                if (state->has(GrafonPointStateHasOpen))
                    widen(prices->open(), known, min, max);
                if (state->has(GrafonPointStateHasClose))
                    widen(prices->close(), known, min, max);
                if (state->has(GrafonPointStateHasHigh))
                    widen(prices->high(), known, min, max);
            }
        }
    }
}
