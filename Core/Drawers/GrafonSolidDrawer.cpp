/*
 * Draws a chart's filled models and their borders, and finds the chart point behind a picking
 * colour. The update-side setters post values to the render manager's transaction; setValueForProp
 * receives them on the render side, links them and measures boxes for modelsCoveredArea. render
 * draws the fills first and the borders after them, with the transition as the effects' time.
 * Attributes match models by index, as thicknesses and dashes match border models, so those lists
 * must keep the same order. registerPickingPoints fills the sorted list m_lookup, which taps,
 * hovers and accessibility areas search, and updateData empties it before new points come in.
 */
#include "GrafonSolidDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Grafon.h"
#include "GrafonLineDash.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonTooltip.h"
#include "NGLEffect.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSolidDrawer);

namespace {

// A value that is not an NArray becomes null, so posting one clears the list it is assigned to.
NSmartPtr<NArray> arrayOrNull(NObject* value) { return NSmartPtr<NArray>(NQueryClass<NArray>(value)); }

void linkModels(NArray* models, NGLStateManager* stateManager)
{
    for (uint64_t i = 0, n = models ? models->count() : 0; i < n; ++i)
        if (NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(i)))
            model->link(stateManager);
}

// Takes the pointer by reference and nulls it, so the render loops can call it before the first
// effect, at each switch and once at the end without closing an effect twice.
void finish(NGLEffect*& effect)
{
    if (effect) {
        effect->deactivate();
        effect->end();
        effect = nullptr;
    }
}

} // namespace

GrafonSolidDrawer::GrafonSolidDrawer() = default;

GrafonSolidDrawer::~GrafonSolidDrawer()
{
    // The picking ids go back with the shaded object's part.
    if (NGLRenderManager* manager = renderManager()) {
        // Linked objects go to the manager's transaction for destruction instead of just being
        // released with the members. The border thicknesses are plain numbers that are never
        // linked, so they are not in the list.
        for (NObject* object :
             {static_cast<NObject*>(m_models.get()), static_cast<NObject*>(m_attributes.get()),
              static_cast<NObject*>(m_borderModels.get()), static_cast<NObject*>(m_borderEffect.get()),
              static_cast<NObject*>(m_dashedBorderEffect.get()), static_cast<NObject*>(m_borderDashes.get()),
              static_cast<NObject*>(m_pointHighlighters.get())})
            if (object)
                manager->addToTransactionForDestruction(object);
    }
}

// ------------------------------------------------------------ update side

void GrafonSolidDrawer::setModels(NArray* models)
{
    // Posted rather than assigned: m_models belongs to the render side and changes when the
    // transaction reaches setValueForProp. Without a manager the call does nothing.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, models, GrafonSolidDrawerModelsPropKey);
}

void GrafonSolidDrawer::setAttributes(NArray* attributes)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, attributes, GrafonSolidDrawerAttributesPropKey);
}

void GrafonSolidDrawer::setModelRudimentIndex(int64_t index)
{
    // The index is boxed because a transaction carries objects; setValueForProp unboxes it and
    // reads anything that is not a number as -1, which means no rudiment.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithInt64(index), GrafonSolidDrawerModelRudimentPropKey);
}

void GrafonSolidDrawer::setBorderRudimentIndex(int64_t index)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithInt64(index), GrafonSolidDrawerBorderRudimentPropKey);
}

void GrafonSolidDrawer::updateData()
{
    // The ids of the last update name points this update replaces: they go
    // back even when point selection has been turned off since.
    dropSelectionColors();
    // The base update runs after the drop; in the other order, ids registered during it would be
    // given back at once.
    GrafonDrawer::updateData();
}

void GrafonSolidDrawer::dropSelectionColors()
{
    if (pickingIds().count() != 0) {
        if (NGLRenderManager* manager = renderManager())
            manager->removeFromLookupColorTable(pickingIds());
        pickingIds().resize(0);
    }
    // Swapping with an empty vector also frees the storage, which clear would keep. The entries
    // are bare pointers, so they must go before the points they name do.
    std::vector<std::pair<uint32_t, GrafonPoint*>>().swap(m_lookup);
}

