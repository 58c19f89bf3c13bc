/*
 * Turns brushes into plain colours and a brush scale into a one-row bitmap in which colours are
 * looked up by value. scaleRangeOfAxis gives the range, bitmapForScaleInternal samples the scale
 * over it into as many pixels as scaleBitmapWidth says, and scaleHeight maps a value to its place
 * in the row. Bitmap and heights agree only when both use the same minimum and maximum.
 */
#include "GrafonColorGetter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GrafonValueAxis.h"
#include "NArray.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

namespace {

constexpr uint64_t kSamplesPerBrush = 32;

} // namespace

// When the answer is false, the colour is left as it was passed in.
bool GrafonColorGetter::getColorFromBrush(NWBrush* brush, uint64_t stopIndex, GrafonVector& color)
{
    NColor* found = nullptr;
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush)) {
        found = solid->color();
    } else if (NWLinearGradientBrush* gradient = NQueryClass<NWLinearGradientBrush>(brush)) {
        NArray* stops = gradient->gradientStops();
        if (stops && stopIndex < stops->count())
            if (NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(stopIndex)))
                found = stop->color();
    }
    if (!found)
        return false;
    float components[4] = {0, 0, 0, 0};
    found->floatComponentsRGBAPremul(components);
    color = GrafonVector(components[0], components[1], components[2], components[3], true);
    return true;
}

uint64_t GrafonColorGetter::scaleBitmapWidth(NWBrushScale* scale)
{
    NArray* brushes = scale ? scale->brushes() : nullptr;
    const uint64_t brushCount = brushes ? brushes->count() : 0;
    uint64_t samples = kSamplesPerBrush;
    if (scale && scale->isGradient()) {
        // A sharpness of 0.75 gives trunc(7.5) = 7 samples, so three brushes make 21 pixels. The
        // comparison also sends NaN to 1 before it could reach the cast.
        const double sharpness = double(scale->gradientSharpness()) * 10.0;
        samples = sharpness >= 1.0 ? uint64_t(sharpness) : 1;
    }
    return brushCount * samples;
}

void GrafonColorGetter::scaleRangeOfAxis(const GrafonValueAxis* axis, double& minimum, double& maximum)
{
    minimum = axis ? axis->m_min : 0;
    maximum = axis ? axis->m_max : 0;
    // A logarithmic axis stores exponents: base 10 with bounds 0 and 3 spans 1 to 1000.
    if (axis && axis->m_isLogarithmic) {
        minimum = std::pow(axis->m_logarithmBase, minimum);
        maximum = std::pow(axis->m_logarithmBase, maximum);
    }
}

float GrafonColorGetter::scaleHeight(double value, double minimum, double maximum)
{
    const double range = maximum - minimum;
    // A range that runs downwards works too: the value 2 between 10 and 0 gives -8 / -10 = 0.8.
    return std::fabs(range) < 1e-12 ? 0.0f : float(std::clamp((value - minimum) / range, 0.0, 1.0));
}

NSmartPtr<NBitmap> GrafonColorGetter::bitmapForScaleInternal(NWBrushScale* scale, double minimum, double maximum,
                                                             void* context)
{
    const uint64_t width = scaleBitmapWidth(scale);
    // No texture can be made of no pixels.
    if (width == 0)
        return nullptr;
    std::vector<NColorRGBA32> pixels(width, NColorRGBA32{0, 0, 0, 0});
    // One pixel holds the colour of the minimum: there is no step to divide by.
    const double step = width > 1 ? (maximum - minimum) / double(width - 1) : 0.0;
    // The first and last pixels fall on the ends of the range: 5 pixels over 0 to 8 sample 0, 2,
    // 4, 6 and 8.
    for (uint64_t i = 0; i < width; ++i)
        if (NSmartPtr<NColor> color = scale->colorForValueNoTransition(minimum + double(i) * step))
            pixels[i] = color->rgba32();

    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, context);
    bitmap->setSize(NIntSize{int64_t(width), 1});
    bitmap->lock();
    {
        // The canvas has a block of its own so that it is gone before the bitmap is unlocked.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        canvas->putPixelsRGBA32(pixels.data(), NIntSize{int64_t(width), 1}, width * sizeof(NColorRGBA32),
                                NIntPoint{0, 0});
    }
    bitmap->unlock();
    return bitmap;
}
