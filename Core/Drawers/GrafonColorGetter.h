// Colours of brushes and brush scales as the grid drawers (surface and
// heatmap) need them.
//
// getColorFromBrush answers a solid brush's colour, or the colour of a
// linear gradient's stop (the first one for index 0), premultiplied; no
// brush, or a brush of another kind, gives nothing.
//
// The colour-scale bitmap. A brush scale becomes a BGRA bitmap one pixel
// high that the grid effects sample at (height, 0), height running 0..1
// over the value range: 32 samples per brush, or trunc(gradientSharpness x
// 10) (at least 1) for a gradient scale. Pixel i holds the scale's colour
// for min + i x (max - min) / (width - 1); a value without a colour (above
// the last boundary with no brush after it) is a transparent pixel. A
// scale without brushes has no bitmap (null); a bitmap of one pixel holds
// the colour of min.
#pragma once

#include "GrafonDrawer.h"

class NBitmap;
class NWBrush;
class NWBrushScale;
class GrafonValueAxis;

class GrafonColorGetter {
public:
    // True when a colour was written (premultiplied RGBA, cache flag set).
    static bool getColorFromBrush(NWBrush* brush, uint64_t stopIndex, GrafonVector& color);

    // The range a scale spans along the axis: the stored bounds, or
    // base^bound for a logarithmic axis (0 and 0 without an axis).
    static void scaleRangeOfAxis(const GrafonValueAxis* axis, double& minimum, double& maximum);
    // Where the value lies in [minimum, maximum], clamped to 0..1: the
    // height the colour-scale bitmap is sampled at; 0 for an empty range.
    static float scaleHeight(double value, double minimum, double maximum);

    static NSmartPtr<NBitmap> bitmapForScaleInternal(NWBrushScale* scale, double minimum, double maximum,
                                                     void* context);
    // The pixel width bitmapForScaleInternal gives the scale (0: none).
    static uint64_t scaleBitmapWidth(NWBrushScale* scale);
};
