// A legend of the bands of a brush scale. Its delegate (held weakly) may
// give each band's text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VistraCoreRef.h"
#include "VistraObject.h"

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

class VISTRA_EXPORT VistraScaleLegend : public VistraObject {
public:
    static std::shared_ptr<VistraScaleLegend> create();
    VistraScaleLegend();
    ~VistraScaleLegend() override;

    std::shared_ptr<VistraScaleLegendDelegate> scaleDelegate() const { return m_scaleDelegate.lock(); }
    void setScaleDelegate(const std::shared_ptr<VistraScaleLegendDelegate>& d) { m_scaleDelegate = d; }

private:
    friend struct ScaleLegendAccess;
    CoreRef<NWScaleLegend> m_scaleLegend3D;
    std::weak_ptr<VistraScaleLegendDelegate> m_scaleDelegate;
};

} // namespace vistra