// Gets one id per point from the manager and, if `colors` is given, writes four floats per point
// there for the picking pass. `points` must hold `count` entries, and the points must live until
// dropSelectionColors, since m_lookup does not own them. Without a manager nothing is written to
// `colors`.
void GrafonSolidDrawer::registerPickingPoints(GrafonPoint* const* points, unsigned int count, float* colors)
{
    NGLRenderManager* manager = renderManager();
    if (!manager || count == 0)
        return;
    NTRawArray<unsigned int> ids;
    manager->addObjectToLookupColorTable(this, count, ids);
    // The list keeps exactly its count: it grows once, not once an id.
    NTRawArray<uint32_t>& kept = pickingIds();
    const uint64_t first = kept.count();
    kept.resize(first + count);
    const size_t known = m_lookup.size();
    m_lookup.reserve(known + count);
    for (unsigned int i = 0; i < count; ++i) {
        uint32_t id = ids[i];
        kept[first + i] = id;
        // An id of 0 stays in the kept list, so that positions match the request, but never enters
        // the lookup: a key of 0 finds no point.
        if (id != 0)
            m_lookup.emplace_back(id, points[i]);
        if (colors)
            NGLRenderManager::decodeLookupColor(id, colors + 4 * i);
    }
    // Ids usually come rising: the list is sorted again only when they did
    // not, and an id given again names the point it was given last.
    auto notRising = [](const std::pair<uint32_t, GrafonPoint*>& a, const std::pair<uint32_t, GrafonPoint*>& b) {
        // Equal neighbours count as not rising too, so that a repeated id reaches the merge below.
        return a.first >= b.first;
    };
    // The search starts at the last entry known before, to include the seam between old and new.
    // With 4, 7 known and 6, 9 added, the new ids rise by themselves and only the pair 7, 6 shows
    // that sorting is needed.
    if (std::adjacent_find(m_lookup.begin() + ptrdiff_t(known > 0 ? known - 1 : 0), m_lookup.end(), notRising)
        == m_lookup.end())
        return;
    // The sort must be stable: entries of one id stay in the order they were registered, and the
    // merge below relies on that to keep the latest.
    std::stable_sort(m_lookup.begin(), m_lookup.end(),
                     [](const std::pair<uint32_t, GrafonPoint*>& a, const std::pair<uint32_t, GrafonPoint*>& b) {
                         return a.first < b.first;
                     });
    // Merges in place: (3, P), (3, Q), (5, R) becomes (3, Q), (5, R) with `distinct` at 2. The
    // write position never passes the entry being read, so nothing unread is overwritten.
    size_t distinct = 0;
    for (const std::pair<uint32_t, GrafonPoint*>& entry : m_lookup) {
        if (distinct > 0 && m_lookup[distinct - 1].first == entry.first)
            m_lookup[distinct - 1] = entry;
        else
            m_lookup[distinct++] = entry;
    }
    m_lookup.resize(distinct);
}

void GrafonSolidDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                             const NVector& newPosition)
{
    // The base call comes first, so the pivots set below stand over whatever it left in them.
    GrafonDrawer::attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
    if (GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr) {
        origin->setOldPivot(oldPosition);
        origin->setNewPivot(newPosition);
    }
}

GrafonPoint* GrafonSolidDrawer::findPointForLookupColorKey(uint32_t key) const
{
    // Binary search, which depends on registerPickingPoints leaving m_lookup rising with each id
    // once. lower_bound gives the first entry not below the key, so the key itself must still be
    // compared.
    auto found = std::lower_bound(
        m_lookup.begin(), m_lookup.end(), key,
        [](const std::pair<uint32_t, GrafonPoint*>& entry, uint32_t wanted) { return entry.first < wanted; });
    return found == m_lookup.end() || found->first != key ? nullptr : found->second;
}

// Reads the picking image pixel by pixel and grows a frame around the pixels that show each
// point's colour. Points with no visible pixel keep the frame they had and are not reported.
void GrafonSolidDrawer::buildAccessibilityAreas(NGLColorPickingCache* cache)
{
    GrafonDrawer::buildAccessibilityAreas(cache);
    if (!cache || m_lookup.empty())
        return;
    const NIntSize size = cache->size();
    // Frames are in units of the content scale, not in pixels: at scale 2 the pixel in column 10
    // lies at 5.0 and is 0.5 wide. A scale that is not above 0 counts as 1, which keeps the
    // divisions below finite.
    const double scale = m_contentScale > 0 ? m_contentScale : 1.0;
    const uint8_t* bytes = cache->bytes();
    std::vector<GrafonPoint*> found;
    std::unordered_set<GrafonPoint*> seen;
    // Picking images hold long runs of one colour: a run is looked up once.
    bool haveRun = false;
    uint32_t runKey = 0;
    GrafonPoint* runPoint = nullptr;
    for (int64_t row = 0; row < size.height; ++row) {
        for (int64_t column = 0; column < size.width; ++column) {
            // Rows follow each other without padding, four bytes a pixel: with width 100, row 2,
            // column 3 starts at byte 4 * 203 = 812.
            const uint32_t key = NGLColorKey(bytes + 4 * (row * size.width + column));
            if (!haveRun || key != runKey) {
                haveRun = true;
                runKey = key;
                runPoint = findPointForLookupColorKey(key);
            }
            // A run whose colour names no point is remembered as null as well, so background is
            // not searched again at every pixel.
            if (!runPoint)
                continue;
            const NPoint at{double(column) / scale, double(row) / scale};
            // The first pixel of a point replaces the frame of an earlier build; later ones only
            // widen it. Widening without this reset would keep the area the point covered before.
            if (seen.insert(runPoint).second) {
                runPoint->setAccessibilityFrame(NRect{at, NSize{1.0 / scale, 1.0 / scale}});
                found.push_back(runPoint);
            } else {
                runPoint->enclosePointByFrame(at);
            }
        }
    }
    Grafon* chart = this->chart();
    if (!chart)
        return;
    // The callbacks wait until the scan is over, because a frame is complete only after the last
    // row. They run in the order in which the points were first met.
    for (GrafonPoint* point : found)
        chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
}

