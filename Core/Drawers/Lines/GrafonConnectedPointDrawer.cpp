/*
 * Gives the data points of joined-up series their markers and carries highlighters to them.
 * createDisplayer settles shape, brush and size from the state's and the series' marker, builds a
 * displayer and notes its place in the array in the point's highlighter address. A highlighter
 * posted through a render manager transaction comes back in setValueForProp, which uses that noted
 * index to find the displayer among the sub-objects. The remaining helpers give subclasses a
 * point's colours and the height of the zero line.
 */
#include "GrafonConnectedPointDrawer.h"

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMarker.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonSizeAxis.h"
#include "GrafonValueAxis.h"
#include "NArray.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLModelKey.h"
#include "NGLRenderManager.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

N_DEFINE_CLASSNAME(GrafonConnectedPointDrawer);

namespace {

const int32_t kDiscModelKind = 8;
const int32_t kSphereModelKind = 5;
const int32_t kBorderedEffectKey = 28;

// A point with a displayer needs its highlighter to reach it; one without
// is told only when it has a highlighter (a new one addresses nothing).
void setAddressIndex(GrafonPoint* point, int64_t index)
{
    if (point && index >= 0)
        point->testControlPoint();
    // Read after the call above, so that a highlighter made by that call gets the address too.
    GrafonPointHighlighter* highlighter = point ? point->highlighter() : nullptr;
    if (!highlighter)
        return;
    GrafonModelAddress address;
    // An index of -1 overwrites one left from an earlier update; addPointHighlighter then drops
    // the highlighter instead of posting it to a displayer that is gone.
    address.modelIndex = index;
    address.borderModelIndex = 0;
    highlighter->setAddress(address);
}

// The colour a border brush draws with (its first stop for a gradient).
NColor* borderBrushColor(NWBrush* brush)
{
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush))
        return solid->color();
    if (NWGradientBrush* gradient = NQueryClass<NWGradientBrush>(brush)) {
        NArray* stops = gradient->gradientStops();
        NWGradientStop* stop =
            stops && stops->count() > 0 ? NQueryClass<NWGradientStop>(stops->objectAtIndex(0)) : nullptr;
        // A gradient without stops gives null, and so does a brush of any other kind below;
        // createDisplayer passes that null on as the border colour.
        return stop ? stop->color() : nullptr;
    }
    return nullptr;
}

} // namespace

bool GrafonConnectedPointDrawer::createDisplayer(bool selectable, uint64_t timeIndex, GrafonPoint* point,
                                                 GrafonMarker* seriesMarker, const GrafonVector& newPosition,
                                                 const GrafonVector& oldPosition, NMutableArray* displayers)
{
    NParameterAssert(point != nullptr && displayers != nullptr);
    // This exit leaves the point's address untouched, while the later one for an undrawable marker
    // writes -1.
    if (!point->isControlPoint())
        return false;
    const NTransform newTransform = NTransform::makeTranslation(newPosition.x, newPosition.y, newPosition.z);
    const NTransform oldTransform = NTransform::makeTranslation(oldPosition.x, oldPosition.y, oldPosition.z);

    GrafonPointState* state = point->state(timeIndex);
    GrafonMarker* stateMarker = state ? state->marker() : nullptr;
    // The state's marker with the series marker as fallback, else the
    // series marker alone.
    GrafonMarker* marker = stateMarker ? stateMarker : seriesMarker;
    GrafonMarker* fallback = stateMarker ? seriesMarker : nullptr;

    // Without any marker, shape and resolution stay 0 and the test below turns the point away.
    // Past that test marker is therefore not null, which shape 3 relies on.
    GrafonMarkerShape shape = 0;
    uint64_t resolution = 0;
    NWBrush* brush = nullptr;
    NWBrush* borderBrush = nullptr;
    double borderThickness = 0;
    if (marker) {
        shape = marker->getShape(fallback);
        resolution = marker->getResolution(fallback);
        brush = marker->getBrush(fallback);
        borderBrush = marker->getBorderBrush(fallback);
        borderThickness = marker->getBorderThickness(fallback);
    }
    if (!brush) {
        if (GrafonSolidSeries* series = NQueryClass<GrafonSolidSeries>(point->series()))
            brush = series->brush();
    }
    // The resolution is tested for every shape, so a marker with its own model also needs 3 or
    // more, although its model is set without that number.
    if (shape == 0 || !brush || resolution < 3) {
        setAddressIndex(point, -1);
        return false;
    }

    NGLRenderManager* manager = renderManager();
    NSmartPtr<GrafonHighlightDisplayer> displayer = NNew<GrafonHighlightDisplayer>();
    // The manager's defaults go in before the marker's own settings, which are made further down.
    displayer->setDefaultsFromRenderManager(manager);
    if (selectable)
        displayer->initSelection();

    switch (shape) {
    case 1:
        displayer->setModelKey(
            NGLModelKey::modelKey(kDiscModelKind, NNumber::numberWithInt(int32_t(resolution))).get());
        break;
    case 2:
        displayer->setModelKey(
            NGLModelKey::modelKey(kSphereModelKind, NNumber::numberWithInt(int32_t(resolution))).get());
        break;
    case 3: {
        NGLModel* model = marker->getModel(fallback);
        NAssert(model != nullptr, "GrafonConnectedPointDrawer: no model set for marker");
        displayer->setModel(model);
        break;
    }
    default:
        break;
    }
    displayer->setBorderModel(nullptr);
    displayer->setPoint(point);
    displayer->setSettingsFromBrush(brush);

    // Just the disc takes a border; a border brush on another shape has no effect here.
    if (shape == 1 && borderBrush) {
        displayer->setBorderColorNonatomic(borderBrushColor(borderBrush));
        displayer->setBorderThickness(float(borderThickness));
        displayer->setEffectKey(kBorderedEffectKey);
    }
    displayer->setTransform(newTransform);
    displayer->setOldTransform(oldTransform);

    // Without a chart or a size axis the sizes are used as they stand and zoom is not ignored.
    GrafonSizeAxis* sizeAxis = chart() ? chart()->sizeAxis() : nullptr;
    displayer->setShouldIgnoreZoom(sizeAxis && sizeAxis->shouldIgnoreZoom());
    auto resolve = [sizeAxis](float value) { return sizeAxis ? sizeAxis->resolveSize(value) : value; };
    const float size = marker ? marker->getSize(fallback) : 0.0f;
    const float selectionSize = marker ? marker->getSelectionSize(fallback) : 0.0f;
    const float s = resolve(size);
    const float q = resolve(selectionSize);
    // The old scale is zero whatever size the point's marker had in the last update; w stays 1.
    displayer->setOldScale(NVector{0, 0, 0, 1});
    displayer->setScale(NVector{s, s, s, 1});
    // A selection size of about zero means none was given, and the normal size stands in. Without
    // a size axis, size 10 with selection size 0 selects at 10, with selection size 14 at 14.
    displayer->setSelectionScale(q < 0.0001f ? NVector{s, s, s, 1} : NVector{q, q, q, 1});

    // The count is read before the displayer is added, so it is the index the displayer is about
    // to get: with three in the array the new one is 3. Swapping the two lines would make every
    // address one too high.
    setAddressIndex(point, int64_t(displayers->count()));
    displayers->addObject(displayer);
    return true;
}

