// Inside the library: the code maps shared by the axes, marks and labels
// (line breaks, text alignment, margins) and the factory of value-axis
// wrappers.
#pragma once

#include <memory>

#include "MBitmapDrawing.h"
#include "NGLTypes.h"
#include "VistraAxis.h"
#include "VistraTypes.h"

class GrafonValueAxis;

namespace vistra {

class Vistra;
class VistraValueAxis;

// Public line-break codes (0 words, 1 characters, 2 clip, 3 head, 4 tail,
// 5 middle) to the engine's (0 clip, 1 characters, 2 words, 3 to 5 the
// same); anything else clips.
inline _NLineBreakMode lineBreakModeToCore(VistraLineBreakMode mode)
{
    switch (mode) {
    case 0:
        return NLineBreakModeWordWrap;
    case 1:
        return NLineBreakModeCharacterWrap;
    case 3:
        return NLineBreakModeTruncateHead;
    case 4:
        return NLineBreakModeTruncateTail;
    case 5:
        return NLineBreakModeTruncateMiddle;
    default:
        return NLineBreakModeClip;
    }
}

// Back: engine 6 reads as characters, 7 as words, anything unknown as clip.
inline VistraLineBreakMode lineBreakModeFromCore(int32_t mode)
{
    switch (mode) {
    case NLineBreakModeClip:
        return 2;
    case NLineBreakModeCharacterWrap:
        return 1;
    case NLineBreakModeWordWrap:
        return 0;
    case NLineBreakModeTruncateHead:
    case NLineBreakModeTruncateTail:
    case NLineBreakModeTruncateMiddle:
        return mode;
    case 6:
        return 1;
    case 7:
        return 0;
    default:
        return 2;
    }
}

// 0 to 3 pass unchanged; anything else is centred.
inline VistraTextAlignment textAlignmentChecked(int32_t alignment)
{
    return alignment >= 0 && alignment <= 3 ? alignment : NTextAlignmentCenter;
}

inline NGLMargin marginToCore(const VistraMargin& margin)
{
    return NGLMargin{margin.left, margin.right, margin.bottom, margin.top};
}

inline VistraMargin marginFromCore(const NGLMargin& margin)
{
    return VistraMargin{float(margin.left), float(margin.right), float(margin.bottom), float(margin.top)};
}

// A value-axis wrapper whose tick taps reach its delegate on the main
// thread; the connection holds the wrapper weakly.
std::shared_ptr<VistraValueAxis> makeValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D);

} // namespace vistra
