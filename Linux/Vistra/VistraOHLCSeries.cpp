/*
 * Builds the OHLC, candlestick and band series and their settings, and passes their colours on to
 * the core. Each default constructor makes the core object of its own class and delegates to the
 * constructor that takes one, which hands it up to the OHLC base where it is attached. A colour
 * setter first stores the colour for the getter, then converts it for the core if the lookup finds
 * a core object of the class it needs. The scalar settings keep no copy here and go through
 * VISTRA_SCALAR_PROPERTY.
 */
#include "VistraOHLCSeries.h"

#include "GrafonOHLCSeries.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraOHLCSeries> VistraOHLCSeries::create()
{
    // Plain new, since the constructor is protected and std::make_shared could not reach it.
    return std::shared_ptr<VistraOHLCSeries>(new VistraOHLCSeries());
}

VistraOHLCSeries::VistraOHLCSeries() : VistraOHLCSeries(GrafonOHLCSeries::OHLCSeries()) {}

// Candlestick and band series come through here with their own core object, so each series
// attaches one core and no plain OHLC core is made for them.
VistraOHLCSeries::VistraOHLCSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraOHLCSeries::setPositiveColor(std::optional<Color> color)
{
    // Kept even when no core is found, so positiveColor() still answers what was set.
    m_positiveColor = color;
    // An empty colour is converted and sent as well, so clearing the colour also reaches the core.
    if (GrafonOHLCSeries* core3D = internal::core<GrafonOHLCSeries>(*this))
        core3D->setPositiveColor(VistraTypesConverter::convertColor(color));
}

void VistraOHLCSeries::setNegativeColor(std::optional<Color> color)
{
    m_negativeColor = color;
    if (GrafonOHLCSeries* core3D = internal::core<GrafonOHLCSeries>(*this))
        core3D->setNegativeColor(VistraTypesConverter::convertColor(color));
}

std::shared_ptr<VistraCandlestickSeries> VistraCandlestickSeries::create()
{
    return std::shared_ptr<VistraCandlestickSeries>(new VistraCandlestickSeries());
}

VistraCandlestickSeries::VistraCandlestickSeries()
    : VistraCandlestickSeries(GrafonCandlestickSeries::candlestickSeries())
{
}

// Names the base constructor that takes a core; the default one would make and attach an OHLC core
// instead.
VistraCandlestickSeries::VistraCandlestickSeries(GrafonSeries* core3D) : VistraOHLCSeries(core3D) {}

void VistraCandlestickSeries::setPositiveBorderColor(std::optional<Color> color)
{
    m_positiveBorderColor = color;
    if (GrafonCandlestickSeries* core3D = internal::core<GrafonCandlestickSeries>(*this))
        core3D->setPositiveBorderColor(VistraTypesConverter::convertColor(color));
}

void VistraCandlestickSeries::setNegativeBorderColor(std::optional<Color> color)
{
    m_negativeBorderColor = color;
    if (GrafonCandlestickSeries* core3D = internal::core<GrafonCandlestickSeries>(*this))
        core3D->setNegativeBorderColor(VistraTypesConverter::convertColor(color));
}

std::shared_ptr<VistraBandSeries> VistraBandSeries::create()
{
    return std::shared_ptr<VistraBandSeries>(new VistraBandSeries());
}

VistraBandSeries::VistraBandSeries() : VistraBandSeries(GrafonBandSeries::bandSeries()) {}

// As with the candlestick series, the band core goes up to the OHLC constructor, which attaches
// it.
VistraBandSeries::VistraBandSeries(GrafonSeries* core3D) : VistraOHLCSeries(core3D) {}

void VistraBandSeries::setLowBorderColor(std::optional<Color> color)
{
    m_lowBorderColor = color;
    if (GrafonBandSeries* core3D = internal::core<GrafonBandSeries>(*this))
        core3D->setLowBorderColor(VistraTypesConverter::convertColor(color));
}

void VistraBandSeries::setHighBorderColor(std::optional<Color> color)
{
    m_highBorderColor = color;
    if (GrafonBandSeries* core3D = internal::core<GrafonBandSeries>(*this))
        core3D->setHighBorderColor(VistraTypesConverter::convertColor(color));
}

std::shared_ptr<VistraOHLCSeriesSettings> VistraOHLCSeriesSettings::create()
{
    return std::shared_ptr<VistraOHLCSeriesSettings>(new VistraOHLCSeriesSettings());
}

VistraOHLCSeriesSettings::VistraOHLCSeriesSettings()
    : VistraOHLCSeriesSettings(GrafonOHLCSeriesSettings::OHLCSeriesSettings())
{
}

// Candlestick and band settings end up here too, each with the core settings made by its own
// default constructor.
VistraOHLCSeriesSettings::VistraOHLCSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

std::shared_ptr<VistraCandlestickSeriesSettings> VistraCandlestickSeriesSettings::create()
{
    return std::shared_ptr<VistraCandlestickSeriesSettings>(new VistraCandlestickSeriesSettings());
}

VistraCandlestickSeriesSettings::VistraCandlestickSeriesSettings()
    : VistraCandlestickSeriesSettings(GrafonCandlestickSeriesSettings::candlestickSeriesSettings())
{
}

VistraCandlestickSeriesSettings::VistraCandlestickSeriesSettings(GrafonSeriesSettings* core3D)
    : VistraOHLCSeriesSettings(core3D)
{
}

// Supplies both the getter and the setter that the header declares for this property.
VISTRA_SCALAR_PROPERTY(VistraCandlestickSeriesSettings, uint64_t, cylindersResolution, setCylindersResolution,
                       CandlestickSettingsCylindersResolution)

VISTRA_SCALAR_PROPERTY(VistraCandlestickSeriesSettings, bool, showShadowEndingLines, setShowShadowEndingLines,
                       CandlestickSettingsShowShadowEndingLines)

std::shared_ptr<VistraBandSeriesSettings> VistraBandSeriesSettings::create()
{
    return std::shared_ptr<VistraBandSeriesSettings>(new VistraBandSeriesSettings());
}

VistraBandSeriesSettings::VistraBandSeriesSettings()
    : VistraBandSeriesSettings(GrafonBandSeriesSettings::bandSeriesSettings())
{
}

VistraBandSeriesSettings::VistraBandSeriesSettings(GrafonSeriesSettings* core3D) : VistraOHLCSeriesSettings(core3D) {}

} // namespace vistra
