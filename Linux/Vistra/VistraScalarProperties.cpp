/*
 * Reads and writes simple settings of core series and settings objects through one table, each
 * value carried as a double whatever the member's type. A row joins an id, class names, a default
 * and a limit with three functions: owns tells whether an object is of the row's core class, read
 * and write reach the value. readScalar and writeScalar find the row by id and ask owns before
 * using the other two; writeScalar also applies the row's limit before it stores. The id is the
 * index into the table, so the rows must stand in the order of ScalarId.
 */
#include "VistraScalarProperties.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "GrafonAreaSeries.h"
#include "GrafonBubbleSeries.h"
#include "GrafonColumnSeries.h"
#include "GrafonHierarchySeries.h"
#include "GrafonLineSeries.h"
#include "GrafonPieSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSurfaceSeries.h"
#include "NDebug.h"
#include "VistraSettingCheck.h"

namespace vistra::internal {

namespace {

// Turns the table's double into the member's own type. For bool anything but 0 is true, a float
// member rounds to its precision, and integers drop the fraction toward zero, 3.9 giving 3 and
// -3.9 giving -3. Integers go through a 64-bit form first and are then cut to the member's width,
// so 4294967297 becomes 1 in a 32-bit unsigned member.
template <class T> T fromDouble(double value)
{
    // Unsigned types are split by value because C++ leaves converting a double outside the
    // target's range undefined. A negative value goes through int64_t and wraps, -1 giving
    // 4294967295 in a uint32_t. A value of 2^64 or more, just past UINT64_MAX, gives all bits set,
    // and the rest convert directly. Enum types count as neither floating nor signed for these
    // traits, so they take the unsigned branches too.
    if constexpr (std::is_same_v<T, bool>)
        return value != 0;
    else if constexpr (std::is_floating_point_v<T>)
        return T(value);
    else if constexpr (std::is_signed_v<T>)
        return T(int64_t(value));
    else if (value < 0)
        return T(int64_t(value));
    else if (value >= 18446744073709551616.0)
        return T(UINT64_MAX);
    else
        return T(uint64_t(value));
}

} // namespace

// A row's read, write and owns functions for a plain member of Core.
#define VISTRA_MEMBER(Core, member)                                                                \
    [](NObject* core) -> double { return double(NQueryClass<Core>(core)->member); },               \
        [](NObject* core, double value) {                                                          \
            Core* object = NQueryClass<Core>(core);                                                \
            object->member = fromDouble<std::remove_reference_t<decltype(object->member)>>(value); \
        },                                                                                         \
        [](NObject* core) { return NQueryClass<Core>(core) != nullptr; }
// The same for a 32-bit member read back without sign.
#define VISTRA_MEMBER32(Core, member)                                                                      \
    [](NObject* core) -> double { return double(uint32_t(NQueryClass<Core>(core)->member)); },             \
        [](NObject* core, double value) {                                                                  \
            Core* object = NQueryClass<Core>(core);                                                        \
            object->member = std::remove_reference_t<decltype(object->member)>(uint32_t(uint64_t(value))); \
        },                                                                                                 \
        [](NObject* core) { return NQueryClass<Core>(core) != nullptr; }

// Core serves only as text here, through #Core. The class the functions act on is the one named
// again inside VISTRA_MEMBER or VISTRA_MEMBER32, and the two must agree. The expansion of that
// macro arrives whole as access and fills the last three fields in the order read, write, owns.
#define ROW(id, publicClass, name, Core, defaultValue, limit, min, max, access) \
    ScalarProperty { ScalarId::id, publicClass, name, #Core, defaultValue, ScalarLimit::limit, min, max, access }

// The table is a function-local static, built once on the first call even if several threads
// arrive together, so code that runs during start-up can use it too. Callers share it by
// reference.
const std::array<ScalarProperty, kScalarPropertyCount>& scalarProperties()
{
    // A new row goes at the position its id has in ScalarId. The first row is written out because
    // its value is reached through accessor functions, not a member. Range rows include both
    // bounds. Low32 rows pair with VISTRA_MEMBER32, so a member holding -1 reads back as
    // 4294967295. A default written 0.7f holds the float's value widened to double, about
    // 0.69999999. The four repulsion factor rows each reach one component of the same member and
    // leave the other three alone.
    static const std::array<ScalarProperty, kScalarPropertyCount> table = {{
        ScalarProperty{
            ScalarId::SolidSeriesBorderThickness, "VistraSolidSeries", "borderThickness", "GrafonSolidSeries", 0,
            ScalarLimit::None, 0, 0,
            [](NObject* core) -> double { return NQueryClass<GrafonSolidSeries>(core)->borderThickness(); },
            [](NObject* core, double value) { NQueryClass<GrafonSolidSeries>(core)->setBorderThickness(float(value)); },
            [](NObject* core) { return NQueryClass<GrafonSolidSeries>(core) != nullptr; }},
        ROW(SolidSettingsFillRatio, "VistraSolidSeriesSettings", "fillRatio", GrafonSolidSeriesSettings, 0.7f, Positive,
            0, 0, VISTRA_MEMBER(GrafonSolidSeriesSettings, fillRatio)),
        ROW(ColumnSeriesUniformGradient, "VistraColumnSeries", "uniformGradient", GrafonColumnSeries, 0, None, 0, 0,
            VISTRA_MEMBER(GrafonColumnSeries, m_uniformGradient)),
        ROW(ColumnSettingsCylindersResolution, "VistraColumnSeriesSettings", "cylindersResolution",
            GrafonColumnSeriesSettings, 4, Range, 3, 32,
            VISTRA_MEMBER(GrafonColumnSeriesSettings, cylindersResolution)),
        ROW(ColumnSettingsShouldSmoothCylinders, "VistraColumnSeriesSettings", "shouldSmoothCylinders",
            GrafonColumnSeriesSettings, 0, None, 0, 0,
            VISTRA_MEMBER(GrafonColumnSeriesSettings, shouldSmoothCylinders)),
        ROW(ColumnSettingsShouldGroupColumns, "VistraColumnSeriesSettings", "shouldGroupColumns",
            GrafonColumnSeriesSettings, 1, None, 0, 0, VISTRA_MEMBER(GrafonColumnSeriesSettings, shouldGroupColumns)),
        ROW(ColumnSettingsColumnGroupFillRatio, "VistraColumnSeriesSettings", "columnGroupFillRatio",
            GrafonColumnSeriesSettings, 1.0, Positive, 0, 0,
            VISTRA_MEMBER(GrafonColumnSeriesSettings, columnGroupFillRatio)),
        ROW(ColumnSettingsAnimationType, "VistraColumnSeriesSettings", "animationType", GrafonColumnSeriesSettings, 0,
            Low32, 0, 0, VISTRA_MEMBER32(GrafonColumnSeriesSettings, animationType)),
        ROW(ColumnSettingsCornerRadius, "VistraColumnSeriesSettings", "cornerRadius", GrafonColumnSeriesSettings, 0,
            None, 0, 0, VISTRA_MEMBER(GrafonColumnSeriesSettings, cornerRadius)),
        ROW(ColumnSettingsThickness, "VistraColumnSeriesSettings", "thickness", GrafonColumnSeriesSettings, 0, None, 0,
            0, VISTRA_MEMBER(GrafonColumnSeriesSettings, thickness)),
        ROW(ColumnSettingsThicknessResolvingValueAxis, "VistraColumnSeriesSettings", "thicknessResolvingValueAxis",
            GrafonColumnSeriesSettings, 0, Low32, 0, 0,
            VISTRA_MEMBER32(GrafonColumnSeriesSettings, thicknessResolvingValueAxis)),
        ROW(AreaSeriesUniformGradient, "VistraAreaSeries", "uniformGradient", GrafonAreaSeries, 0, None, 0, 0,
            VISTRA_MEMBER(GrafonAreaSeries, m_uniformGradient)),
        ROW(RadarSettingsShouldSmoothAxesGrid, "VistraRadarSeriesSettings", "shouldSmoothAxesGrid",
            GrafonRadarSeriesSettings, 1, None, 0, 0, VISTRA_MEMBER(GrafonRadarSeriesSettings, shouldSmoothAxesGrid)),
        ROW(LineSeriesLineThickness, "VistraLineSeries", "lineThickness", GrafonLineSeries, 2.0, None, 0, 0,
            VISTRA_MEMBER(GrafonLineSeries, m_lineThickness)),
        ROW(LineSettingsAnimationType, "VistraLineSeriesSettings", "animationType", GrafonLineSeriesSettings, 0, Low32,
            0, 0, VISTRA_MEMBER32(GrafonLineSeriesSettings, animationType)),
        ROW(CandlestickSettingsCylindersResolution, "VistraCandlestickSeriesSettings", "cylindersResolution",
            GrafonCandlestickSeriesSettings, 20, Range, 3, 32,
            VISTRA_MEMBER(GrafonCandlestickSeriesSettings, cylindersResolution)),
        ROW(CandlestickSettingsShowShadowEndingLines, "VistraCandlestickSeriesSettings", "showShadowEndingLines",
            GrafonCandlestickSeriesSettings, 1, None, 0, 0,
            VISTRA_MEMBER(GrafonCandlestickSeriesSettings, showShadowEndingLines)),
        ROW(PieSettingsHoleRatio, "VistraPieSeriesSettings", "holeRatio", GrafonPieSeriesSettings, 0.1f, Range, 0, 1,
            VISTRA_MEMBER(GrafonPieSeriesSettings, holeRatio)),
        ROW(PieSettingsBevelRatio, "VistraPieSeriesSettings", "bevelRatio", GrafonPieSeriesSettings, 0, Range, 0, 1,
            VISTRA_MEMBER(GrafonPieSeriesSettings, bevelRatio)),
        ROW(FunnelSeriesBottomRadius, "VistraFunnelSeries", "bottomRadius", GrafonFunnelSeries, 0.5, None, 0, 0,
            VISTRA_MEMBER(GrafonFunnelSeries, m_bottomRadius)),
        ROW(FunnelSeriesTopRadius, "VistraFunnelSeries", "topRadius", GrafonFunnelSeries, 0.5, None, 0, 0,
            VISTRA_MEMBER(GrafonFunnelSeries, m_topRadius)),
        ROW(FunnelSettingsGapSum, "VistraFunnelSeriesSettings", "gapSum", GrafonFunnelSeriesSettings, 0, None, 0, 0,
            VISTRA_MEMBER(GrafonFunnelSeriesSettings, gapSum)),
        ROW(FunnelSettingsResolution, "VistraFunnelSeriesSettings", "resolution", GrafonFunnelSeriesSettings, 120,
            Range, 3, 360, VISTRA_MEMBER(GrafonFunnelSeriesSettings, resolution)),
        ROW(FunnelSettingsShouldSmooth, "VistraFunnelSeriesSettings", "shouldSmooth", GrafonFunnelSeriesSettings, 1,
            None, 0, 0, VISTRA_MEMBER(GrafonFunnelSeriesSettings, shouldSmooth)),
        ROW(SurfaceSeriesUseBrushScaleForYValues, "VistraSurfaceSeries", "useBrushScaleForYValues", GrafonSurfaceSeries,
            1, None, 0, 0, VISTRA_MEMBER(GrafonSurfaceSeries, m_useBrushScaleForYValues)),
        ROW(SurfaceSettingsFillGaps, "VistraSurfaceSeriesSettings", "fillGaps", GrafonSurfaceSeriesSettings, 0, None, 0,
            0, VISTRA_MEMBER(GrafonSurfaceSeriesSettings, fillGaps)),
        ROW(SurfaceSettingsMaxGapRadius, "VistraSurfaceSeriesSettings", "maxGapRadius", GrafonSurfaceSeriesSettings, 2,
            None, 0, 0, VISTRA_MEMBER(GrafonSurfaceSeriesSettings, maxGapRadius)),
        ROW(SankeySettingsNodeWidth, "VistraSankeySeriesSettings", "nodeWidth", GrafonSankeySeriesSettings, 30, None, 0,
            0, VISTRA_MEMBER(GrafonSankeySeriesSettings, nodeWidth)),
        ROW(SankeySettingsNodeMargin, "VistraSankeySeriesSettings", "nodeMargin", GrafonSankeySeriesSettings, 10, None,
            0, 0, VISTRA_MEMBER(GrafonSankeySeriesSettings, nodeMargin)),
        ROW(SankeySettingsEdgeCurvature, "VistraSankeySeriesSettings", "edgeCurvature", GrafonSankeySeriesSettings, 0.5,
            ClampUnit, 0, 1, VISTRA_MEMBER(GrafonSankeySeriesSettings, edgeCurvature)),
        ROW(SankeySettingsEdgeAlpha, "VistraSankeySeriesSettings", "edgeAlpha", GrafonSankeySeriesSettings, 0.3,
            ClampUnit, 0, 1, VISTRA_MEMBER(GrafonSankeySeriesSettings, edgeAlpha)),
        ROW(SankeySettingsEdgeMargin, "VistraSankeySeriesSettings", "edgeMargin", GrafonSankeySeriesSettings, 0, None,
            0, 0, VISTRA_MEMBER(GrafonSankeySeriesSettings, edgeMargin)),
        ROW(SankeySettingsDragEnabled, "VistraSankeySeriesSettings", "dragEnabled", GrafonSankeySeriesSettings, 0, None,
            0, 0, VISTRA_MEMBER(GrafonSankeySeriesSettings, dragEnabled)),
        ROW(TreeSeriesConnectionLineThickness, "VistraTreeSeries", "connectionLineThickness", GrafonTreeSeries, 1.0,
            None, 0, 0, VISTRA_MEMBER(GrafonTreeSeries, connectionLineThickness)),
        ROW(TreeSettingsMargin, "VistraTreeSeriesSettings", "margin", GrafonTreeSeriesSettings, 5.0, None, 0, 0,
            VISTRA_MEMBER(GrafonTreeSeriesSettings, margin)),
        ROW(TreeSettingsChildrenInLine, "VistraTreeSeriesSettings", "childrenInLine", GrafonTreeSeriesSettings, 0, None,
            0, 0, VISTRA_MEMBER(GrafonTreeSeriesSettings, childrenInLine)),
        ROW(TreeMapSettingsPreventSmallBoxes, "VistraTreeMapSeriesSettings", "preventSmallBoxes",
            GrafonTreeMapSeriesSettings, 0, None, 0, 0, VISTRA_MEMBER(GrafonTreeMapSeriesSettings, preventSmallBoxes)),
        ROW(TreeMapSettingsMinimalSizeApproximation, "VistraTreeMapSeriesSettings", "minimalSizeApproximation",
            GrafonTreeMapSeriesSettings, 10.0, None, 0, 0,
            VISTRA_MEMBER(GrafonTreeMapSeriesSettings, minimalSizeApproximation)),
        ROW(BubbleSeriesPreventOverlapping, "VistraBubbleSeries", "preventOverlapping", GrafonBubbleSeries, 0, None, 0,
            0, VISTRA_MEMBER(GrafonBubbleSeries, m_preventOverlapping)),
        ROW(BubbleSettingsGasSimulationIterations, "VistraBubbleSeriesSettings", "gasSimulationIterations",
            GrafonBubbleSeriesSettings, 300, None, 0, 0,
            VISTRA_MEMBER(GrafonBubbleSeriesSettings, gasSimulationIterations)),
        ROW(BubbleSettingsGasSimulationRepulsionFactorX, "VistraBubbleSeriesSettings", "gasSimulationRepulsionFactorX",
            GrafonBubbleSeriesSettings, 1.0, None, 0, 0,
            VISTRA_MEMBER(GrafonBubbleSeriesSettings, gasSimulationRepulsionFactor.x)),
        ROW(BubbleSettingsGasSimulationRepulsionFactorY, "VistraBubbleSeriesSettings", "gasSimulationRepulsionFactorY",
            GrafonBubbleSeriesSettings, 1.0, None, 0, 0,
            VISTRA_MEMBER(GrafonBubbleSeriesSettings, gasSimulationRepulsionFactor.y)),
        ROW(BubbleSettingsGasSimulationRepulsionFactorZ, "VistraBubbleSeriesSettings", "gasSimulationRepulsionFactorZ",
            GrafonBubbleSeriesSettings, 1.0, None, 0, 0,
            VISTRA_MEMBER(GrafonBubbleSeriesSettings, gasSimulationRepulsionFactor.z)),
        ROW(BubbleSettingsGasSimulationRepulsionFactorW, "VistraBubbleSeriesSettings", "gasSimulationRepulsionFactorW",
            GrafonBubbleSeriesSettings, 1.0, None, 0, 0,
            VISTRA_MEMBER(GrafonBubbleSeriesSettings, gasSimulationRepulsionFactor.w)),
        ROW(TouchAreaSettingsAreasDebugMode, "VistraTouchAreaSeriesSettings", "areasDebugMode",
            GrafonTouchAreaSeriesSettings, 0, None, 0, 0, VISTRA_MEMBER(GrafonTouchAreaSeriesSettings, areasDebugMode)),
    }};
    return table;
}

const ScalarProperty& scalarProperty(ScalarId id)
{
    const ScalarProperty& row = scalarProperties()[size_t(id)];
    // Catches a row standing in the wrong place. With the nodeWidth and nodeMargin rows swapped,
    // setting one would change the other, and owns would not notice, since both belong to the same
    // core class.
    NAssert(row.id == id, "Vistra fatal error: scalar property table out of order at row %zu.", size_t(id));
    return row;
}

// Answers 0, not the row's default, for a null object or one of another class:
// SolidSettingsFillRatio asked of a null object gives 0 and not 0.7. A caller cannot tell this
// from a stored 0.
double readScalar(NObject* object, ScalarId id)
{
    const ScalarProperty& row = scalarProperty(id);
    // owns has to be asked before read, since the row's functions use the result of NQueryClass
    // without testing it for null.
    if (!object || !row.owns(object))
        return 0;
    return row.read(object);
}

// A refused value is dropped without a sign to the caller, and the member keeps what it had. The
// checks go from the object to the value and then to the row's limit; conversion to the member's
// type comes last, inside row.write.
void writeScalar(NObject* object, ScalarId id, double value)
{
    const ScalarProperty& row = scalarProperty(id);
    if (!object || !row.owns(object))
        return;
    // Applies to every row, and is the only check on the value for those with limit None or Low32.
    if (!acceptedSetting(value))
        return;
    switch (row.limit) {
    // Low32 needs no step here because the row's own write keeps the low 32 bits: 4294967298 is
    // stored as 2.
    case ScalarLimit::None:
    case ScalarLimit::Low32:
        break;
    case ScalarLimit::Range:
        // Out of range is refused, not clamped: with bounds 3 and 32, both 2 and 33 change
        // nothing, while 3 and 32 are taken. The test sees the double before its fraction is
        // dropped, so 32.5 is refused although it would truncate to 32. Written as a negation, it
        // also turns away NaN, for which both comparisons are false.
        if (!(value >= row.min && value <= row.max))
            return;
        break;
    case ScalarLimit::ClampUnit:
        // Here a value outside is moved to the nearer end and still stored, 1.7 as 1 and -0.2 as
        // 0. The bounds are fixed in this line; the row's min and max are not read.
        value = std::max(0.0, std::min(1.0, value));
        break;
    case ScalarLimit::Positive:
        // Refuses as Range does, so a fill ratio that is turned down keeps its previous value. The
        // row's min and max, both 0 in these rows, play no part.
        if (!acceptedPositiveSetting(value))
            return;
        break;
    }
    // The stored value can differ from the one given, through clamping above or through the
    // conversion: 0.5 written to a bool member reads back as 1.
    row.write(object, value);
}

} // namespace vistra::internal
