// The common base of the chart's coordinate systems (cartesian and polar):
// the margin kept free around the system's content.
#pragma once

#include <memory>

#include "VistraObject.h"
#include "VistraTypes.h"

namespace vistra {

class VISTRA_EXPORT VistraCoordSystem : public VistraObject {
public:
    // The core system's margin (left, right, bottom, top); a wrapper
    // without one keeps its own.
    virtual VistraMargin margin() const { return m_margin; }
    virtual void setMargin(const VistraMargin& margin);

protected:
    VistraCoordSystem() = default;
    explicit VistraCoordSystem(const std::shared_ptr<Vistra>& chart) : VistraObject(chart) {}

private:
    VistraMargin m_margin;
};

} // namespace vistra