void GrafonSolidDrawer::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    Grafon* chart = this->chart();
    // An event outside the chart's viewport is dropped before its colour key is used.
    if (!event || !chart || !chart->viewport() || !chart->viewport()->hitWithHiLevelEvent(event))
        return;
    const char* name = event->className();
    if (std::strcmp(name, "NGLTapEvent") == 0) {
        // A tap that hits no point is not reported.
        if (GrafonPoint* point = findPointForLookupColorKey(event->colorKey()))
            chart->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>(point));
    } else if (std::strcmp(name, "GrafonMouseOverEvent") == 0) {
        // Unlike a tap, a hover over no point is passed on, as null, so that the chart also hears
        // of the pointer leaving a point.
        chart->setHoveredPoint(findPointForLookupColorKey(event->colorKey()));
    }
}

// ------------------------------------------------------------ helpers

void GrafonSolidDrawer::obtainColorsFromState(GrafonSolidSeries* series, GrafonPointState* state, double value,
                                              GrafonVector& colorA, GrafonVector& colorB) const
{
    // The state's own brush wins over the series' brush, and the scale is asked only when neither
    // exists.
    NSmartPtr<NWBrush> brush(state && state->brush() ? state->brush() : (series ? series->brush() : nullptr));
    NWBrushScale* scale = series ? series->scale() : nullptr;
    if (!brush && scale) {
        // A gradient scale gives a colour for the value directly, so both ends get the same one
        // and no brush is needed. rgba starts as opaque black.
        if (scale->isGradient()) {
            float rgba[4] = {0, 0, 0, 1};
            scale->colorForValue(value, rgba);
            colorA.x = colorB.x = rgba[0];
            colorA.y = colorB.y = rgba[1];
            colorA.z = colorB.z = rgba[2];
            colorA.w = colorB.w = rgba[3];
            return;
        }
        brush = scale->brushForValue(value);
    }
    if (brush) {
        obtainColorsFromBrush(brush, colorA, colorB);
        return;
    }
    // With neither brush nor scale the point is drawn opaque black.
    colorA.x = colorB.x = 0.0f;
    colorA.y = colorB.y = 0.0f;
    colorA.z = colorB.z = 0.0f;
    colorA.w = colorB.w = 1.0f;
}

void GrafonSolidDrawer::shiftNullValue(uint64_t index, bool enabled, float& value)
{
    // The shift grows with the index, so equal values come apart: index 4 adds 0.002, index 5 adds
    // 0.0025.
    if (enabled)
        value += float(index) * 0.0005f;
}

// Compares with the entry the previous update left for the same series and point index. A missing
// series, a missing entry or one that holds no point counts as changed, since there is no old
// thickness to go by.
bool GrafonSolidDrawer::borderThicknessIsChanged(uint64_t seriesIndex, uint64_t pointIndex, float thickness) const
{
    NMutableArray* cache = previousCache();
    NMutableArray* entries = cache && seriesIndex < cache->count()
        ? NQueryClass<NMutableArray>(cache->objectAtIndexNR(seriesIndex))
        : nullptr;
    GrafonStructValue* entry = entries && pointIndex < entries->count()
        ? NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(pointIndex))
        : nullptr;
    if (!entry || !entry->holdsPoint())
        return true;
    // A NaN on either side equals nothing and so counts as changed.
    return !(entry->borderThickness == thickness);
}

// Overwrites colour B with the blend and leaves A as it was. For a range of 10 to 20, value 15
// gives t = 0.5, the middle of both colours. t is not clamped, so the value should lie within the
// range.
void GrafonSolidDrawer::makeUniformColorTransition(double value, double minimum, double maximum, GrafonVector& colorA,
                                                   GrafonVector& colorB)
{
    double range = maximum - minimum;
    // A flat series has no spread to place the value in: it takes colour A.
    float t = (range == 0.0 || !std::isfinite(range)) ? 0.0f : float((value - minimum) / range);
    colorB.x = colorA.x + (colorB.x - colorA.x) * t;
    colorB.y = colorA.y + (colorB.y - colorA.y) * t;
    colorB.z = colorA.z + (colorB.z - colorA.z) * t;
    colorB.w = colorA.w + (colorB.w - colorA.w) * t;
}

