// The scalar properties of the concrete series and settings classes as
// one table: for each, the public class and property, the core class that
// owns the member, the value a new object answers, the limits a write
// passes, and how the core member is read and written. The public getters
// and setters go through readScalar and writeScalar with their row.
//
// Limits: a Range write outside [min, max] (ends included) leaves the
// member as it was, and so does a Positive write of 0 or below; a ClampUnit write stores max(0, min(1, value)); a
// Low32 write keeps the low 32 bits of the unsigned value, and its read
// widens them without sign. Boolean writes store 1 for any non-zero value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "VistraExport.h"

class NObject;

namespace vistra::internal {

enum class ScalarLimit {
    None,
    Range,
    ClampUnit,
    Low32,
    Positive
};

enum class ScalarId : size_t {
    SolidSeriesBorderThickness,
    SolidSettingsFillRatio,
    ColumnSeriesUniformGradient,
    ColumnSettingsCylindersResolution,
    ColumnSettingsShouldSmoothCylinders,
    ColumnSettingsShouldGroupColumns,
    ColumnSettingsColumnGroupFillRatio,
    ColumnSettingsAnimationType,
    ColumnSettingsCornerRadius,
    ColumnSettingsThickness,
    ColumnSettingsThicknessResolvingValueAxis,
    AreaSeriesUniformGradient,
    RadarSettingsShouldSmoothAxesGrid,
    LineSeriesLineThickness,
    LineSettingsAnimationType,
    CandlestickSettingsCylindersResolution,
    CandlestickSettingsShowShadowEndingLines,
    PieSettingsHoleRatio,
    PieSettingsBevelRatio,
    FunnelSeriesBottomRadius,
    FunnelSeriesTopRadius,
    FunnelSettingsGapSum,
    FunnelSettingsResolution,
    FunnelSettingsShouldSmooth,
    SurfaceSeriesUseBrushScaleForYValues,
    SurfaceSettingsFillGaps,
    SurfaceSettingsMaxGapRadius,
    SankeySettingsNodeWidth,
    SankeySettingsNodeMargin,
    SankeySettingsEdgeCurvature,
    SankeySettingsEdgeAlpha,
    SankeySettingsEdgeMargin,
    SankeySettingsDragEnabled,
    TreeSeriesConnectionLineThickness,
    TreeSettingsMargin,
    TreeSettingsChildrenInLine,
    TreeMapSettingsPreventSmallBoxes,
    TreeMapSettingsMinimalSizeApproximation,
    BubbleSeriesPreventOverlapping,
    BubbleSettingsGasSimulationIterations,
    BubbleSettingsGasSimulationRepulsionFactorX,
    BubbleSettingsGasSimulationRepulsionFactorY,
    BubbleSettingsGasSimulationRepulsionFactorZ,
    BubbleSettingsGasSimulationRepulsionFactorW,
    TouchAreaSettingsAreasDebugMode,
    Count
};

struct ScalarProperty {
    ScalarId id;
    const char* publicClass;
    const char* name;
    const char* coreClass;
    double defaultValue;
    ScalarLimit limit;
    double min;
    double max;
    // The member of the core object, which is of coreClass.
    double (*read)(NObject* core);
    void (*write)(NObject* core, double value);
    // Whether the core object is of coreClass.
    bool (*owns)(NObject* core);
};

constexpr size_t kScalarPropertyCount = size_t(ScalarId::Count);

VISTRA_EXPORT const std::array<ScalarProperty, kScalarPropertyCount>& scalarProperties();
VISTRA_EXPORT const ScalarProperty& scalarProperty(ScalarId id);

// The member's value; 0 when the core object is not of the owning class.
VISTRA_EXPORT double readScalar(NObject* core, ScalarId id);
// Applies the limits, then stores; nothing when the core object is not of
// the owning class.
VISTRA_EXPORT void writeScalar(NObject* core, ScalarId id, double value);

} // namespace vistra::internal

// The getter and setter of a public scalar property over its row; the
// setter converts the value to Stored before it goes out as a double.
#define VISTRA_SCALAR_PROPERTY_STORED(Class, Type, Stored, getter, setter, id)                                    \
    Type Class::getter() const                                                                                    \
    {                                                                                                             \
        return Type(                                                                                              \
            vistra::internal::readScalar(vistra::internal::coreObjectOf(*this), vistra::internal::ScalarId::id)); \
    }                                                                                                             \
    void Class::setter(Type value)                                                                                \
    {                                                                                                             \
        vistra::internal::writeScalar(vistra::internal::coreObjectOf(*this), vistra::internal::ScalarId::id,      \
                                      double(Stored(value)));                                                     \
    }
#define VISTRA_SCALAR_PROPERTY(Class, Type, getter, setter, id) \
    VISTRA_SCALAR_PROPERTY_STORED(Class, Type, Type, getter, setter, id)
// The same for a property kept in 32 bits: the higher bits are dropped first.
#define VISTRA_SCALAR_PROPERTY32(Class, Type, getter, setter, id) \
    VISTRA_SCALAR_PROPERTY_STORED(Class, Type, uint32_t, getter, setter, id)
