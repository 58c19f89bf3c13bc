/*
 * Wraps the core bubble series and its settings object in public classes. Each default constructor
 * makes a core object and delegates to the constructor taking one, which hands it to the base
 * class. The macro lines supply the scalar getters and setters, while the marker setter is written
 * out because the public object must be kept as well as passed on.
 */
#include "VistraBubbleSeries.h"

#include "GrafonBubbleSeries.h"
#include "GrafonMarker.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraBubbleSeries> VistraBubbleSeries::create()
{
    // The constructors are protected, so std::make_shared could not call them; new is used from
    // inside the class instead.
    return std::shared_ptr<VistraBubbleSeries>(new VistraBubbleSeries());
}

VistraBubbleSeries::VistraBubbleSeries() : VistraBubbleSeries(GrafonBubbleSeries::bubbleSeries()) {}

VistraBubbleSeries::VistraBubbleSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraBubbleSeries::setMarker(std::shared_ptr<VistraMarker> marker)
{
    // After this move the parameter is empty, so the core call below has to take its marker from
    // m_marker.
    m_marker = std::move(marker);
    // Without a core bubble series the marker is still kept, and marker() returns it.
    if (GrafonBubbleSeries* core3D = internal::core<GrafonBubbleSeries>(*this))
        core3D->setMarker(internal::marker3D(m_marker));
}

VISTRA_SCALAR_PROPERTY(VistraBubbleSeries, bool, preventOverlapping, setPreventOverlapping,
                       BubbleSeriesPreventOverlapping)

std::shared_ptr<VistraBubbleSeriesSettings> VistraBubbleSeriesSettings::create()
{
    return std::shared_ptr<VistraBubbleSeriesSettings>(new VistraBubbleSeriesSettings());
}

VistraBubbleSeriesSettings::VistraBubbleSeriesSettings()
    : VistraBubbleSeriesSettings(GrafonBubbleSeriesSettings::bubbleSeriesSettings())
{
}

VistraBubbleSeriesSettings::VistraBubbleSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraBubbleSeriesSettings, int32_t, gasSimulationIterations, setGasSimulationIterations,
                       BubbleSettingsGasSimulationIterations)

VISTRA_SCALAR_PROPERTY(VistraBubbleSeriesSettings, float, gasSimulationRepulsionFactorX,
                       setGasSimulationRepulsionFactorX, BubbleSettingsGasSimulationRepulsionFactorX)

VISTRA_SCALAR_PROPERTY(VistraBubbleSeriesSettings, float, gasSimulationRepulsionFactorY,
                       setGasSimulationRepulsionFactorY, BubbleSettingsGasSimulationRepulsionFactorY)

VISTRA_SCALAR_PROPERTY(VistraBubbleSeriesSettings, float, gasSimulationRepulsionFactorZ,
                       setGasSimulationRepulsionFactorZ, BubbleSettingsGasSimulationRepulsionFactorZ)

VISTRA_SCALAR_PROPERTY(VistraBubbleSeriesSettings, float, gasSimulationRepulsionFactorW,
                       setGasSimulationRepulsionFactorW, BubbleSettingsGasSimulationRepulsionFactorW)

} // namespace vistra