// Cuts a model's index range at the highlighted points, one piece per call, with `nextStart` and
// `cursor` carrying the state between calls. False gives a range to use; true means the call only
// moved on or the range is not for this pass. Take 30 indices and one highlight of 6 from index
// 12: the ordinary pass yields 0 to 12, then 18 to 30, and the highlight pass yields 12 to 18.
// Range ends are exclusive.
bool GrafonSolidDrawer::processHighligthers(uint64_t& rangeStart, uint64_t& rangeEnd, uint64_t& nextStart,
                                            int64_t& cursor, int64_t modelIndex, uint64_t indexCount, bool border,
                                            bool highlightPass)
{
    NMutableArray* list = m_pointHighlighters;
    if (!list || cursor < 0 || uint64_t(cursor) >= list->count()) {
        rangeStart = nextStart;
        rangeEnd = nextStart = indexCount;
        return false;
    }
    GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(list->objectAtIndexNR(uint64_t(cursor)));
    // An element of another class is stepped over; the range stays as it was and true asks for
    // another call.
    if (!highlighter) {
        ++cursor;
        return true;
    }
    const GrafonModelAddress& address = highlighter->addressNonatomic();
    int64_t m = border ? address.borderModelIndex : address.modelIndex;
    // Border addresses count in threes: first 4 and count 2 mean indices 12 up to 18.
    int64_t first = border ? 3 * address.borderFirstIndex : address.firstIndex;
    int64_t length = border ? 3 * address.borderCount : address.count;
    // A model index of -1 means that this highlighter has no place among the models of this kind.
    if (m == -1) {
        ++cursor;
        return true;
    }
    // The range as far as it lies inside the model.
    uint64_t f = std::min<uint64_t>(uint64_t(std::max<int64_t>(first, 0)), indexCount);
    // Negative values are raised to 0 before the cast, which would turn them into huge unsigned
    // ones. With 30 indices, first 28 and length 10 end at 30.
    uint64_t e = std::min<uint64_t>(f + uint64_t(std::max<int64_t>(length, 0)), indexCount);
    if (highlightPass) {
        if (m == modelIndex) {
            rangeStart = f;
            rangeEnd = nextStart = e;
            ++cursor;
            return false;
        }
        rangeStart = nextStart;
        rangeEnd = nextStart = indexCount;
        return true;
    }
    // The highlighter at the cursor belongs to another model, so the rest of this one is drawn in
    // one piece. The cursor stays, and the same highlighter is tested again on the next call.
    if (m != modelIndex) {
        rangeStart = nextStart;
        rangeEnd = nextStart = indexCount;
        return false;
    }
    uint64_t s0 = rangeStart;
    rangeStart = nextStart;
    ++cursor;
    if (s0 < f) {
        rangeEnd = f;
        nextStart = e;
        // Two highlights that touch, 12 to 18 and 18 to 24, leave nothing between them: the second
        // call gets the empty range 18 to 18 and returns true, with nextStart already at 24.
        return rangeEnd <= rangeStart;
    }
    // The highlight opens the range, so there is no ordinary piece in front of it. The range
    // covers the highlight itself, and true keeps it out of this pass.
    rangeEnd = nextStart = e;
    return true;
}

// ------------------------------------------------------------ render side

bool GrafonSolidDrawer::setValueForProp(NObject* value, int key)
{
    // Runs on the render side for each posted value. A value of an unexpected class is read as
    // none: a null list or effect, or -1 for an index. Without a state manager values are stored
    // but not linked.
    NGLRenderManager* manager = renderManager();
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case GrafonSolidDrawerModelsPropKey:
        setModelsNonatomic(NQueryClass<NArray>(value));
        return true;
    case GrafonSolidDrawerAttributesPropKey:
        m_attributes = arrayOrNull(value);
        linkModels(m_attributes, stateManager);
        return true;
    case GrafonSolidDrawerModelRudimentPropKey:
        m_modelRudimentIndex = number ? number->int64Value() : -1;
        return true;
    case GrafonSolidDrawerBorderModelsPropKey:
        m_borderModels = arrayOrNull(value);
        // measureParts reads the vertex floats from memory and skips a model that has none, so it
        // runs before the models are linked, as in setModelsNonatomic.
        measureParts(m_borderModels, true, m_measuredBorders);
        linkModels(m_borderModels, stateManager);
        return true;
    case GrafonSolidDrawerBorderEffectPropKey:
        m_borderEffect = NQueryClass<NGLEffect>(value);
        if (m_borderEffect && stateManager)
            m_borderEffect->link(stateManager);
        return true;
    case GrafonSolidDrawerBorderThicknessesPropKey:
        m_borderThicknesses = arrayOrNull(value);
        return true;
    case GrafonSolidDrawerBorderDashesPropKey:
        m_borderDashes = arrayOrNull(value);
        for (uint64_t i = 0, n = m_borderDashes ? m_borderDashes->count() : 0; i < n; ++i)
            if (GrafonLineDashTex* dash = NQueryClass<GrafonLineDashTex>(m_borderDashes->objectAtIndexNR(i)))
                if (stateManager)
                    dash->link(stateManager);
        return true;
    case GrafonSolidDrawerDashedBorderEffectPropKey:
        m_dashedBorderEffect = NQueryClass<NGLEffect>(value);
        if (m_dashedBorderEffect && stateManager)
            m_dashedBorderEffect->link(stateManager);
        return true;
    case GrafonSolidDrawerBorderPrimitivePropKey:
        m_borderPrimitiveType = number ? number->intValue() : NGLPolygonType(2);
        return true;
    case GrafonSolidDrawerBorderRudimentPropKey:
        m_borderRudimentIndex = number ? number->int64Value() : -1;
        return true;
    default:
        // Keys this class does not know belong to the base drawer.
        return GrafonDrawer::setValueForProp(value, key);
    }
}

