// How an animated rotation moves between its start and end: linearly, or
// along a quadratic Bezier curve with a control point.
#pragma once

#include <memory>

#include "VistraExport.h"

namespace vistra {

class VISTRA_EXPORT VistraInterpolator {
public:
    virtual ~VistraInterpolator();

protected:
    VistraInterpolator() = default;
};

class VISTRA_EXPORT VistraLinearInterpolator : public VistraInterpolator {
public:
    static std::shared_ptr<VistraLinearInterpolator> create();
};

class VISTRA_EXPORT VistraBezierInterpolator : public VistraInterpolator {
public:
    static std::shared_ptr<VistraBezierInterpolator> create(float controlPoint = 0.5f);
    float controlPoint = 0.5f;
};

} // namespace vistra
