// The common base of the chart's axes (value, time and size axes), and the
// small public value types they share.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraObject.h"

namespace vistra {

// How a text too long for its box is broken: 0 wrap by words, 1 wrap by
// characters, 2 clip, 3 truncate the head, 4 the tail, 5 the middle.
// Setting a code above 5 clips; reading answers one of the six codes.
typedef int32_t VistraLineBreakMode;

// How text lines up in its box: 0 left, 1 right, 2 centred, 3 justified.
// Any other code sets and reads as centred.
typedef int32_t VistraTextAlignment;

class VISTRA_EXPORT VistraAxis : public VistraObject {
protected:
    VistraAxis() = default;
    explicit VistraAxis(const std::shared_ptr<Vistra>& chart) : VistraObject(chart) {}
};

} // namespace vistra