void GrafonSolidDrawer::setModelsNonatomic(NArray* models)
{
    m_models = models;
    // Measured even without a manager, and for null too, so that no boxes of the previous models
    // remain.
    measureParts(models, false, m_measuredModels);
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    for (uint64_t i = 0, n = models ? models->count() : 0; i < n; ++i) {
        if (GrafonModel* model = NQueryClass<GrafonModel>(models->objectAtIndexNR(i))) {
            model->link(manager->stateManager());
            // renderModel leaves out a model without an effect, so linking the buffers alone would
            // not make it appear outside picking.
            model->linkPreferredEffect(manager);
        }
    }
}

float GrafonSolidDrawer::polygonOffset() const
{
    NGLRenderManager* manager = renderManager();
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    // The offset separates the depth of a border from the fill it lies on, which matters only
    // while the depth test is on. The solid border effect has to be present; a dashed one alone
    // gives 0.
    if (m_borderModels && m_borderModels->count() > 0 && m_borderEffect && stateManager && stateManager->depthTest())
        return 0.0005f;
    return 0.0f;
}

void GrafonSolidDrawer::render(NGLRenderInfo* info)
{
    renderModel(info);
    renderBorder(info, polygonOffset());
}

NTransform GrafonSolidDrawer::mvpTransform(NGLRenderInfo* info) const
{
    // Read from right to left: a vertex passes the world transform, the projection and then the
    // view transform, so a turn in the last one turns the projected picture.
    return info->viewTransform * projectionNonatomic() * worldTransformNonatomic();
}

void GrafonSolidDrawer::setModelUniforms(NGLEffect* effect, NGLRenderInfo* info, NGLTexture* texture)
{
    effect->setMVNTransform(worldTransformNonatomic());
    effect->setMVP(mvpTransform(info).m);
    effect->setTime(transitionNonatomic());
    // The effect's alpha carries the content scale times the sample scale here, not an opacity.
    effect->setAlpha(contentScaleNonatomic() * info->sampleScale);
    effect->setTexture(texture, 0);
}

// Gives the viewport in whole pixels: 100.3 wide at scale 2 is 200.6 and becomes 200. The turn is
// read from m[4], which is 1 or -1 in a quarter turn and 0 without rotation.
void GrafonSolidDrawer::pixelSize(NGLRenderInfo* info, float* size) const
{
    double scale = contentScaleNonatomic();
    size[0] = float(std::floor(double(info->viewport.size.width) * scale));
    size[1] = float(std::floor(double(info->viewport.size.height) * scale));
    // A quarter turn of the context swaps the sides.
    if (int(info->viewTransform.m[4]) != 0)
        std::swap(size[0], size[1]);
}

bool GrafonSolidDrawer::stopsAt(uint64_t index, int64_t rudimentIndex) const
{
    // Models from the rudiment index on are needed only while the transition runs. With index 3
    // and five models all five are drawn until the transition is exactly 1, then just 0 to 2,
    // since the render loops break here. A negative index turns this off.
    return rudimentIndex >= 0 && index == uint64_t(rudimentIndex) && transitionNonatomic() == 1.0f;
}

// False means that the area is not known, not that it is empty.
bool GrafonSolidDrawer::coveredAreaNonatomic(NGLRenderInfo*, std::vector<NRect>&) const { return false; }

// The place of a vertex's old position, in floats from its start; -1 says there is none.
// measureParts then measures nothing, and coverModel falls back to a model's whole box.
int64_t GrafonSolidDrawer::oldPlaceOffset(bool) const { return -1; }

