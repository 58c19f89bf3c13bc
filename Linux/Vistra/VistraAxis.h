// The common base of the chart's axes (value, time and size axes).
#pragma once

#include <memory>

#include "VistraObject.h"

namespace vistra {

class VISTRA_EXPORT VistraAxis : public VistraObject {
protected:
    VistraAxis() = default;
    explicit VistraAxis(const std::shared_ptr<Vistra>& chart) : VistraObject(chart) {}
};

} // namespace vistra
