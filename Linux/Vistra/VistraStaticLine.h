// A line fixed at a place across the plot: position 0 is the plot area's
// left edge, 1 its right edge. A new line is black, 1.0 thick, at 0.5; a
// colour of none hides it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraInterpolator.h"
#include "VistraObject.h"
#include "VistraTypes.h"

class GrafonStaticLine;

namespace vistra {

struct StaticLineAccess;
class VistraSeries;

class VISTRA_EXPORT VistraStaticLine : public VistraObject {
public:
    static std::shared_ptr<VistraStaticLine> create();
    VistraStaticLine();
    ~VistraStaticLine() override;

    const std::optional<Color>& color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    float thickness() const;
    void setThickness(float thickness);
    float position() const;
    void setPosition(float position);
    bool visible() const override;
    void setVisible(bool visible) override;
    // Null for a null series.
    std::optional<VistraInterpolationRange>
    nearestPointIndicesForSeries(const std::shared_ptr<VistraSeries>& series) const;

private:
    friend struct StaticLineAccess;
    CoreRef<GrafonStaticLine> m_staticLine3D;
    std::optional<Color> m_color;
};

} // namespace vistra
