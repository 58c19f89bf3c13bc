/*
 * Builds the ribbon and sequence series and their settings as thin wrappers around core objects.
 * Each create() runs a default constructor that makes the core object and passes it to a second
 * constructor, which attaches it through the base class. The ribbon series also keeps its own copy
 * of the no-data colour and its marker, so those getters do not ask the core.
 */
#include "VistraSequenceSeries.h"

#include "GrafonMarker.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraRibbonSeries> VistraRibbonSeries::create()
{
    // The constructor is protected, so std::make_shared could not call it; new works inside a
    // member.
    return std::shared_ptr<VistraRibbonSeries>(new VistraRibbonSeries());
}

VistraRibbonSeries::VistraRibbonSeries() : VistraRibbonSeries(GrafonRibbonSeries::ribbonSeries()) {}

VistraRibbonSeries::VistraRibbonSeries(GrafonSeries* core3D)
{
    // Attach first, because the core lookup below goes through the attached series.
    attachSeries3D(core3D);
    // The mirror starts as the colour the core series starts with.
    if (GrafonRibbonSeries* series = internal::core<GrafonRibbonSeries>(*this))
        m_noDataColor = VistraTypesConverter::convertColor(series->noDataColor());
}

void VistraRibbonSeries::setNoDataColor(std::optional<Color> color)
{
    // Kept even when no core ribbon series is found, so noDataColor() answers the last colour set.
    m_noDataColor = color;
    if (GrafonRibbonSeries* core3D = internal::core<GrafonRibbonSeries>(*this))
        core3D->setNoDataColor(VistraTypesConverter::convertColor(color));
}

void VistraRibbonSeries::setMarker(std::shared_ptr<VistraMarker> marker)
{
    m_marker = std::move(marker);
    // The parameter has been moved from by now, so the marker is read from m_marker.
    if (GrafonRibbonSeries* core3D = internal::core<GrafonRibbonSeries>(*this))
        core3D->setMarker(internal::marker3D(m_marker));
}

std::shared_ptr<VistraSequenceSeries> VistraSequenceSeries::create()
{
    return std::shared_ptr<VistraSequenceSeries>(new VistraSequenceSeries());
}

VistraSequenceSeries::VistraSequenceSeries() : VistraSequenceSeries(GrafonSequenceSeries::sequenceSeries()) {}

// Lets a derived class attach a core series of its own making.
VistraSequenceSeries::VistraSequenceSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

std::shared_ptr<VistraRibbonSeriesSettings> VistraRibbonSeriesSettings::create()
{
    return std::shared_ptr<VistraRibbonSeriesSettings>(new VistraRibbonSeriesSettings());
}

VistraRibbonSeriesSettings::VistraRibbonSeriesSettings()
    : VistraRibbonSeriesSettings(GrafonRibbonSeriesSettings::ribbonSeriesSettings())
{
}

VistraRibbonSeriesSettings::VistraRibbonSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

std::shared_ptr<VistraSequenceSeriesSettings> VistraSequenceSeriesSettings::create()
{
    return std::shared_ptr<VistraSequenceSeriesSettings>(new VistraSequenceSeriesSettings());
}

VistraSequenceSeriesSettings::VistraSequenceSeriesSettings()
    : VistraSequenceSeriesSettings(GrafonSequenceSeriesSettings::sequenceSeriesSettings())
{
}

VistraSequenceSeriesSettings::VistraSequenceSeriesSettings(GrafonSeriesSettings* core3D)
{
    assignSeriesSettings3D(core3D);
}

} // namespace vistra
