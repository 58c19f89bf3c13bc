/*
 * Answers what the chart asks about axis captions, ranges, steps, lengths and tick titles, and
 * supplies the sample tree and sankey data. No state is kept: each answer follows from the
 * arguments, mostly by comparing demo type and axis kind. The spectrum helpers yield the step from
 * which a streaming x axis gets its maximum and step. The sankey names, values and links are
 * separate lists matched by node index.
 */
#include "DemoAxisAnswers.h"

#include <cmath>

#include "DemoFormulas.h"

namespace demo {

namespace {

bool isOneOf(int64_t type, std::initializer_list<int64_t> types)
{
    for (int64_t t : types) {
        if (t == type)
            return true;
    }
    return false;
}

// In the sankey these follow four departments, so entry k is node 4 + k: "Total Revenue" is node
// 4, "Housing" node 14. Reordering them relabels the nodes the links refer to.
const char* const kTreeNames[] = {
    "Total Revenue",      "Cost of Sales",    "Gross Profit",   "R&D",     "Design", "Testing", "Support",
    "Operating Expenses", "Operating Profit", "Transportation", "Housing",
};

} // namespace

bool zAxisShouldBeShorter(int64_t type, int64_t valueAxesType) { return type >= 2 && type <= 5 && valueAxesType != 0; }

const char* valueAxisNameKey(int64_t type, int64_t kind)
{
    bool streaming = isStreamingType(type);
    switch (kind) {
    case AxisKindX:
        return streaming ? "Hz" : "X-Axis";
    case AxisKindY:
        return streaming ? "Amount" : "Y-Axis";
    case AxisKindZ:
        return streaming ? "Time" : "Z-Axis";
    default:
        return nullptr;
    }
}

std::optional<double> valueAxisMin(int64_t type, int64_t kind)
{
    // Streaming types return here, so the type checks below concern the other types; their x and z
    // axes get no minimum.
    if (isStreamingType(type))
        return kind == AxisKindY ? std::optional<double>(0.0) : std::nullopt;
    if (type == 10 && kind == AxisKindY)
        return -1.0;
    if (type == 9 && (kind == AxisKindX || kind == AxisKindY))
        return -1.2;
    return std::nullopt;
}

std::optional<double> valueAxisMax(int64_t type, int64_t kind, int64_t spectrumCount, int64_t spectrumStep)
{
    if (isStreamingType(type)) {
        if (kind == AxisKindX)
            return double(spectrumCount * spectrumStep);
        if (kind == AxisKindY)
            return 0.3;
        if (kind == AxisKindZ)
            return double(spectrumCount);
        return std::nullopt;
    }
    if (type == 10 && kind == AxisKindY)
        return 1.0;
    if (type == 9 && (kind == AxisKindX || kind == AxisKindY))
        return 1.2;
    return std::nullopt;
}

std::optional<double> valueAxisStep(int64_t type, int64_t kind, int64_t spectrumStep)
{
    if (isStreamingType(type)) {
        if (kind == AxisKindX)
            return double(spectrumStep);
        if (kind == AxisKindY)
            return 0.05;
        return std::nullopt;
    }
    // The range of -1.2 to 1.2 is 2.4 wide, which this step divides into five intervals.
    if (type == 9 && (kind == AxisKindX || kind == AxisKindY))
        return 0.48;
    // The surface's values span -1 to 1: a fixed step keeps the axis to
    // that range instead of widening it by a step at each end.
    if (type == 10 && kind == AxisKindY)
        return 0.5;
    return std::nullopt;
}

std::optional<float> valueAxisLength(int64_t type, int64_t kind, int64_t valueAxesType)
{
    if (kind == AxisKindZ && zAxisShouldBeShorter(type, valueAxesType))
        return 0.3f;
    return std::nullopt;
}

TickTitles valueAxisTicks(int64_t type, int64_t kind, int64_t valueAxesType)
{
    switch (kind) {
    case AxisKindX:
        return isOneOf(type, {0, 2, 3, 4, 5, 11, 12, 23}) ? TickTitles::Years : TickTitles::None;
    case AxisKindY:
        if (type == 1)
            return TickTitles::Years;
        return type == 14 ? TickTitles::Greek : TickTitles::None;
    case AxisKindZ:
        // Types 11 and 12 also collapse to the single title here, although zAxisShouldBeShorter
        // does not shorten their axis.
        if (isOneOf(type, {2, 3, 4, 5, 11, 12}))
            return valueAxesType != 0 ? TickTitles::AllSeries : TickTitles::SeriesNames;
        if (type == 0 || type == 1)
            return TickTitles::Greek;
        return type == 23 ? TickTitles::Multichart : TickTitles::None;
    case AxisKindAzimuth:
        return type == 15 ? TickTitles::Years : TickTitles::None;
    default:
        return TickTitles::None;
    }
}

std::vector<const char*> tickTitleKeys(TickTitles titles)
{
    switch (titles) {
    case TickTitles::AllSeries:
        return {"All series"};
    case TickTitles::Greek:
        return {"Alpha", "Beta", "Gamma", "Delta"};
    case TickTitles::Multichart:
        return {"Area", "Column", "Line"};
    default:
        return {};
    }
}

float sizeAxisMin(int64_t type) { return type == 9 ? 15.0f : 10.0f; }

float sizeAxisMax(int64_t type) { return type == 9 ? 15.0f : 50.0f; }

bool timeAxisTakesYears(int64_t type) { return type == 8 || type == 9; }

int64_t spectrumStep(double sampleRate, int64_t spectrumSize)
{
    if (spectrumSize < 1)
        return 0;
    // The check above keeps this divisor from being zero. 44100 over 1102 is about 40.02, which
    // rounds to 40.
    float step = float(sampleRate) / float(spectrumSize);
    return int64_t(std::round(step));
}

// Multiplying before dividing loses less to truncation: 44100 x 100 / 4000 gives 1102, dividing
// first would give 1100. At the resulting step of 40, a count of 100 spans 4000 on the x axis.
int64_t requestedSpectrumSize(int64_t sampleRate, int64_t spectrumCount) { return sampleRate * spectrumCount / 4000; }

std::vector<const char*> treeNameKeys()
{
    return std::vector<const char*>(std::begin(kTreeNames), std::end(kTreeNames));
}

std::vector<const char*> sankeyNameKeys()
{
    std::vector<const char*> names = {"Department 1", "Department 2", "Department 3", "Department 4"};
    names.insert(names.end(), std::begin(kTreeNames), std::end(kTreeNames));
    return names;
}

std::vector<std::vector<double>> sankeyLinkValues()
{
    // Row n belongs to node n; nodes without outgoing links keep an empty row so that later
    // indices stay right. The flows balance: 14 + 12 + 10 + 9 = 45 enters node 4, which passes on
    // 18 + 27.
    return {{14}, {12}, {10}, {9}, {18, 27}, {6, 5, 4, 3}, {19, 8}, {}, {}, {}, {}, {9, 10}, {}, {}, {}};
}

std::vector<SankeyLink> sankeyLinks()
{
    // The k-th link leaving a node carries the k-th value of its row in sankeyLinkValues: {4, 5}
    // carries 18 and {4, 6} carries 27.
    return {{0, 4}, {1, 4}, {2, 4},  {3, 4},  {4, 5},  {4, 6},   {5, 7},
            {5, 8}, {5, 9}, {5, 10}, {6, 11}, {6, 12}, {11, 13}, {11, 14}};
}

} // namespace demo
