/*
 * Turns an array of colour stops into the colour and offset lists a canvas needs to paint a
 * gradient, and moves stops and brushes to and from dictionaries. Painting goes from
 * fillRoundedRect through fillCanvas to obtainStops, which reads the stops afresh for each fill,
 * so a change to a stop shows at the next one. The stop objects are shared state: recolouring
 * writes into them, and another brush that holds the same array changes too. Each brush class
 * saves and reads its base's keys before its own.
 */
#include "NWGradientBrush.h"

#include "NArray.h"
#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NWGradientStop);
N_DEFINE_CLASSNAME(NWGradientBrush);
N_DEFINE_CLASSNAME(NWLinearGradientBrush);

NSmartPtr<NWGradientStop> NWGradientStop::gradientStop(NColor* color, double offset)
{
    NSmartPtr<NWGradientStop> stop = NNew<NWGradientStop>();
    stop->m_color = color;
    stop->m_offset = offset;
    return stop;
}

void NWGradientStop::serializeToDict(NMutableDictionary* dict)
{
    // A stop without a colour writes no "color" key. Reading sets a field only for a key it finds,
    // so a new stop read from such a dictionary has no colour either.
    if (m_color)
        dict->setObjectForKey(NWBrush::numberWithColor(m_color.get()).get(), NSTR("color"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_offset).get(), NSTR("offset"));
}

void NWGradientStop::deserializeFromDict(NDictionary* dict)
{
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("color")))
        m_color = NWBrush::colorWithNumber(color.get());
    if (NSmartPtr<NNumber> offset = dict->objectForKey<NNumber>(NSTR("offset")))
        m_offset = offset->doubleValue();
}

NSmartPtr<NObject> NWGradientStop::copy()
{
    // The temporary colour copy lives until the end of the full expression, by which time the new
    // stop holds its own reference to it.
    return gradientStop(m_color ? m_color->tCopy<NColor>().get() : nullptr, m_offset);
}

void NWGradientBrush::obtainStops(NMutableArray* colors, NTArray<float>& offsets)
{
    if (!m_gradientStops)
        return;
    uint32_t alpha = alphaForOpacity(opacity());
    uint64_t count = m_gradientStops->count();
    for (uint64_t i = 0; i < count; ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(m_gradientStops->objectAtIndexNR(i));
        if (!stop)
            continue;
        // The mask clears the colour's own alpha in the top byte so that the brush's alpha can
        // take its place: 0x80102030 with alpha 0xFF becomes 0xFF102030.
        uint32_t rgb = stop->color() ? stop->color()->rgba() & 0x00FFFFFFu : 0;
        // Without a colour the alpha stays 0 whatever the brush's opacity, but the stop still
        // takes its place in both lists.
        uint32_t a = stop->color() ? alpha : 0;
        // The two lists grow together, and a skipped element adds to neither, so the colour and
        // the offset of one stop have the same index as long as the lists had equal lengths on
        // entry.
        colors->addObject(NColor::colorWithRGBAInt(rgb | a << 24).get());
        offsets.addObject(float(stop->offset()));
    }
}

// Only the stop's reference is swapped. Others that hold the old colour object keep it, while a
// brush that shares the stop sees the new colour. Each call starts from the result of the one
// before.
void NWGradientBrush::scaleColor(float r, float g, float b)
{
    if (!m_gradientStops)
        return;
    uint64_t count = m_gradientStops->count();
    for (uint64_t i = 0; i < count; ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(m_gradientStops->objectAtIndexNR(i));
        if (stop && stop->color())
            stop->setColor(colorScaled(stop->color(), r, g, b).get());
    }
}

void NWGradientBrush::scaleColorHSV(float h, float s, float v)
{
    if (!m_gradientStops)
        return;
    uint64_t count = m_gradientStops->count();
    for (uint64_t i = 0; i < count; ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(m_gradientStops->objectAtIndexNR(i));
        if (stop && stop->color())
            stop->setColor(colorScaledHSV(stop->color(), h, s, v).get());
    }
}

void NWGradientBrush::serializeToDict(NMutableDictionary* dict)
{
    NWBrush::serializeToDict(dict);
    // No array and an empty array are kept apart. The first writes no key, so a later read leaves
    // the reader's stops alone; the second writes an empty array, which replaces them.
    if (!m_gradientStops)
        return;
    NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
    uint64_t count = m_gradientStops->count();
    for (uint64_t i = 0; i < count; ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(m_gradientStops->objectAtIndexNR(i));
        if (!stop)
            continue;
        NSmartPtr<NMutableDictionary> stopDict = NMutableDictionary::mutableDictionary();
        stop->serializeToDict(stopDict.get());
        stops->addObject(stopDict.get());
    }
    dict->setObjectForKey(stops.get(), NSTR("gradientStops"));
}

