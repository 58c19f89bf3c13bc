/*
 * Gives each settings class its class name and a factory that makes a fresh object holding the
 * defaults written beside the fields in the header. The factories keep no instance and register
 * nothing with a chart, so two calls give two independent objects. The pie and touch area settings
 * also have their destructors and setters here, where the classes of the objects they hold are
 * fully known.
 */
#include "GrafonSeriesSettings.h"

#include "GrafonTooltip.h"
#include "NWBrush.h"

// Each definition pairs with an N_DECLARE_CLASSNAME in the header, and the class passes that name
// to NInherits; a new settings class needs all three.
N_DEFINE_CLASSNAME(GrafonSeriesSettings);
N_DEFINE_CLASSNAME(GrafonSolidSeriesSettings);
N_DEFINE_CLASSNAME(GrafonColumnSeriesSettings);
N_DEFINE_CLASSNAME(GrafonBarSeriesSettings);
N_DEFINE_CLASSNAME(GrafonSequenceSeriesSettings);
N_DEFINE_CLASSNAME(GrafonRibbonSeriesSettings);
N_DEFINE_CLASSNAME(GrafonAreaSeriesSettings);
N_DEFINE_CLASSNAME(GrafonMapSeriesSettings);
N_DEFINE_CLASSNAME(GrafonLineSeriesSettings);
N_DEFINE_CLASSNAME(GrafonStepSeriesSettings);
N_DEFINE_CLASSNAME(GrafonOHLCSeriesSettings);
N_DEFINE_CLASSNAME(GrafonCandlestickSeriesSettings);
N_DEFINE_CLASSNAME(GrafonBandSeriesSettings);
N_DEFINE_CLASSNAME(GrafonSurfaceSeriesSettings);
N_DEFINE_CLASSNAME(GrafonTreeSeriesSettings);
N_DEFINE_CLASSNAME(GrafonTreeMapSeriesSettings);
N_DEFINE_CLASSNAME(GrafonSankeySeriesSettings);
N_DEFINE_CLASSNAME(GrafonHeatmapSeriesSettings);
N_DEFINE_CLASSNAME(GrafonRadarSeriesSettings);
N_DEFINE_CLASSNAME(GrafonPieSeriesSettings);
N_DEFINE_CLASSNAME(GrafonFunnelSeriesSettings);
N_DEFINE_CLASSNAME(GrafonBubbleSeriesSettings);
N_DEFINE_CLASSNAME(GrafonTouchAreaSeriesSettings);

NSmartPtr<GrafonColumnSeriesSettings> GrafonColumnSeriesSettings::columnSeriesSettings()
{
    return NNew<GrafonColumnSeriesSettings>();
}

// Bar settings also inherit the static columnSeriesSettings(), which makes plain column settings
// even when called through the bar class; this factory is the one that gives a bar object.
NSmartPtr<GrafonBarSeriesSettings> GrafonBarSeriesSettings::barSeriesSettings()
{
    return NNew<GrafonBarSeriesSettings>();
}

NSmartPtr<GrafonSequenceSeriesSettings> GrafonSequenceSeriesSettings::sequenceSeriesSettings()
{
    return NNew<GrafonSequenceSeriesSettings>();
}

NSmartPtr<GrafonRibbonSeriesSettings> GrafonRibbonSeriesSettings::ribbonSeriesSettings()
{
    return NNew<GrafonRibbonSeriesSettings>();
}

NSmartPtr<GrafonAreaSeriesSettings> GrafonAreaSeriesSettings::areaSeriesSettings()
{
    return NNew<GrafonAreaSeriesSettings>();
}

NSmartPtr<GrafonMapSeriesSettings> GrafonMapSeriesSettings::mapSeriesSettings()
{
    return NNew<GrafonMapSeriesSettings>();
}

NSmartPtr<GrafonLineSeriesSettings> GrafonLineSeriesSettings::lineSeriesSettings()
{
    return NNew<GrafonLineSeriesSettings>();
}

// The inherited lineSeriesSettings() would make an object of the line class, so step settings have
// to come from here.
NSmartPtr<GrafonStepSeriesSettings> GrafonStepSeriesSettings::stepSeriesSettings()
{
    return NNew<GrafonStepSeriesSettings>();
}

NSmartPtr<GrafonOHLCSeriesSettings> GrafonOHLCSeriesSettings::OHLCSeriesSettings()
{
    return NNew<GrafonOHLCSeriesSettings>();
}

NSmartPtr<GrafonCandlestickSeriesSettings> GrafonCandlestickSeriesSettings::candlestickSeriesSettings()
{
    return NNew<GrafonCandlestickSeriesSettings>();
}

NSmartPtr<GrafonBandSeriesSettings> GrafonBandSeriesSettings::bandSeriesSettings()
{
    return NNew<GrafonBandSeriesSettings>();
}

NSmartPtr<GrafonSurfaceSeriesSettings> GrafonSurfaceSeriesSettings::surfaceSeriesSettings()
{
    return NNew<GrafonSurfaceSeriesSettings>();
}

NSmartPtr<GrafonTreeSeriesSettings> GrafonTreeSeriesSettings::treeSeriesSettings()
{
    return NNew<GrafonTreeSeriesSettings>();
}

NSmartPtr<GrafonTreeMapSeriesSettings> GrafonTreeMapSeriesSettings::treeMapSeriesSettings()
{
    return NNew<GrafonTreeMapSeriesSettings>();
}

NSmartPtr<GrafonSankeySeriesSettings> GrafonSankeySeriesSettings::sankeySeriesSettings()
{
    return NNew<GrafonSankeySeriesSettings>();
}

NSmartPtr<GrafonHeatmapSeriesSettings> GrafonHeatmapSeriesSettings::heatmapSeriesSettings()
{
    return NNew<GrafonHeatmapSeriesSettings>();
}

NSmartPtr<GrafonRadarSeriesSettings> GrafonRadarSeriesSettings::radarSeriesSettings()
{
    return NNew<GrafonRadarSeriesSettings>();
}

// Defaulted here because the header merely forward-declares GrafonTooltip, while releasing
// m_centerCaption generally needs the complete class.
GrafonPieSeriesSettings::~GrafonPieSeriesSettings() = default;

// Replaces the held reference; null leaves the pie without a caption object. Nothing here asks the
// chart to rebuild.
void GrafonPieSeriesSettings::setCenterCaption(GrafonTooltip* caption) { m_centerCaption = caption; }

NSmartPtr<GrafonPieSeriesSettings> GrafonPieSeriesSettings::pieSeriesSettings()
{
    return NNew<GrafonPieSeriesSettings>();
}

NSmartPtr<GrafonFunnelSeriesSettings> GrafonFunnelSeriesSettings::funnelSeriesSettings()
{
    return NNew<GrafonFunnelSeriesSettings>();
}

NSmartPtr<GrafonBubbleSeriesSettings> GrafonBubbleSeriesSettings::bubbleSeriesSettings()
{
    return NNew<GrafonBubbleSeriesSettings>();
}

// Out of line for the same reason as the pie's destructor: NWBrush is incomplete in the header.
GrafonTouchAreaSeriesSettings::~GrafonTouchAreaSeriesSettings() = default;

// Null drops the held brush, after which background() answers null.
void GrafonTouchAreaSeriesSettings::setBackground(NWBrush* background) { m_background = background; }

NSmartPtr<GrafonTouchAreaSeriesSettings> GrafonTouchAreaSeriesSettings::touchAreaSeriesSettings()
{
    return NNew<GrafonTouchAreaSeriesSettings>();
}
