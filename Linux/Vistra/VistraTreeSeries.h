// Tree and treemap series and their settings. A tree series is one node of
// a tree; its sub-series are its children. addSubSeries takes only tree or
// treemap series and refuses one that contains this series (logged,
// answers false); removeSubSeries removes every entry of the series.
//
// connectionLineColor is not kept here: each read converts the core
// series' colour (black at first). rim: the rim drawn round each node.
// zoomToSubtreeWithDuration asks the tree drawer to zoom to this series'
// subtree at its next build.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "VistraSolidSeries.h"

namespace vistra {

class VistraRim;
class VistraTooltip;

class VISTRA_EXPORT VistraTreeSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraTreeSeries> create();

    std::shared_ptr<VistraTooltip> label() const { return m_label; }
    void setLabel(std::shared_ptr<VistraTooltip> label);
    std::shared_ptr<VistraTooltip> tooltip() const { return m_tooltip; }
    void setTooltip(std::shared_ptr<VistraTooltip> tooltip);

    const std::vector<std::shared_ptr<VistraSeries>>& subSeries() const { return m_subSeries; }
    bool addSubSeries(const std::shared_ptr<VistraSeries>& series);
    void removeSubSeries(const std::shared_ptr<VistraSeries>& series);

    std::optional<Color> connectionLineColor() const;
    void setConnectionLineColor(std::optional<Color> color);
    float connectionLineThickness() const;
    void setConnectionLineThickness(float thickness);
    std::shared_ptr<VistraRim> rim() const { return m_rim; }
    void setRim(std::shared_ptr<VistraRim> rim);

    void zoomToSubtreeWithDuration(float duration, float delay);

protected:
    VistraTreeSeries();
    explicit VistraTreeSeries(GrafonSeries* core3D);

private:
    std::shared_ptr<VistraTooltip> m_label;
    std::shared_ptr<VistraTooltip> m_tooltip;
    std::shared_ptr<VistraRim> m_rim;
    std::vector<std::shared_ptr<VistraSeries>> m_subSeries;
};

class VISTRA_EXPORT VistraTreeMapSeries : public VistraTreeSeries {
public:
    static std::shared_ptr<VistraTreeMapSeries> create();

protected:
    VistraTreeMapSeries();
    explicit VistraTreeMapSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraTreeSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraTreeSeriesSettings> create();

    float margin() const;
    void setMargin(float margin);
    int32_t childrenInLine() const;
    void setChildrenInLine(int32_t count);

protected:
    VistraTreeSeriesSettings();
    explicit VistraTreeSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraTreeMapSeriesSettings : public VistraTreeSeriesSettings {
public:
    static std::shared_ptr<VistraTreeMapSeriesSettings> create();

    bool preventSmallBoxes() const;
    void setPreventSmallBoxes(bool prevent);
    float minimalSizeApproximation() const;
    void setMinimalSizeApproximation(float size);

protected:
    VistraTreeMapSeriesSettings();
    explicit VistraTreeMapSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
