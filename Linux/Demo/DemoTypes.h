// The demo types of the application: an integer 0 to 28 per demo chart, in
// three tabs ("Charts" 0-21, "Effects" 22-23, "Streaming" 24-28). One row per
// type gives its title (the English text, which is also the translation
// key), its icon's name, its tab, the smallest number of years its chart
// takes, which groups of the settings row it shows and which items of the
// layout menu it shows.
//
// Every lookup takes any integer: a type outside 0-28 has no row (null),
// no settings group and no visible layout item.
#pragma once

#include <cstdint>

namespace demo {

constexpr int64_t kTypeCount = 29;
constexpr int64_t kTabCount = 3;

// The first type of each tab, which each tab shows at first.
constexpr int64_t kFirstChartType = 0;
constexpr int64_t kFirstEffectType = 22;
constexpr int64_t kFirstStreamingType = 24;

// The groups of the settings row, in their order from left to right.
enum class SettingsGroup : int {
    Dimension = 0,
    ValueAxisMode,
    NumberOfSeries,
    NumberOfYears,
    Resolution,
    SurfaceFunction,
};
constexpr int kSettingsGroupCount = 6;

// Layout-menu tags: items 0-15, the slice items 16-20, separators 21-24.
enum LayoutTag : int {
    LayoutSlice = 0,
    LayoutSmoothData = 1,
    LayoutSmoothGrid = 2,
    LayoutShowBorder = 3,
    LayoutTooltips = 4,
    LayoutShowMarkers = 5,
    LayoutLegend = 6,
    LayoutCaption = 7,
    LayoutXAxis = 8,
    LayoutYAxis = 9,
    LayoutZAxis = 10,
    LayoutLightColors = 11,
    LayoutDarkColors = 12,
    LayoutSimpleColors = 13,
    LayoutImage = 14,
    LayoutAntialiasing = 15,
    LayoutSlice4 = 16,
    LayoutSlice5 = 17,
    LayoutSlice8 = 18,
    LayoutSlice16Smooth = 19,
    LayoutSlice32Smooth = 20,
    LayoutSeparator0 = 21,
    LayoutSeparator1 = 22,
    LayoutSeparator2 = 23,
    LayoutSeparator3 = 24,
};

// Which layout items (bit 1 << tag, items 0-10 and separators 21-23) a
// type shows, in either dimension and in 2D or 3D only, and whether item
// 4 is titled "Show tooltips". Item 3 of types 0 and 1 in 3D shows only
// while the chart controller does not smooth its columns: `borderIn3D`
// says the item is subject to that rule.
struct LayoutVisibility {
    uint32_t always;
    uint32_t only2D;
    uint32_t only3D;
    bool showTooltipsTitle;
    bool borderIn3DUnlessSmoothColumn;
};

struct DemoType {
    const char* title;
    const char* icon;
    int64_t tab;
    int64_t minimalYears;
    // Bit 1 << SettingsGroup for each group shown; the number of series
    // of `seriesIn3DOnly` types shows in 3D alone.
    uint32_t settingsGroups;
    bool seriesIn3DOnly;
    LayoutVisibility layout;
};

// The row of a type, or null outside 0-28.
const DemoType* demoType(int64_t type);

// The tab of a type, or -1 outside 0-28.
int64_t tabOfType(int64_t type);

// The first and one past the last type of a tab (0-2); both 0 otherwise.
struct TypeRange {
    int64_t begin;
    int64_t end;
};
TypeRange typesOfTab(int64_t tab);

// Whether the settings row shows the group for the type in the dimension.
bool showsSettingsGroup(int64_t type, SettingsGroup group, bool in3D);

// Whether the layout menu shows the item or separator with the tag for the
// type, the dimension and the chart controller's column smoothing. Items
// 11-15 and separator 24 are always shown, whatever the type; the slice
// items 16-20 belong to item 0's submenu and are always shown in it.
bool showsLayoutItem(int64_t type, int tag, bool in3D, bool smoothColumn);

// The slice items: tag, title, slice count and whether the slices are
// smoothed.
struct SliceChoice {
    int tag;
    const char* title;
    int64_t count;
    bool smooth;
};
constexpr int kSliceChoiceCount = 5;
extern const SliceChoice kSliceChoices[kSliceChoiceCount];
// The choice with the tag, or null.
const SliceChoice* sliceChoice(int tag);

} // namespace demo
