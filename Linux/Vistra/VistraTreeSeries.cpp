/*
 * Wraps core tree and treemap series and their settings. Label, tooltip, rim and the list of
 * children are held here as public objects, while their core counterparts are handed to the core
 * series. Setters update the held object first and then the core, if one is found. The treemap
 * classes add their own core object and otherwise rely on the tree classes, whose constructors do
 * the attaching.
 */
#include "VistraTreeSeries.h"

#include "GrafonHierarchySeries.h"
#include "GrafonMarker.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraSubSeries.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraTreeSeries> VistraTreeSeries::create()
{
    return std::shared_ptr<VistraTreeSeries>(new VistraTreeSeries());
}

VistraTreeSeries::VistraTreeSeries() : VistraTreeSeries(GrafonTreeSeries::treeSeries()) {}

VistraTreeSeries::VistraTreeSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraTreeSeries::setLabel(std::shared_ptr<VistraTooltip> label)
{
    // The old label is unlinked before the new one is linked. If the same label is set again, this
    // order leaves it linked; the reverse would end with it unlinked. On the first call m_label is
    // still empty, so linkTooltip has to accept an empty pointer.
    internal::linkTooltip(m_label, nullptr);
    m_label = std::move(label);
    internal::linkTooltip(m_label, chart());
    if (GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this))
        series->setLabel(internal::tooltip3D(m_label));
}

void VistraTreeSeries::setTooltip(std::shared_ptr<VistraTooltip> tooltip)
{
    // Same order as in setLabel, for the same reason: setting the present tooltip again must end
    // with it linked to the chart.
    internal::linkTooltip(m_tooltip, nullptr);
    m_tooltip = std::move(tooltip);
    internal::linkTooltip(m_tooltip, chart());
    if (GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this))
        series->setTooltip(internal::tooltip3D(m_tooltip));
}

bool VistraTreeSeries::addSubSeries(const std::shared_ptr<VistraSeries>& series)
{
    GrafonTreeSeries* series3D = internal::core<GrafonTreeSeries>(*this);
    // Without a core series the test stops here, answering false with m_subSeries untouched.
    // Otherwise the helper gets both the public list and the core's list, which have to stay in
    // step.
    return series3D && internal::addSubSeries<GrafonTreeSeries>(*this, m_subSeries, series3D->subSeries(), series);
}

void VistraTreeSeries::removeSubSeries(const std::shared_ptr<VistraSeries>& series)
{
    if (GrafonTreeSeries* series3D = internal::core<GrafonTreeSeries>(*this))
        internal::removeSubSeries<GrafonTreeSeries>(m_subSeries, series3D->subSeries(), series);
}

std::optional<Color> VistraTreeSeries::connectionLineColor() const
{
    GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this);
    // No core series gives nullopt, not a default colour.
    return series ? VistraTypesConverter::convertColor(series->connectionLineColor()) : std::nullopt;
}

void VistraTreeSeries::setConnectionLineColor(std::optional<Color> color)
{
    if (GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this))
        series->setConnectionLineColor(VistraTypesConverter::convertColor(color));
}

VISTRA_SCALAR_PROPERTY(VistraTreeSeries, float, connectionLineThickness, setConnectionLineThickness,
                       TreeSeriesConnectionLineThickness)

void VistraTreeSeries::setRim(std::shared_ptr<VistraRim> rim)
{
    m_rim = std::move(rim);
    // The core knows the rim as the series' marker, so this replaces whatever marker the core
    // series had.
    if (GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this))
        series->setMarker(internal::rim3D(m_rim));
}

void VistraTreeSeries::zoomToSubtreeWithDuration(float duration, float delay)
{
    // Nothing is remembered here: without a core series the request is lost, not carried out
    // later.
    if (GrafonTreeSeries* series = internal::core<GrafonTreeSeries>(*this))
        series->zoomToSubtree(duration, delay);
}

std::shared_ptr<VistraTreeMapSeries> VistraTreeMapSeries::create()
{
    return std::shared_ptr<VistraTreeMapSeries>(new VistraTreeMapSeries());
}

VistraTreeMapSeries::VistraTreeMapSeries() : VistraTreeMapSeries(GrafonTreeMapSeries::treeMapSeries()) {}

// Hands the treemap core object to the tree constructor that takes one. The tree's default
// constructor would create a plain tree series instead.
VistraTreeMapSeries::VistraTreeMapSeries(GrafonSeries* core3D) : VistraTreeSeries(core3D) {}

std::shared_ptr<VistraTreeSeriesSettings> VistraTreeSeriesSettings::create()
{
    return std::shared_ptr<VistraTreeSeriesSettings>(new VistraTreeSeriesSettings());
}

VistraTreeSeriesSettings::VistraTreeSeriesSettings()
    : VistraTreeSeriesSettings(GrafonTreeSeriesSettings::treeSeriesSettings())
{
}

VistraTreeSeriesSettings::VistraTreeSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

// These lines supply the accessors declared in the header, so a changed type or name has to be
// changed in both places.
VISTRA_SCALAR_PROPERTY(VistraTreeSeriesSettings, float, margin, setMargin, TreeSettingsMargin)
VISTRA_SCALAR_PROPERTY(VistraTreeSeriesSettings, int32_t, childrenInLine, setChildrenInLine, TreeSettingsChildrenInLine)

std::shared_ptr<VistraTreeMapSeriesSettings> VistraTreeMapSeriesSettings::create()
{
    return std::shared_ptr<VistraTreeMapSeriesSettings>(new VistraTreeMapSeriesSettings());
}

VistraTreeMapSeriesSettings::VistraTreeMapSeriesSettings()
    : VistraTreeMapSeriesSettings(GrafonTreeMapSeriesSettings::treeMapSeriesSettings())
{
}

// Only passes the object up: VistraTreeSeriesSettings does the assigning, so doing it here too
// would repeat it.
VistraTreeMapSeriesSettings::VistraTreeMapSeriesSettings(GrafonSeriesSettings* core3D)
    : VistraTreeSeriesSettings(core3D)
{
}

VISTRA_SCALAR_PROPERTY(VistraTreeMapSeriesSettings, bool, preventSmallBoxes, setPreventSmallBoxes,
                       TreeMapSettingsPreventSmallBoxes)
VISTRA_SCALAR_PROPERTY(VistraTreeMapSeriesSettings, float, minimalSizeApproximation, setMinimalSizeApproximation,
                       TreeMapSettingsMinimalSizeApproximation)

} // namespace vistra
