/*
 * Builds the column and bar series and their settings objects, each wrapped around a core object
 * of the matching kind. A create() call runs a default constructor, which makes the core object
 * and delegates to the constructor taking a core pointer. The bar classes hand their core object
 * up to the column classes, where the one attaching call for each family is made. The scalar
 * properties are generated by macros that name the getter, the setter and the core property behind
 * them.
 */
#include "VistraColumnSeries.h"

#include "GrafonColumnSeries.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraColumnSeries> VistraColumnSeries::create()
{
    // The constructor is protected, so std::make_shared could not reach it; the object is
    // allocated here, inside the class, instead.
    return std::shared_ptr<VistraColumnSeries>(new VistraColumnSeries());
}

VistraColumnSeries::VistraColumnSeries() : VistraColumnSeries(GrafonColumnSeries::columnSeries()) {}

// Column and bar series both attach their core here. A derived class with its own core type must
// come through this constructor, because the default one would make a plain column core.
VistraColumnSeries::VistraColumnSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraColumnSeries, bool, uniformGradient, setUniformGradient, ColumnSeriesUniformGradient)

std::shared_ptr<VistraBarSeries> VistraBarSeries::create()
{
    return std::shared_ptr<VistraBarSeries>(new VistraBarSeries());
}

VistraBarSeries::VistraBarSeries() : VistraBarSeries(GrafonBarSeries::barSeries()) {}

// Nothing is attached here: the base constructor does it, and a second attach would repeat the
// work.
VistraBarSeries::VistraBarSeries(GrafonSeries* core3D) : VistraColumnSeries(core3D) {}

std::shared_ptr<VistraColumnSeriesSettings> VistraColumnSeriesSettings::create()
{
    return std::shared_ptr<VistraColumnSeriesSettings>(new VistraColumnSeriesSettings());
}

VistraColumnSeriesSettings::VistraColumnSeriesSettings()
    : VistraColumnSeriesSettings(GrafonColumnSeriesSettings::columnSeriesSettings())
{
}

// The settings counterpart of the series constructor above: column and bar settings both have
// their core object assigned here, before any property below can be used.
VistraColumnSeriesSettings::VistraColumnSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

// Of the properties from here on, those made with VISTRA_SCALAR_PROPERTY32 show a 64-bit type over
// 32 bits of storage, so a value such as 4294967296 (2 to the 32nd) cannot read back unchanged.
VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, uint64_t, cylindersResolution, setCylindersResolution,
                       ColumnSettingsCylindersResolution)

VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, bool, shouldSmoothCylinders, setShouldSmoothCylinders,
                       ColumnSettingsShouldSmoothCylinders)

VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, bool, shouldGroupColumns, setShouldGroupColumns,
                       ColumnSettingsShouldGroupColumns)

VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, float, columnGroupFillRatio, setColumnGroupFillRatio,
                       ColumnSettingsColumnGroupFillRatio)

VISTRA_SCALAR_PROPERTY32(VistraColumnSeriesSettings, uint64_t, animationType, setAnimationType,
                         ColumnSettingsAnimationType)

VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, float, cornerRadius, setCornerRadius, ColumnSettingsCornerRadius)

VISTRA_SCALAR_PROPERTY(VistraColumnSeriesSettings, float, thickness, setThickness, ColumnSettingsThickness)

VISTRA_SCALAR_PROPERTY32(VistraColumnSeriesSettings, int64_t, thicknessResolvingValueAxis,
                         setThicknessResolvingValueAxis, ColumnSettingsThicknessResolvingValueAxis)

std::shared_ptr<VistraBarSeriesSettings> VistraBarSeriesSettings::create()
{
    return std::shared_ptr<VistraBarSeriesSettings>(new VistraBarSeriesSettings());
}

VistraBarSeriesSettings::VistraBarSeriesSettings()
    : VistraBarSeriesSettings(GrafonBarSeriesSettings::barSeriesSettings())
{
}

VistraBarSeriesSettings::VistraBarSeriesSettings(GrafonSeriesSettings* core3D) : VistraColumnSeriesSettings(core3D) {}

} // namespace vistra
