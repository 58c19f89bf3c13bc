// Sankey series and their settings. A sankey series is one node of a flow
// diagram, drawn with its label; its sub-series are the nodes its flows
// lead to, its i-th point giving the flow to its i-th sub-series.
// addSubSeries takes only sankey series and refuses one that contains this
// series (logged, answers false); adding does not look for duplicates, and
// removeSubSeries removes every entry of the series.
//
// margin keeps the order left, right, bottom, top; edgeCurvature and
// edgeAlpha are clamped to 0..1.
#pragma once

#include <memory>
#include <vector>

#include "VistraSolidSeries.h"

namespace vistra {

class VistraTooltip;

class VISTRA_EXPORT VistraSankeySeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraSankeySeries> create();

    // Unlinks the old label from the chart, links the new one.
    std::shared_ptr<VistraTooltip> label() const { return m_label; }
    void setLabel(std::shared_ptr<VistraTooltip> label);

    const std::vector<std::shared_ptr<VistraSeries>>& subSeries() const { return m_subSeries; }
    bool addSubSeries(const std::shared_ptr<VistraSeries>& series);
    void removeSubSeries(const std::shared_ptr<VistraSeries>& series);

protected:
    VistraSankeySeries();
    explicit VistraSankeySeries(GrafonSeries* core3D);

private:
    std::shared_ptr<VistraTooltip> m_label;
    std::vector<std::shared_ptr<VistraSeries>> m_subSeries;
};

class VISTRA_EXPORT VistraSankeySeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraSankeySeriesSettings> create();

    double nodeWidth() const;
    void setNodeWidth(double width);
    double nodeMargin() const;
    void setNodeMargin(double margin);
    VistraMargin margin() const;
    void setMargin(VistraMargin margin);
    double edgeCurvature() const;
    void setEdgeCurvature(double curvature);
    double edgeAlpha() const;
    void setEdgeAlpha(double alpha);
    double edgeMargin() const;
    void setEdgeMargin(double margin);
    bool isDragEnabled() const;
    void setDragEnabled(bool enabled);

protected:
    VistraSankeySeriesSettings();
    explicit VistraSankeySeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
