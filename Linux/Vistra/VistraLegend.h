// The chart's legend, made by the chart at creation. A click on an entry
// reaches the legend's delegate with the series of that entry.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class NWScrollLegend;

namespace vistra {

class VistraLegend;
class VistraSeries;
struct LegendAccess;

class VISTRA_EXPORT VistraLegendDelegate {
public:
    virtual ~VistraLegendDelegate();
    virtual void legendDelegateSeriesClickedInLegend(const std::shared_ptr<VistraSeries>& series, VistraLegend& legend);
};

class VISTRA_EXPORT VistraLegend : public VistraObject {
public:
    // Made by the chart around its core legend.
    VistraLegend(const std::shared_ptr<Vistra>& chart, NWScrollLegend* legend3D);
    ~VistraLegend() override;

    // Held weakly.
    std::shared_ptr<VistraLegendDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VistraLegendDelegate>& delegate) { m_delegate = delegate; }

private:
    friend struct LegendAccess;
    CoreRef<NWScrollLegend> m_legend3D;
    std::weak_ptr<VistraLegendDelegate> m_delegate;
};

} // namespace vistra
