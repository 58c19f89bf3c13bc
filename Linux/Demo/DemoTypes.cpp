/*
 * Answers what the interface shows for a demo type from one constant table whose index is the type
 * number. Visibility is held as bit masks, built at compile time and tested with a single shifted
 * bit. The other lookups go through demoType, whose null for an unknown type turns into -1 or
 * false, while the slice choices are a separate small list searched by tag.
 */
#include "DemoTypes.h"

#include <initializer_list>

namespace demo {

namespace {

// Sets bit t for each tag t, so bits({0, 10}) is 1 + 1024 = 1025. Tags must stay within 0-31,
// because a wider shift of a 32-bit value is undefined.
constexpr uint32_t bits(std::initializer_list<int> tags)
{
    uint32_t mask = 0;
    for (int tag : tags)
        mask |= 1u << tag;
    return mask;
}

// The same for settings groups, using the enumerator's number as the bit: Dimension (0) and
// Resolution (4) give 1 + 16 = 17. Renumbering the enum stays consistent as long as masks are
// built and tested through it.
constexpr uint32_t groups(std::initializer_list<SettingsGroup> list)
{
    uint32_t mask = 0;
    for (SettingsGroup group : list)
        mask |= 1u << int(group);
    return mask;
}

using G = SettingsGroup;

constexpr uint32_t kCartesianGroups = groups({G::Dimension, G::ValueAxisMode, G::NumberOfSeries, G::NumberOfYears});
constexpr uint32_t kRoundGroups = groups({G::Dimension, G::NumberOfSeries, G::NumberOfYears});
constexpr uint32_t kStreamingGroups = groups({G::Dimension, G::Resolution});

// Items of a plain cartesian chart: tooltips, legend, caption, the x and
// y axes and the three separators between them.
constexpr uint32_t kAxesItems = bits({4, 6, 7, 8, 9, 21, 22, 23});
// Caption, x and y axes and the separators 22 and 23; unlike the plain cartesian set it has no
// tooltips, legend or separator 21.
constexpr uint32_t kStreamingItems = bits({7, 8, 9, 22, 23});

// The row position is the type number, so a row inserted or moved renumbers the types after it.
// The tab column must agree with the ranges typesOfTab returns: 0 for rows 0-21, 1 for 22-23, 2
// for 24-28. A missing row would still compile and leave a zeroed last row with null title and
// icon.
constexpr DemoType kTypes[kTypeCount] = {
    {"Column", "column", 0, 1, kCartesianGroups, false, {kAxesItems, 0, bits({0, 10}), false, true}},
    {"Bar", "bar", 0, 1, kCartesianGroups, false, {kAxesItems, 0, bits({0, 10}), false, true}},
    {"Area", "area", 0, 2, kCartesianGroups, false, {kAxesItems | bits({1, 3, 5}), 0, bits({10}), false, false}},
    {"Line", "line", 0, 2, kCartesianGroups, false, {kAxesItems | bits({1, 5}), 0, bits({10}), false, false}},
    {"Step line", "step", 0, 2, kCartesianGroups, false, {kAxesItems | bits({5}), 0, bits({10}), false, false}},
    {"Ribbon",
     "ribbon",
     0,
     2,
     groups({G::ValueAxisMode, G::NumberOfSeries, G::NumberOfYears}),
     false,
     {kAxesItems | bits({1, 3, 5, 10}), 0, 0, false, false}},
    {"Pie", "pie", 0, 1, kRoundGroups, false, {bits({3, 4, 6, 7, 21, 22}), 0, 0, true, false}},
    {"Doughnut", "doughnut", 0, 1, kRoundGroups, false, {bits({3, 4, 6, 7, 21, 22}), 0, 0, true, false}},
    {"Bubble", "bubble", 0, 1, kRoundGroups, false, {kAxesItems, bits({3}), bits({10}), false, false}},
    {"Scatter", "scatter", 0, 1, kRoundGroups, false, {kAxesItems, bits({3}), bits({10}), false, false}},
    {"Surface",
     "surface",
     0,
     1,
     groups({G::SurfaceFunction}),
     false,
     {bits({3, 6, 7, 8, 9, 10, 21, 22, 23}), 0, 0, false, false}},
    {"Candlestick", "candlestick", 0, 1, kRoundGroups, true, {kAxesItems, 0, bits({10}), true, false}},
    {"OHLC", "ohlc", 0, 1, kRoundGroups, true, {kAxesItems, 0, bits({10}), true, false}},
    {"Band", "band", 0, 2, groups({G::NumberOfYears}), false, {kAxesItems, 0, 0, true, false}},
    {"Sequence",
     "sequence",
     0,
     1,
     groups({G::NumberOfSeries, G::NumberOfYears}),
     false,
     {kAxesItems, 0, 0, true, false}},
    {"Radar",
     "radar",
     0,
     3,
     groups({G::NumberOfSeries, G::NumberOfYears}),
     false,
     {bits({1, 2, 3, 4, 5, 6, 7, 21, 22}), 0, 0, false, false}},
    {"Funnel",
     "funnel",
     0,
     1,
     groups({G::Dimension, G::NumberOfSeries}),
     false,
     {bits({3, 4, 6, 7, 21, 22}), 0, 0, true, false}},
    {"Heatmap", "heatmap", 0, 1, 0, false, {bits({6, 7, 8, 9, 22, 23}), 0, 0, false, false}},
    {"Tree", "tree", 0, 1, 0, false, {bits({7}), 0, 0, false, false}},
    {"Tree Map", "treemap", 0, 1, 0, false, {bits({3, 7}), 0, 0, false, false}},
    {"Map", "map", 0, 1, 0, false, {bits({3, 4, 7}), 0, 0, true, false}},
    {"Sankey", "sankey", 0, 1, 0, false, {0, 0, 0, false, false}},
    {"Pie rotation",
     "pie",
     1,
     1,
     groups({G::NumberOfSeries, G::NumberOfYears}),
     false,
     {bits({3, 6, 7, 21, 22}), 0, 0, false, false}},
    {"Multichart", "multichart", 1, 2, groups({G::NumberOfYears}), false, {bits({6, 7, 22}), 0, 0, false, false}},
    {"Column", "column", 2, 1, kStreamingGroups, false, {kStreamingItems, 0, bits({10}), false, false}},
    {"Area", "area", 2, 1, kStreamingGroups, false, {kStreamingItems, 0, bits({10}), false, false}},
    {"Line", "line", 2, 1, kStreamingGroups, false, {kStreamingItems, 0, bits({10}), false, false}},
    {"Step line", "step", 2, 1, kStreamingGroups, false, {kStreamingItems, 0, bits({10}), false, false}},
    {"Surface", "surface", 2, 1, groups({G::Resolution}), false, {kStreamingItems | bits({10}), 0, 0, false, false}},
};

// Items 11-20 (themes, anti-aliasing, slices) and separator 24, whatever
// the type.
constexpr uint32_t kAlwaysShown = bits({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24});

} // namespace

const SliceChoice kSliceChoices[kSliceChoiceCount] = {
    {LayoutSlice4, "4", 4, false},
    {LayoutSlice5, "5", 5, false},
    {LayoutSlice8, "8", 8, false},
    {LayoutSlice16Smooth, "16 (smooth)", 16, true},
    {LayoutSlice32Smooth, "32 (smooth)", 32, true},
};

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const DemoType* demoType(int64_t type) { return type >= 0 && type < kTypeCount ? &kTypes[type] : nullptr; }

int64_t tabOfType(int64_t type)
{
    const DemoType* row = demoType(type);
    return row ? row->tab : -1;
}

// Ranges are half open, so tab 1 gives 22 to 24 and covers types 22 and 23. An unknown tab gives
// an empty range, over which a loop does nothing.
TypeRange typesOfTab(int64_t tab)
{
    switch (tab) {
    case 0:
        return {kFirstChartType, kFirstEffectType};
    case 1:
        return {kFirstEffectType, kFirstStreamingType};
    case 2:
        return {kFirstStreamingType, kTypeCount};
    default:
        return {0, 0};
    }
}

bool showsSettingsGroup(int64_t type, SettingsGroup group, bool in3D)
{
    const DemoType* row = demoType(type);
    if (!row || !(row->settingsGroups & (1u << int(group))))
        return false;
    // Only the series count depends on the dimension: candlestick (11) in 2D still shows the years
    // group but hides the number of series.
    return group != SettingsGroup::NumberOfSeries || !row->seriesIn3DOnly || in3D;
}

bool showsLayoutItem(int64_t type, int tag, bool in3D, bool smoothColumn)
{
    // Tested before the shift below, which is undefined for a negative tag or one above 31.
    if (tag < 0 || tag > LayoutSeparator3)
        return false;
    uint32_t bit = 1u << tag;
    // Comes before the row lookup, so these items show even for a type that has no row.
    if (kAlwaysShown & bit)
        return true;
    const DemoType* row = demoType(type);
    if (!row)
        return false;
    const LayoutVisibility& layout = row->layout;
    if (layout.always & bit)
        return true;
    // Types 0 and 1 have item 3 in none of their masks, so this branch alone decides it: shown in
    // 2D, and in 3D only without smoothing. Falling through to the masks would hide it in both
    // dimensions.
    if (tag == LayoutShowBorder && layout.borderIn3DUnlessSmoothColumn)
        return !in3D || !smoothColumn;
    // A nonzero result converts to true: item 10 for an area chart in 3D leaves 1024, in 2D 0.
    return (in3D ? layout.only3D : layout.only2D) & bit;
}

const SliceChoice* sliceChoice(int tag)
{
    for (const SliceChoice& choice : kSliceChoices)
        if (choice.tag == tag)
            return &choice;
    return nullptr;
}

} // namespace demo