// Makes two sets of boxes for each run of vertices: `parts` holds old and new places for use
// during the transition, `settledParts` the new places only. Models it skips are simply absent
// from `measured`.
void GrafonSolidDrawer::measureParts(NArray* models, bool border, std::vector<MeasuredModel>& measured) const
{
    // Runs of one point of a strip (the strip writer writes each vertex
    // twice) or one segment of a fill, so that a peak's box stays within
    // the segments beside it rather than standing over the flat stretch
    // around it; a larger model takes longer runs (an even number of
    // vertices), so that no model gives more than kMostRuns boxes to
    // project every frame. Only models small enough to measure on every
    // update are measured.
    constexpr uint64_t kShortestRun = 2;
    constexpr uint64_t kMostRuns = 256;
    constexpr uint64_t kMostVertices = 4096;
    // The rounding of the shader's blend of old and new places, relative to
    // the larger of the two (see below).
    constexpr float kBlendRounding = 1.0f / float(1 << 21);
    // Cleared before the early return, so that boxes of earlier models cannot be found by partsOf.
    measured.clear();
    const int64_t oldAt = oldPlaceOffset(border);
    if (oldAt < 0)
        return;
    auto boxOf = [](const float* low, const float* high) {
        NGLBoundingBox box;
        box.make(low[0], low[1], low[2], double(high[0]) - double(low[0]), double(high[1]) - double(low[1]),
                 double(high[2]) - double(low[2]));
        return box;
    };
    for (uint64_t i = 0, n = models ? models->count() : 0; i < n; ++i) {
        NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(i));
        if (!model || !model->vertices() || model->boundingBox().undefined())
            continue;
        const uint64_t stride = model->settings().vertexComponents;
        const uint64_t count = stride > 0 ? model->vertexFloatCount() / stride : 0;
        // The old place takes three floats: at offset 4 the stride must be at least 7, or the loop
        // would read into the next vertex and, at the last one, past the array.
        if (count == 0 || count > kMostVertices || stride < uint64_t(oldAt) + 3)
            continue;
        MeasuredModel entry{model, {}, {}};
        const float* floats = model->vertices();
        // 100 vertices keep the shortest run of 2 and give 50 boxes. 600 vertices need runs of 3
        // to stay within 256 boxes, rounded up to the even 4, which gives 150.
        const uint64_t run = std::max(kShortestRun, ((count + kMostRuns - 1) / kMostRuns + 1) / 2 * 2);
        for (uint64_t first = 0; first < count; first += run) {
            // Each run takes the next one's first three vertices too, so
            // that a triangle of a strip, or a quad of a fill, that starts in
            // it lies in its box.
            const uint64_t last = std::min(count, first + run + 3);
            // All bounds start at the run's first vertex in its new place; starting from 0 would
            // stretch each box to the origin. Old places join only low and high, in the loop
            // below.
            float low[3] = {floats[first * stride], floats[first * stride + 1], floats[first * stride + 2]};
            float high[3] = {low[0], low[1], low[2]};
            float newLow[3] = {low[0], low[1], low[2]};
            float newHigh[3] = {low[0], low[1], low[2]};
            float largest[3] = {0, 0, 0};
            for (uint64_t v = first; v < last; ++v) {
                const float* vertex = floats + v * stride;
                for (int k = 0; k < 3; ++k) {
                    newLow[k] = std::min(newLow[k], vertex[k]);
                    newHigh[k] = std::max(newHigh[k], vertex[k]);
                    low[k] = std::min({low[k], vertex[k], vertex[oldAt + k]});
                    high[k] = std::max({high[k], vertex[k], vertex[oldAt + k]});
                    largest[k] = std::max({largest[k], std::fabs(vertex[k]), std::fabs(vertex[oldAt + k])});
                }
            }
            // The shader blends old and new places at the end of the
            // transition too, and a blend taken as old + t * (new - old)
            // rounds at the scale of the larger of the two: a vertex
            // coming from far away can stand a few of its units' last
            // bits off its new place.
            for (int k = 0; k < 3; ++k) {
                // Each axis has a slack of its own: a largest coordinate of 1000 widens the box by
                // about 0.0005 on both sides.
                const float slack = largest[k] * kBlendRounding;
                newLow[k] -= slack;
                newHigh[k] += slack;
            }
            entry.parts.push_back(boxOf(low, high));
            entry.settledParts.push_back(boxOf(newLow, newHigh));
        }
        measured.push_back(std::move(entry));
    }
}

const std::vector<NGLBoundingBox>* GrafonSolidDrawer::partsOf(const NGLModel* model, bool border) const
{
    // A finished transition draws every vertex at its new place.
    const bool settled = transitionNonatomic() == 1.0f;
    // Entries are matched by the model's identity, not by index, because skipped models leave no
    // entry. Null sends the caller to the model's whole box.
    for (const MeasuredModel& entry : border ? m_measuredBorders : m_measuredModels)
        if (entry.model.get() == model)
            return settled ? &entry.settledParts : &entry.parts;
    return nullptr;
}

// Projects the eight corners and gives left, bottom, right and top in normalised device
// coordinates, where the viewport spans -1 to 1. With w positive at all corners, the projected box
// lies within the bounds of its projected corners. On false, `bounds` is left unwritten.
bool GrafonSolidDrawer::deviceBounds(const NGLBoundingBox& box, const NTransform& mvp, double bounds[4])
{
    NVector corners[8];
    box.calculateCornerCoordinates(corners);
    double left = 0, right = 0, bottom = 0, top = 0;
    for (int c = 0; c < 8; ++c) {
        const double x = corners[c].x, y = corners[c].y, z = corners[c].z;
        const double clipX = mvp.m[0] * x + mvp.m[4] * y + mvp.m[8] * z + mvp.m[12];
        const double clipY = mvp.m[1] * x + mvp.m[5] * y + mvp.m[9] * z + mvp.m[13];
        const double clipW = mvp.m[3] * x + mvp.m[7] * y + mvp.m[11] * z + mvp.m[15];
        // A corner at or behind the eye would change sign or blow up in the division, and the
        // bounds would no longer hold the box. Written as a negation, the test refuses NaN too.
        if (!(clipW > 0))
            return false;
        const double ndcX = clipX / clipW, ndcY = clipY / clipW;
        if (!std::isfinite(ndcX) || !std::isfinite(ndcY))
            return false;
        // The first corner replaces the initial zeros; otherwise a box from 0.5 to 0.7 would be
        // reported as reaching to 0.
        left = c == 0 ? ndcX : std::min(left, ndcX);
        right = c == 0 ? ndcX : std::max(right, ndcX);
        bottom = c == 0 ? ndcY : std::min(bottom, ndcY);
        top = c == 0 ? ndcY : std::max(top, ndcY);
    }
    bounds[0] = left;
    bounds[1] = bottom;
    bounds[2] = right;
    bounds[3] = top;
    return true;
}

