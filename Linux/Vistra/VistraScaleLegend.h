// A legend of the bands of a brush scale, made by the application and
// added to a chart (Vistra::addScaleLegend). Its delegate (held weakly) may
// give each band's text. Colours set before the legend is in a chart take
// effect on its pictures once it is added.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VistraBrushScale.h"
#include "VistraLegend.h"

class NWScaleLegend;

namespace vistra {

class VistraScaleLegend;
struct ScaleLegendAccess;

class VISTRA_EXPORT VistraScaleLegendDelegate {
public:
    virtual ~VistraScaleLegendDelegate();
    // The text of the band between the values (either absent for an open
    // end); nothing for the legend's own.
    virtual std::optional<std::string> scaleLegendDelegateStringRepresentationOfRangeFromToForScaleLegend(
        std::optional<double> from, std::optional<double> to, VistraScaleLegend& legend);
};

class VISTRA_EXPORT VistraScaleLegend : public VistraLegend {
public:
    static std::shared_ptr<VistraScaleLegend> create();
    static std::shared_ptr<VistraScaleLegend> create(std::shared_ptr<VistraBrushScale> scale);
    VistraScaleLegend();
    explicit VistraScaleLegend(std::shared_ptr<VistraBrushScale> scale);
    ~VistraScaleLegend() override;

    std::shared_ptr<VistraBrushScale> scale() const { return m_scale; }
    void setScale(std::shared_ptr<VistraBrushScale> scale);
    bool showLowerBoundary() const;
    void setShowLowerBoundary(bool show);
    bool showUpperBoundary() const;
    void setShowUpperBoundary(bool show);
    bool showMiddleValues() const;
    void setShowMiddleValues(bool show);
    bool isDescending() const;
    void setIsDescending(bool descending);
    bool isContinuous() const;
    void setIsContinuous(bool continuous);
    // (30, 15) at first.
    Size2D markerSize() const;
    void setMarkerSize(Size2D size);

    std::shared_ptr<VistraScaleLegendDelegate> scaleDelegate() const { return m_scaleDelegate.lock(); }
    void setScaleDelegate(const std::shared_ptr<VistraScaleLegendDelegate>& d) { m_scaleDelegate = d; }

private:
    friend struct ScaleLegendAccess;
    std::shared_ptr<VistraBrushScale> m_scale;
    std::weak_ptr<VistraScaleLegendDelegate> m_scaleDelegate;
};

} // namespace vistra
