// A mark the application pins to a value on a value axis (a threshold, a
// target): a label bubble (the tooltip's accessors, acting on the chart's
// mark) with a tick of its own. A mark holds one value per time index;
// value() is the one at index 0. Used on the main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraAxisGrid.h"
#include "VistraTooltip.h"

class GrafonValueAxisMark;

namespace vistra {

struct ValueAxisMarkAccess;

class VISTRA_EXPORT VistraValueAxisMark : public VistraTooltip {
public:
    static std::shared_ptr<VistraValueAxisMark> mark();
    VistraValueAxisMark();
    ~VistraValueAxisMark() override;

    double value() const;
    void setValue(double value);
    // 0 beyond the values set; setting beyond them fills the gap with 0.
    double valueForTimeIndex(uint64_t timeIndex) const;
    void setValueForTimeIndex(double value, uint64_t timeIndex);
    // The mark's own tick (hidden at first); it belongs to no chart.
    std::shared_ptr<VistraAxisTick> tick() const { return m_tick; }

protected:
    // For subclasses that bring a core mark of their own through
    // createMarkInternals.
    explicit VistraValueAxisMark(NoCoreObject);
    // Takes the core mark and wraps its tick.
    void createMarkInternals(GrafonValueAxisMark* mark3D);

private:
    friend struct ValueAxisMarkAccess;
    std::shared_ptr<VistraAxisTick> m_tick;
};

} // namespace vistra
