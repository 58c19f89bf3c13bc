/*
 * Wraps a core sankey series and its settings, keeping the public label and sub-series objects
 * beside the core's own. Changes to the label and the sub-series go to both sides in the same
 * call. The single-number and on/off settings are stored through the shared scalar property table,
 * while margin, having four parts, is read and written on the core settings directly.
 */
#include "VistraSankeySeries.h"

#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraSettingCheck.h"
#include "VistraSubSeries.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraSankeySeries> VistraSankeySeries::create()
{
    return std::shared_ptr<VistraSankeySeries>(new VistraSankeySeries());
}

// Delegates to the constructor below, so that a core made here and one handed in are attached the
// same way.
VistraSankeySeries::VistraSankeySeries() : VistraSankeySeries(GrafonSankeySeries::sankeySeries()) {}

VistraSankeySeries::VistraSankeySeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraSankeySeries::setLabel(std::shared_ptr<VistraTooltip> label)
{
    // Unlinking comes before linking so that setting the label already in place ends with it
    // linked; the other order would leave it without its chart.
    internal::linkTooltip(m_label, nullptr);
    m_label = std::move(label);
    internal::linkTooltip(m_label, chart());
    if (GrafonSankeySeries* series = internal::core<GrafonSankeySeries>(*this))
        series->setLabel(internal::tooltip3D(m_label));
}

bool VistraSankeySeries::addSubSeries(const std::shared_ptr<VistraSeries>& series)
{
    GrafonSankeySeries* series3D = internal::core<GrafonSankeySeries>(*this);
    // Both lists are handed over together, so that the public and the core one can change in step.
    // Without a core the answer is false and neither is touched.
    return series3D && internal::addSubSeries<GrafonSankeySeries>(*this, m_subSeries, series3D->subSeries(), series);
}

void VistraSankeySeries::removeSubSeries(const std::shared_ptr<VistraSeries>& series)
{
    // Without a core m_subSeries keeps its entries too.
    if (GrafonSankeySeries* series3D = internal::core<GrafonSankeySeries>(*this))
        internal::removeSubSeries<GrafonSankeySeries>(m_subSeries, series3D->subSeries(), series);
}

std::shared_ptr<VistraSankeySeriesSettings> VistraSankeySeriesSettings::create()
{
    return std::shared_ptr<VistraSankeySeriesSettings>(new VistraSankeySeriesSettings());
}

VistraSankeySeriesSettings::VistraSankeySeriesSettings()
    : VistraSankeySeriesSettings(GrafonSankeySeriesSettings::sankeySeriesSettings())
{
}

VistraSankeySeriesSettings::VistraSankeySeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

// The last argument names the property's row in the scalar table, where its limit is set: an
// edgeCurvature of 1.4 is stored as 1, while nodeWidth has no range there.
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, double, nodeWidth, setNodeWidth, SankeySettingsNodeWidth)
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, double, nodeMargin, setNodeMargin, SankeySettingsNodeMargin)
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, double, edgeCurvature, setEdgeCurvature, SankeySettingsEdgeCurvature)
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, double, edgeAlpha, setEdgeAlpha, SankeySettingsEdgeAlpha)
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, double, edgeMargin, setEdgeMargin, SankeySettingsEdgeMargin)
VISTRA_SCALAR_PROPERTY(VistraSankeySeriesSettings, bool, isDragEnabled, setDragEnabled, SankeySettingsDragEnabled)

VistraMargin VistraSankeySeriesSettings::margin() const
{
    GrafonSankeySeriesSettings* settings = internal::core<GrafonSankeySeriesSettings>(*this);
    if (!settings)
        return VistraMargin{};
    const NGLMargin& margin = settings->margin;
    return VistraMargin{float(margin.left), float(margin.right), float(margin.bottom), float(margin.top)};
}

void VistraSankeySeriesSettings::setMargin(VistraMargin margin)
{
    // The parameter hides the method of the same name, hence this->. The current margin has to be
    // read before the write below replaces it.
    margin = internal::acceptedParts(margin, this->margin());
    if (GrafonSankeySeriesSettings* settings = internal::core<GrafonSankeySeriesSettings>(*this))
        settings->margin = NGLMargin{margin.left, margin.right, margin.bottom, margin.top};
}

} // namespace vistra
