// Functions shared by the widgets and the chart: thinning a tick count so
// that labels do not crowd, measuring a widget's text, and turning solid and linear-gradient brushes
// into coloured models that the engine draws without a texture.
//
// The models lie in the unit square (x and y from 0 to 1, z = 0; the sprite
// that draws one scales it to its frame), have 7 floats per vertex (the
// position x, y, z and a diffuse colour of premultiplied red, green, blue,
// alpha, 0..1) and describe triangles with 32-bit indices.
#pragma once

#include <cstdint>

#include "MBitmapDrawing.h"
#include "NGLModel.h"

class NBitmap;
class NFont;
class NGLRenderManager;
class NString;
class NWLinearGradientBrush;
class NWSolidColorBrush;

class NWHelper {
public:
    // The count thinned to at most maxCount by taking every step-th tick:
    // step is the smallest step from 1 (odd only, with oddStep) for which
    // round(count / step), halves away from zero, is at most maxCount, and
    // that rounded quotient is returned. A count or maxCount of 0 or less
    // gives step -1 and 0.
    static long long clampTickCount(long long maxCount, long long count, long long& step, bool oddStep);

    // The size of the text as the render manager measures it; without one
    // (a detached widget), as a bitmap of the platform measures it. That
    // bitmap is made at the first such call and kept in `scratch` for the
    // next; (0, 0) when it cannot draw.
    static NSize sizeOfText(NGLRenderManager* manager, NSmartPtr<NBitmap>& scratch, NString* text, NFont* font,
                            _NLineBreakMode mode, NSize limit);

    // The model layout of both builders.
    static NGLModelSettings modelSettings();

    // The unit square in the brush's colour; null without a brush or colour.
    static NSmartPtr<NGLModel> createModelForSolidColor(NWSolidColorBrush* brush);
    // One horizontal row of two vertices per stop at y = its offset, in
    // array order (the points of the brush are not used), with a row at
    // y = 0 in the first stop's colour when the first offset is above 0 and
    // one at y = 1 in the last stop's colour when the last offset is below
    // 1; two triangles join each pair of neighbouring rows. Stops are not
    // sorted; a stop without a colour is transparent black. Null without a
    // brush or without stops.
    static NSmartPtr<NGLModel> createModelForLinearGradient(NWLinearGradientBrush* brush);
};
