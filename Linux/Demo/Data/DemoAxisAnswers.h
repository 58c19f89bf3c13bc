// The chart controller's fixed answers as the data source of the chart's
// value, size and time axes, by demo type (0-28) and axis kind (0 x, 2 y,
// 4 z, 6 azimuth; other kinds get no answer), and the names and links of
// the tree and sankey charts. Texts are the English keys, which the
// controller translates; an empty optional leaves the value to the chart.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace demo {

enum AxisKind : int64_t {
    AxisKindX = 0,
    AxisKindY = 2,
    AxisKindZ = 4,
    AxisKindAzimuth = 6,
};

// Whether the z axis is drawn shorter: types 2-5 (area, line, step line,
// ribbon) with additive or percent value axes (a value-axes type other
// than 0).
bool zAxisShouldBeShorter(int64_t type, int64_t valueAxesType);

// The axis caption key: "X-Axis", "Y-Axis", "Z-Axis", for the streaming
// types "Hz", "Amount", "Time"; null for other kinds.
const char* valueAxisNameKey(int64_t type, int64_t kind);

// Ranges and steps: the streaming types span 0 to 0.3 in steps of 0.05 on
// y, the spectrum on x (count x step, in steps of the spectrum step) and
// the history on z (up to the spectrum count); the surface -1 to 1 in
// steps of 0.5 on y; the scatter -1.2 to 1.2 in steps of 0.48 on x and y.
std::optional<double> valueAxisMin(int64_t type, int64_t kind);
std::optional<double> valueAxisMax(int64_t type, int64_t kind, int64_t spectrumCount, int64_t spectrumStep);
std::optional<double> valueAxisStep(int64_t type, int64_t kind, int64_t spectrumStep);
// 0.3 for the z axis while it is drawn shorter.
std::optional<float> valueAxisLength(int64_t type, int64_t kind, int64_t valueAxesType);

// Which tick titles an axis takes.
enum class TickTitles : int {
    None = 0,
    Years,       // the year titles
    SeriesNames, // the series names
    AllSeries,   // the one title "All series"
    Greek,       // "Alpha", "Beta", "Gamma", "Delta"
    Multichart,  // "Area", "Column", "Line"
};
TickTitles valueAxisTicks(int64_t type, int64_t kind, int64_t valueAxesType);
// The keys of the fixed title lists (empty for None, Years and SeriesNames).
std::vector<const char*> tickTitleKeys(TickTitles titles);

// The size axis: 15 to 15 for the scatter (type 9), 10 to 50 otherwise.
float sizeAxisMin(int64_t type);
float sizeAxisMax(int64_t type);
// The time axis shows the years for the bubble and scatter charts (8, 9).
bool timeAxisTakesYears(int64_t type);

// The streaming frequency step: sample rate / spectrum size in single
// precision, rounded half away from zero (0 for a size below 1); and the
// spectrum size asked of the capturer, sample rate x count / 4000 in
// integer arithmetic.
int64_t spectrumStep(double sampleRate, int64_t spectrumSize);
int64_t requestedSpectrumSize(int64_t sampleRate, int64_t spectrumCount);

// The tree and tree-map node name keys (eleven), and the sankey's fifteen:
// "Department 1" to "Department 4", then the eleven tree names.
std::vector<const char*> treeNameKeys();
std::vector<const char*> sankeyNameKeys();
// The sankey: each node's outgoing link values, and the links as
// (source, target) pairs in the order they are made; a node's links come
// in the order of its values.
std::vector<std::vector<double>> sankeyLinkValues();
struct SankeyLink {
    int64_t source;
    int64_t target;
    bool operator==(const SankeyLink&) const = default;
};
std::vector<SankeyLink> sankeyLinks();

} // namespace demo