void NWGradientBrush::deserializeFromDict(NDictionary* dict)
{
    NWBrush::deserializeFromDict(dict);
    NSmartPtr<NArray> stopDicts = dict->objectForKey<NArray>(NSTR("gradientStops"));
    if (!stopDicts)
        return;
    // The stops are collected in a new array that replaces the old one at the end. The old array
    // is not emptied, so a brush that shares it keeps its stops.
    NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
    uint64_t count = stopDicts->count();
    for (uint64_t i = 0; i < count; ++i) {
        NDictionary* stopDict = NQueryClass<NDictionary>(stopDicts->objectAtIndexNR(i));
        if (!stopDict)
            continue;
        // A key missing from the dictionary leaves the new stop's default: no colour, or offset 0.
        NSmartPtr<NWGradientStop> stop = NNew<NWGradientStop>();
        stop->deserializeFromDict(stopDict);
        stops->addObject(stop.get());
    }
    m_gradientStops = stops;
}

NSmartPtr<NWLinearGradientBrush> NWLinearGradientBrush::linearGradientBrush() { return NNew<NWLinearGradientBrush>(); }

NSmartPtr<NWLinearGradientBrush> NWLinearGradientBrush::linearGradientBrush(NColor* first, NColor* second)
{
    NSmartPtr<NWLinearGradientBrush> brush = NNew<NWLinearGradientBrush>();
    NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
    stops->addObject(NWGradientStop::gradientStop(first, 0).get());
    stops->addObject(NWGradientStop::gradientStop(second, 1).get());
    brush->setGradientStops(stops.get());
    return brush;
}

void NWLinearGradientBrush::fillRoundedRect(const NRect& rect, float radius, NBitmapCanvas* canvas)
{
    // The rectangle joins whatever path the canvas already has, and that whole path is filled. Its
    // bounding box also sets the gradient's axis, so a caller that wants only this rectangle must
    // start from an empty path.
    canvas->pathAddRoundedRect(rect, radius);
    fillCanvas(canvas);
}

void NWLinearGradientBrush::fillCanvas(NBitmapCanvas* canvas)
{
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    NTArray<float> offsets;
    obtainStops(colors.get(), offsets);
    // Without a stop array both lists are empty here, and the canvas is still asked to fill.
    canvas->fillPathWithGradient(m_startPoint, m_endPoint, colors.get(), offsets);
}

void NWLinearGradientBrush::serializeToDict(NMutableDictionary* dict)
{
    NWGradientBrush::serializeToDict(dict);
    dict->setObjectForKey(NSTR("linearGradientBrush"), NSTR("type"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_startPoint.x).get(), NSTR("startPoint.x"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_startPoint.y).get(), NSTR("startPoint.y"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_endPoint.x).get(), NSTR("endPoint.x"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_endPoint.y).get(), NSTR("endPoint.y"));
}

namespace {

// Both keys of a point present: the point, each coordinate read as a float.
void readPoint(NDictionary* dict, NString* xKey, NString* yKey, NPoint& point)
{
    NSmartPtr<NNumber> x = dict->objectForKey<NNumber>(xKey);
    NSmartPtr<NNumber> y = dict->objectForKey<NNumber>(yKey);
    // With only one coordinate present the point keeps both its old values. Reading as a float
    // rounds: a stored 0.1 comes back as about 0.1000000015, while 0.5 comes back exactly.
    if (x && y)
        point = NPoint{double(x->floatValue()), double(y->floatValue())};
}

} // namespace

void NWLinearGradientBrush::deserializeFromDict(NDictionary* dict)
{
    NWGradientBrush::deserializeFromDict(dict);
    readPoint(dict, NSTR("startPoint.x"), NSTR("startPoint.y"), m_startPoint);
    readPoint(dict, NSTR("endPoint.x"), NSTR("endPoint.y"), m_endPoint);
}

NSmartPtr<NObject> NWLinearGradientBrush::copy()
{
    NSmartPtr<NWLinearGradientBrush> brush = NNew<NWLinearGradientBrush>();
    if (m_gradientStops) {
        NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
        uint64_t count = m_gradientStops->count();
        // The stops themselves are copied, not just the array, because scaleColor and
        // scaleColorHSV write into them: with shared stops, scaling the copy would recolour the
        // original.
        for (uint64_t i = 0; i < count; ++i)
            stops->addObject(m_gradientStops->objectAtIndexNR(i)->copy().get());
        brush->m_gradientStops = stops;
    }
    brush->m_startPoint = m_startPoint;
    brush->m_endPoint = m_endPoint;
    return brush;
}
