/*
 * Maps a number to a brush or a colour through bands separated by boundary values. bandIndex picks
 * the band for all the lookups; the brush lookups and colorForValueNoTransition return that band's
 * entry, while colorForValue can blend neighbouring bands when the scale is a gradient. N
 * boundaries make N + 1 bands, so a full scale has one brush more than it has values.
 */
#include "NWBrushScale.h"

#include <algorithm>

#include "NArray.h"
#include "NColor.h"
#include "NNumber.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(NWBrushScale);

namespace {

// The colour of element `index` as premultiplied floats, when it is a solid
// brush with a colour.
bool premultipliedColorOf(NArray* brushes, uint64_t index, float* components)
{
    NWSolidColorBrush* brush = NQueryClass<NWSolidColorBrush>(brushes->objectAtIndexNR(index));
    if (!brush || !brush->color())
        return false;
    brush->color()->floatComponentsRGBAPremul(components);
    return true;
}

// The value of the boundary at `index` (a number there is required).
double boundaryAt(NArray* values, uint64_t index)
{
    NNumber* number = NQueryClass<NNumber>(values->objectAtIndexNR(index));
    return number ? number->doubleValue() : 0.0;
}

} // namespace

NSmartPtr<NWBrushScale> NWBrushScale::brushScale(NArray* brushes, NArray* values)
{
    NSmartPtr<NWBrushScale> scale = NNew<NWBrushScale>();
    scale->m_brushes = brushes;
    scale->m_values = values;
    return scale;
}

// A boundary belongs to the band below it: with boundaries 10 and 20, 10 gives band 0, 15 gives 1
// and 20.5 gives 2. The first match wins, so the boundaries must ascend. Without values, the first
// brush serves every number.
int64_t NWBrushScale::bandIndex(double value) const
{
    if (!m_brushes)
        return -1;
    uint64_t brushCount = m_brushes->count();
    if (!m_values)
        return brushCount > 0 ? 0 : -1;
    uint64_t valueCount = m_values->count();
    // Starts at the band above the last boundary, which stays chosen when no comparison holds, as
    // with NaN.
    uint64_t band = valueCount;
    for (uint64_t i = 0; i < valueCount; ++i) {
        NNumber* boundary = NQueryClass<NNumber>(m_values->objectAtIndexNR(i));
        if (boundary && value <= boundary->doubleValue()) {
            band = i;
            break;
        }
    }
    // With too few brushes the upper bands have none, and -1 keeps callers from indexing past the
    // array.
    return band < brushCount ? int64_t(band) : -1;
}

NSmartPtr<NWBrush> NWBrushScale::brushForValue(double value) const
{
    int64_t band = bandIndex(value);
    if (band < 0)
        return nullptr;
    return NQueryClass<NWBrush>(m_brushes->objectAtIndexNR(uint64_t(band)));
}

NSmartPtr<NWBrush> NWBrushScale::brushForValue(NNumber* value) const
{
    return value ? brushForValue(value->doubleValue()) : nullptr;
}

NSmartPtr<NColor> NWBrushScale::colorForValueNoTransition(double value) const
{
    int64_t band = bandIndex(value);
    if (band < 0)
        return nullptr;
    NWSolidColorBrush* brush = NQueryClass<NWSolidColorBrush>(m_brushes->objectAtIndexNR(uint64_t(band)));
    return brush ? brush->color() : nullptr;
}

void NWBrushScale::colorForValue(double value, float* output) const
{
    // This and the other early returns leave `output` untouched, so the caller must fill it
    // beforehand.
    if (!m_isGradient || !m_brushes)
        return;
    float first[4];
    if (!m_values) {
        if (m_brushes->count() > 0 && premultipliedColorOf(m_brushes.get(), 0, first))
            std::copy(first, first + 4, output);
        return;
    }
    int64_t band = bandIndex(value);
    if (band < 0)
        return;
    uint64_t i = uint64_t(band);
    // The outer bands have a boundary on one side only, so there is nothing to blend between and
    // they take their brush's plain colour.
    if (i == 0 || i == m_values->count()) {
        if (premultipliedColorOf(m_brushes.get(), i, first))
            std::copy(first, first + 4, output);
        return;
    }
    float second[4];
    if (!premultipliedColorOf(m_brushes.get(), i - 1, first) || !premultipliedColorOf(m_brushes.get(), i, second))
        return;
    double low = boundaryAt(m_values.get(), i - 1);
    double high = boundaryAt(m_values.get(), i);
    // Value 15 between 10 and 20 gives 0.5, halfway from brush i - 1 to brush i. With numeric
    // boundaries bandIndex ensures low < value <= high, so the divisor is above 0.
    float t = float((value - low) / (high - low));
    for (int c = 0; c < 4; ++c)
        output[c] = first[c] + (second[c] - first[c]) * t;
}

void NWBrushScale::colorForValue(NNumber* value, float* output) const
{
    if (value)
        colorForValue(value->doubleValue(), output);
}

NSmartPtr<NColor> NWBrushScale::colorForValueArray(double value) const
{
    // The zeros are the result when colorForValue writes nothing, for instance on a scale that is
    // not a gradient.
    float components[4] = {0, 0, 0, 0};
    colorForValue(value, components);
    return NColor::colorWithRGBAFloat(components[0], components[1], components[2], components[3]);
}