// Appends rectangles in normalised device coordinates that cover the fills and borders. On false
// the area is unknown, and `areas` may already hold some rectangles, so the caller must not rely
// on them.
bool GrafonSolidDrawer::modelsCoveredArea(NGLRenderInfo* info, std::vector<NRect>& areas) const
{
    // A displayed child can draw outside this drawer's own models, so no area is given then.
    NArray* children = subObjectsNonatomic();
    for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i) {
        NGLSceneObject* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i));
        if (child && child->displayed())
            return false;
    }
    float size[2];
    pixelSize(info, size);
    // A side of 0 would make the margins below infinite.
    if (!(size[0] > 0) || !(size[1] > 0))
        return false;
    const NTransform mvp = mvpTransform(info);
    // The box's bounds, `reach` pixels wider on every side.
    auto cover = [&](const NGLBoundingBox& box, double reach) {
        // Device coordinates span 2 units across the viewport, hence the factor: 1 pixel of 200 is
        // 0.01.
        const double marginX = 2 * reach / double(size[0]);
        const double marginY = 2 * reach / double(size[1]);
        double bounds[4];
        if (!deviceBounds(box, mvp, bounds))
            return false;
        areas.push_back(NRect{{bounds[0] - marginX, bounds[1] - marginY},
                              {bounds[2] - bounds[0] + 2 * marginX, bounds[3] - bounds[1] + 2 * marginY}});
        return true;
    };
    auto coverModel = [&](NGLModel* model, bool border, double reach) {
        // An undefined box means that the extent is not known; passing over the model would leave
        // it out of the area.
        if (model->boundingBox().undefined())
            return false;
        if (const std::vector<NGLBoundingBox>* parts = partsOf(model, border)) {
            for (const NGLBoundingBox& part : *parts)
                if (!cover(part, reach))
                    return false;
            return true;
        }
        return cover(model->boundingBox(), reach);
    };
    // Models beyond the rudiment index are counted too, which can make the area larger than what
    // is drawn but not smaller. Fills get a margin of one pixel.
    for (uint64_t i = 0, n = m_models ? m_models->count() : 0; i < n; ++i) {
        NGLModel* model = NQueryClass<NGLModel>(m_models->objectAtIndexNR(i));
        if (model && !coverModel(model, false, 1))
            return false;
    }
    const double c = double(contentScaleNonatomic()) * 0.5;
    for (uint64_t i = 0, n = m_borderModels ? m_borderModels->count() : 0; i < n; ++i) {
        NGLModel* model = NQueryClass<NGLModel>(m_borderModels->objectAtIndexNR(i));
        // Half the border's width in pixels: thickness 4 at content scale 2 gives 4, and the reach
        // below becomes 2 * 4 + 2 = 10.
        const double width = double(borderThickness(i)) * c;
        // A joint moves a vertex up to twice the half width from its place.
        if (model && !coverModel(model, true, 2 * std::fabs(width) + 2))
            return false;
    }
    return true;
}

// A missing or non-numeric entry counts as 0, which makes renderBorder skip that border.
float GrafonSolidDrawer::borderThickness(uint64_t index) const
{
    NNumber* number = m_borderThicknesses && index < m_borderThicknesses->count()
        ? NQueryClass<NNumber>(m_borderThicknesses->objectAtIndexNR(index))
        : nullptr;
    return number ? number->floatValue() : 0.0f;
}

// Connects the extra vertex data stored at the model's index, if there is any, to the effect. It
// needs an effect that has been begun, so renderModel calls it after the switch.
void GrafonSolidDrawer::bindAttributes(uint64_t index, NGLEffect* effect) const
{
    NGLModel* attributes = m_attributes && index < m_attributes->count()
        ? NQueryClass<NGLModel>(m_attributes->objectAtIndexNR(index))
        : nullptr;
    if (attributes && attributes->vertexBuffer()) {
        attributes->vertexBuffer()->bind();
        attributes->vertexBuffer()->connectToEffect(effect, 0);
    }
}

