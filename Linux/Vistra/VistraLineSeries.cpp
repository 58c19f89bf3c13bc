/*
 * Makes line and step series and their settings, with a core object of the matching kind for each.
 * The static create() functions run a default constructor, which gets the core object from its
 * factory and passes it to a second constructor that attaches it. The step classes hand theirs on
 * to the line classes and so share all their code. The colour, dash and marker setters store the
 * value in the wrapper first and then pass its core form to the core series, if there is one.
 */
#include "VistraLineSeries.h"

#include "GrafonLineDash.h"
#include "GrafonLineSeries.h"
#include "GrafonMarker.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraLineSeries> VistraLineSeries::create()
{
    // make_shared cannot reach the protected constructor, so the object is made with new inside
    // the class.
    return std::shared_ptr<VistraLineSeries>(new VistraLineSeries());
}

VistraLineSeries::VistraLineSeries() : VistraLineSeries(GrafonLineSeries::lineSeries()) {}

VistraLineSeries::VistraLineSeries(GrafonSeries* core3D)
{
    // The core object must be attached before the lookup below can find it.
    attachSeries3D(core3D);
    // The mirror starts as the colour the core series starts with.
    if (GrafonLineSeries* series = internal::core<GrafonLineSeries>(*this))
        m_noDataColor = VistraTypesConverter::convertColor(series->noDataColor());
}

void VistraLineSeries::setNoDataColor(std::optional<Color> color)
{
    // The mirror is set even when there is no core line series, so noDataColor() answers the last
    // colour given.
    m_noDataColor = color;
    if (GrafonLineSeries* core3D = internal::core<GrafonLineSeries>(*this))
        core3D->setNoDataColor(VistraTypesConverter::convertColor(color));
}

VISTRA_SCALAR_PROPERTY(VistraLineSeries, float, lineThickness, setLineThickness, LineSeriesLineThickness)

void VistraLineSeries::setLineDash(std::shared_ptr<VistraLineDash> lineDash)
{
    // The parameter is empty after the move, so the core object is taken from the member.
    m_lineDash = std::move(lineDash);
    if (GrafonLineSeries* core3D = internal::core<GrafonLineSeries>(*this))
        core3D->setLineDash(internal::lineDash3D(m_lineDash));
}

void VistraLineSeries::setMarker(std::shared_ptr<VistraMarker> marker)
{
    m_marker = std::move(marker);
    if (GrafonLineSeries* core3D = internal::core<GrafonLineSeries>(*this))
        core3D->setMarker(internal::marker3D(m_marker));
}

std::shared_ptr<VistraStepSeries> VistraStepSeries::create()
{
    return std::shared_ptr<VistraStepSeries>(new VistraStepSeries());
}

VistraStepSeries::VistraStepSeries() : VistraStepSeries(GrafonStepSeries::stepSeries()) {}

// The line constructor attaches the step core and reads its starting noDataColor; no plain line
// core is made on the way.
VistraStepSeries::VistraStepSeries(GrafonSeries* core3D) : VistraLineSeries(core3D) {}

std::shared_ptr<VistraLineSeriesSettings> VistraLineSeriesSettings::create()
{
    return std::shared_ptr<VistraLineSeriesSettings>(new VistraLineSeriesSettings());
}

VistraLineSeriesSettings::VistraLineSeriesSettings()
    : VistraLineSeriesSettings(GrafonLineSeriesSettings::lineSeriesSettings())
{
}

VistraLineSeriesSettings::VistraLineSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

VISTRA_SCALAR_PROPERTY32(VistraLineSeriesSettings, uint64_t, animationType, setAnimationType, LineSettingsAnimationType)

std::shared_ptr<VistraStepSeriesSettings> VistraStepSeriesSettings::create()
{
    return std::shared_ptr<VistraStepSeriesSettings>(new VistraStepSeriesSettings());
}

VistraStepSeriesSettings::VistraStepSeriesSettings()
    : VistraStepSeriesSettings(GrafonStepSeriesSettings::stepSeriesSettings())
{
}

VistraStepSeriesSettings::VistraStepSeriesSettings(GrafonSeriesSettings* core3D) : VistraLineSeriesSettings(core3D) {}

} // namespace vistra