void GrafonConnectedPointDrawer::addPointHighlighter(GrafonPointHighlighter* highlighter)
{
    if (!highlighter || highlighter->address().modelIndex < 0)
        return;
    NGLRenderManager* manager = renderManager();
    highlighter->setRenderManager(manager);
    if (manager)
        manager->addToTransaction(this, highlighter, GrafonConnectedPointDrawerHighlighterPropKey);
}

GrafonHighlightDisplayer* GrafonConnectedPointDrawer::displayerAtIndexNonatomic(int64_t index) const
{
    NArray* children = subObjectsNonatomic();
    if (index < 0 || !children)
        return nullptr;
    int64_t seen = 0;
    // With sub-objects tooltip, marker A, tooltip, marker B, index 1 finds B. A marker displayer
    // of another class still takes up an index, and asking for it gives null, not the next match.
    for (uint64_t i = 0; i < children->count(); ++i) {
        GrafonMarkerDisplayer* displayer = NQueryClass<GrafonMarkerDisplayer>(children->objectAtIndex(i));
        if (!displayer)
            continue;
        if (seen == index)
            return NQueryClass<GrafonHighlightDisplayer>(displayer);
        ++seen;
    }
    return nullptr;
}

NWBrush* GrafonConnectedPointDrawer::obtainPointColors(GrafonPointState* state, NWBrush* seriesBrush,
                                                       NWBrushScale* scale, double value,
                                                       NSmartPtr<NWBrush>& scaleBrush, GrafonVector& colorA,
                                                       GrafonVector& colorB) const
{
    NWBrush* brush = state && state->brush() ? state->brush() : seriesBrush;
    if (!brush && scale) {
        if (scale->isGradient()) {
            // Starts as opaque black, the colour that remains if the scale writes nothing.
            float rgba[4] = {0, 0, 0, 1};
            scale->colorForValue(value, rgba);
            // One colour serves both ends, and colorA's cached flag is carried over to both.
            colorA = colorB = GrafonVector(rgba[0], rgba[1], rgba[2], rgba[3], colorA.cached != 0);
            return nullptr;
        }
        // The caller's smart pointer holds the brush, so the plain pointer returned is good for as
        // long as the caller keeps scaleBrush.
        scaleBrush = scale->brushForValue(value);
        brush = scaleBrush;
    }
    if (brush)
        obtainColorsFromBrush(brush, colorA, colorB);
    return brush;
}

void GrafonConnectedPointDrawer::obtainZeroValue(GrafonVector& vector, bool sy) const
{
    // Chart, system and axis are used untested, so the drawer must have a chart with a Cartesian
    // system. x and z of the vector stay as they were.
    const float zero = float(chart()->cartesianSystem()->valueAxisForKind(sy ? 3 : 2)->resolveZero());
    vector.y = zero;
    vector.w = zero;
}

bool GrafonConnectedPointDrawer::keepsEveryChangeOfProp(int key) const
{
    // Highlighters of different points share this one key, so keeping just the latest value would
    // lose those of the other points.
    return key == GrafonConnectedPointDrawerHighlighterPropKey || GrafonSolidDrawer::keepsEveryChangeOfProp(key);
}

bool GrafonConnectedPointDrawer::setValueForProp(NObject* value, int key)
{
    if (key != GrafonConnectedPointDrawerHighlighterPropKey)
        return GrafonSolidDrawer::setValueForProp(value, key);
    if (GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(value)) {
        if (GrafonHighlightDisplayer* displayer = displayerAtIndexNonatomic(highlighter->addressNonatomic().modelIndex))
            displayer->setHighlighterNonatomic(highlighter);
    }
    // The key counts as handled even when no displayer was found, as after an index that no longer
    // fits.
    return true;
}