void GrafonSolidDrawer::renderModel(NGLRenderInfo* info)
{
    NGLRenderManager* manager = renderManager();
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    bool depthOff = false;
    // With depth writes off these fills do not hide what is drawn later behind them. Picking keeps
    // the writes on, since there the nearest object has to win the pixel.
    if (!info->picking && groupFlag() == 1 && stateManager) {
        stateManager->setDepthMask(false);
        depthOff = true;
    }
    NGLEffect* current = nullptr;
    for (uint64_t i = 0, n = m_models ? m_models->count() : 0; i < n; ++i) {
        if (stopsAt(i, m_modelRudimentIndex))
            break;
        GrafonModel* model = NQueryClass<GrafonModel>(m_models->objectAtIndexNR(i));
        if (!model || !model->vertexBuffer())
            continue;
        // Picking draws all models with the one selection effect, so colours in the picture are
        // ids; a model without an effect of its own can still be picked.
        NGLEffect* wanted = info->picking ? selectionEffectNonatomic() : model->preferredEffect();
        if (!wanted)
            continue;
        // Effects with the same key count as the same even if they are different objects, which
        // spares a switch. Uniforms are set only at a switch.
        if (!current || (current != wanted && current->effectKey() != wanted->effectKey())) {
            finish(current);
            current = wanted;
            current->activate();
            current->begin();
            setModelUniforms(current, info, info->picking ? nullptr : model->texture());
        }
        bindAttributes(i, current);
        model->vertexBuffer()->bind();
        model->vertexBuffer()->connectToEffect(current, 0);
        model->vertexBuffer()->draw(NGLPolygonType(4), model->indexCount(), 0);
    }
    // Closes the effect still open after the loop, also when the rudiment index ended it early.
    finish(current);
    if (depthOff)
        stateManager->setDepthMask(true);
}

// Lets a derived drawer leave out borders outside the viewport; by default each one is drawn. The
// last argument is half the border's width in pixels, as renderBorder passes it.
bool GrafonSolidDrawer::borderModelInView(NGLModel*, const NTransform&, const float*, float) const { return true; }

void GrafonSolidDrawer::renderBorder(NGLRenderInfo* info, float polygonOffset)
{
    if (!m_borderModels || m_borderModels->count() == 0 || (!m_borderEffect && !m_dashedBorderEffect))
        return;
    float size[2];
    pixelSize(info, size);
    float pixel[4] = {size[0], size[1], 0, 0};
    float offset[4] = {0, 0, 0, polygonOffset};
    NTransform mvp = mvpTransform(info);
    float c = contentScaleNonatomic() * 0.5f;
    NGLEffect* current = nullptr;
    // Tells "nothing chosen yet" from "the chosen effect is null". With only one of the two border
    // effects set, borders that want the other are skipped by the test below.
    bool currentSet = false;
    for (uint64_t i = 0, n = m_borderModels->count(); i < n; ++i) {
        if (stopsAt(i, m_borderRudimentIndex))
            break;
        float t = borderThickness(i);
        // Also skips borders whose thickness is missing or negative.
        if (t < 0.00001f)
            continue;
        // An entry of another class, such as the null object of lineDashTex, means a solid border,
        // so the dash list can keep its indices in step with the borders.
        GrafonLineDashTex* dash = m_borderDashes && i < m_borderDashes->count()
            ? NQueryClass<GrafonLineDashTex>(m_borderDashes->objectAtIndexNR(i))
            : nullptr;
        NGLEffect* wanted = dash ? m_dashedBorderEffect.get() : m_borderEffect.get();
        if (!currentSet || wanted != current) {
            finish(current);
            current = wanted;
            currentSet = true;
            if (current) {
                current->activate();
                current->begin();
                current->setMVP(mvp.m);
                current->setPixelSize(pixel);
                current->setPolygonOffset(offset);
                current->setTime(transitionNonatomic());
            }
        }
        if (!current)
            continue;
        // Set for each border and not at the effect switch, because neighbouring dashed borders
        // share an effect but may differ in pattern and texture.
        if (dash) {
            double side = std::min(info->viewport.size.width, info->viewport.size.height);
            // Phase and pattern length are given relative to the viewport's shorter side, or half
            // of it in 3D. With a side of 400, phase 10 and length 20 become 0.025 and 0.05 in 2D,
            // 0.05 and 0.1 in 3D.
            double s = side * (chart() && chart()->drawIn3D() ? 0.5 : 1.0);
            float shift[4] = {float(dash->phase() / s), float(dash->patternLength() / s), 0, 0};
            current->setShift(shift);
            current->setTexture(dash->texture(), 0);
        }
        NGLModel* model = NQueryClass<NGLModel>(m_borderModels->objectAtIndexNR(i));
        if (!model || !model->vertexBuffer() || !borderModelInView(model, mvp, size, t * c))
            continue;
        model->vertexBuffer()->bind();
        model->vertexBuffer()->connectToEffect(current, 0);
        // Half the thickness in pixels: 3 at content scale 2 gives 3 * 1 = 3.
        float width[4] = {t * c, 1, t * c, 1};
        current->setWidth(width);
        model->vertexBuffer()->draw(NGLPolygonType(m_borderPrimitiveType), model->indexCount(), 0);
        // This primitive type is drawn a second time with the width negated, 3 and then -3 in the
        // example above. The next border sets its own width before drawing, so the negative one
        // does not carry over.
        if (m_borderPrimitiveType == 6) {
            float back[4] = {-t * c, 1, -t * c, 1};
            current->setWidth(back);
            model->vertexBuffer()->draw(NGLPolygonType(m_borderPrimitiveType), model->indexCount(), 0);
        }
    }
    finish(current);
}
