/*
 * Holds what chart drawers share: their series, the vectors of the point at hand in its current
 * and previous state, and the tooltip anchors of points. updateData starts a round by emptying the
 * storage and the anchors and sending on a copy of the series. For each point the current vectors
 * are filled first; updateCachedStruct then stores them in the cache and finds the previous state
 * in the cache of an earlier round. playTransition runs a value between 0 and 1 for the way from
 * one state to the other. Anchors of points without a highlighter wait until placeNewHighlighter
 * asks for them.
 */
#include "GrafonDrawer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Grafon.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "GrafonUserInfo.h"
#include "NArray.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"

N_DEFINE_CLASSNAME(GrafonVectorStorage);
N_DEFINE_CLASSNAME(GrafonStructValue);
N_DEFINE_CLASSNAME(GrafonDrawer);

namespace {

constexpr uint8_t kKeptStorage = GrafonVectorList::kGrowPowerOfTwo | GrafonVectorList::kNeverShrink;

// The list becomes `count` vectors long, keeping its storage when it shrinks.
void resizeKeeping(GrafonVectorList& list, uint64_t count)
{
    if (list.count() != count)
        list.resize(count);
}

NColor* stopColor(NArray* stops, uint64_t index)
{
    NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(index));
    return stop ? stop->color() : nullptr;
}

} // namespace

// Without a colour all four components become 0. The vector's cache flag stays as it was, unlike
// in GrafonColorGetter::getColorFromBrush, which sets it.
void setPremultiplied(GrafonVector& vector, NColor* color)
{
    float components[4] = {0, 0, 0, 0};
    if (color)
        color->floatComponentsRGBAPremul(components);
    vector.x = components[0];
    vector.y = components[1];
    vector.z = components[2];
    vector.w = components[3];
}

// The attributes add up to 3 + 3 + 4 + 4 = 14 floats, which the stride has to cover; the fourth
// position component of a wide line makes it 15.
NGLModelSettings GrafonDrawer::fillModelSettings(uint32_t stride)
{
    NGLModelSettings settings;
    settings.vertexComponents = stride;
    settings.vertexSize = 3;
    settings.globalCoordSize = 3;
    settings.diffuseSize = 4;
    settings.specularSize = 4;
    return settings;
}

NGLModelSettings GrafonDrawer::wideLineModelSettings(uint32_t stride)
{
    NGLModelSettings settings = fillModelSettings(stride);
    settings.vertexSize = 4;
    return settings;
}

// ------------------------------------------------------------ storage

GrafonVectorStorage::GrafonVectorStorage() : current(kKeptStorage), previous(kKeptStorage) {}

// Brings both lists to at least n vectors, all reset to (0, 0, 0, 1) with the cache flag set.
// Nothing shrinks here: with 5 vectors and n = 3 all 5 are reset and kept. The extra values and
// flags are left alone.
void GrafonVectorStorage::initWithCount(int64_t n)
{
    const GrafonVector fresh(0, 0, 0, 1, true);
    for (GrafonVectorList* list : {&current, &previous}) {
        uint64_t existing = list->count();
        for (uint64_t i = 0; i < existing; ++i)
            (*list)[i] = fresh;
        if (n > 0 && existing < uint64_t(n)) {
            list->resize(uint64_t(n));
            for (uint64_t i = existing; i < uint64_t(n); ++i)
                (*list)[i] = fresh;
        }
    }
}

// After this current[0] does not exist until initWithCount or a resize makes it again.
void GrafonVectorStorage::clear()
{
    current.resize(0);
    previous.resize(0);
}

// Vectors have three homes: in place up to kInPlace, an array of their own, or the room that
// follows the entry in its block. Only the array is owned separately and deleted here.
GrafonCachedVectors::~GrafonCachedVectors()
{
    if (m_count > kInPlace && !m_continued)
        delete[] m_heap;
}

const unsigned char* GrafonCachedVectors::bytes() const
{
    if (m_count > kInPlace && !m_continued)
        return m_heap;
    // Taken through its address: continued vectors run on past the room
    // in place, into the room the entry was made with.
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<uintptr_t>(&m_inPlace[0]));
}

// The bytes hold the floats of all vectors first, then one cache flag for each. Of 3 vectors,
// vector 1 has its floats at byte 16 and its flag at byte 3 x 16 + 1 = 49. Copying avoids reading
// the bytes through a float pointer.
GrafonVector GrafonCachedVectors::operator[](uint64_t index) const
{
    NAssert(index < m_count, "Index out of bounds");
    const unsigned char* at = bytes();
    float xyzw[4];
    std::memcpy(xyzw, at + index * 4 * sizeof(float), sizeof(xyzw));
    GrafonVector vector(xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
    vector.cached = at[m_count * 4 * sizeof(float) + index];
    return vector;
}

// m_count and m_continued must be set before this runs: they decide where bytes() points and where
// the flags start. The list needs at least m_count vectors.
void GrafonCachedVectors::write(const GrafonVectorList& list)
{
    unsigned char* at = bytes();
    const GrafonVector* vectors = list.items();
    for (uint64_t k = 0; k < m_count; ++k) {
        const float xyzw[4] = {vectors[k].x, vectors[k].y, vectors[k].z, vectors[k].w};
        std::memcpy(at + k * sizeof(xyzw), xyzw, sizeof(xyzw));
        at[m_count * sizeof(xyzw) + k] = vectors[k].cached;
    }
}

void GrafonCachedVectors::assign(const GrafonVectorList& list)
{
    const uint64_t count = list.count();
    NAssert(count <= INT32_MAX, "GrafonDrawer: %llu vectors for one cache entry", (unsigned long long)count);
    // The same count over more than kInPlace reuses the array, or the
    // room after the entry.
    if (count > kInPlace && count == m_count) {
        write(list);
        return;
    }
    if (m_count > kInPlace && !m_continued)
        delete[] m_heap;
    // The count goes to 0 before the allocation. Should new throw, the destructor then sees
    // nothing on the heap and does not delete the old array a second time.
    m_count = 0;
    m_continued = 0;
    if (count > kInPlace)
        m_heap = new unsigned char[bytesFor(count)];
    m_count = uint32_t(count);
    write(list);
}

// Only for an entry made with room for this many vectors, as structValueHolding does: the bytes
// run past the end of the entry and would overwrite foreign memory behind any other.
void GrafonCachedVectors::assignContinued(const GrafonVectorList& list)
{
    const uint64_t count = list.count();
    NAssert(count > kInPlace && count <= INT32_MAX, "GrafonDrawer: %llu vectors for room of a cache entry",
            (unsigned long long)count);
    if (m_count > kInPlace && !m_continued)
        delete[] m_heap;
    m_count = uint32_t(count);
    m_continued = 1;
    write(list);
}

NSmartPtr<GrafonStructValue> GrafonStructValue::structValue() { return NNew<GrafonStructValue>(); }

// One block for the entry and its vectors saves a second allocation. Its size is the entry plus
// the bytes of the vectors, less the part of them that already lies in place.
NSmartPtr<GrafonStructValue> GrafonStructValue::structValueHolding(const GrafonVectorList& list)
{
    NSmartPtr<GrafonStructValue> entry;
    const uint64_t count = list.count();
    if (count <= GrafonCachedVectors::kInPlace) {
        entry = NNew<GrafonStructValue>();
        entry->vectors.assign(list);
        return entry;
    }
    // The vectors past those in place follow the entry in its block, which
    // goes back whole when the entry is deleted (NObject's operator delete).
    void* block = NObject::operator new(sizeof(GrafonStructValue) + GrafonCachedVectors::bytesFor(count)
                                        - GrafonCachedVectors::kInPlaceBytes);
    entry = NSmartPtr<GrafonStructValue>(::new (block) GrafonStructValue());
    // The vectors run on from the bytes in place, so those must end the entry: a member behind
    // them would be overwritten by assignContinued.
    NAssert(entry->vectors.inPlaceEnd() == static_cast<const unsigned char*>(block) + sizeof(GrafonStructValue),
            "GrafonDrawer: the vectors in place of a cache entry do not end it");
    entry->vectors.assignContinued(list);
    return entry;
}

// Entries are written once: their vectors take exactly the room they need.
GrafonStructValue::GrafonStructValue() = default;

// ------------------------------------------------------------ update scope

GrafonDrawerUpdateScope::GrafonDrawerUpdateScope(const GrafonDrawer* drawer) : m_drawer(drawer)
{
#ifndef NDEBUG
    // The first scope claims the drawer for its thread. In a nested scope of the same thread the
    // exchange fails too, but it leaves that thread's own id in none, so the check passes. The
    // depth counts the nesting, and only the outermost scope gives the drawer free again. With
    // NDEBUG nothing is tracked.
    std::thread::id self = std::this_thread::get_id();
    std::thread::id none;
    if (!m_drawer->m_updateThread.compare_exchange_strong(none, self))
        NAssert(none == self, "GrafonDrawer: updates of one drawer overlap: it is updated by two threads at once");
    ++m_drawer->m_updateDepth;
#endif
}

GrafonDrawerUpdateScope::~GrafonDrawerUpdateScope()
{
#ifndef NDEBUG
    if (--m_drawer->m_updateDepth == 0)
        m_drawer->m_updateThread.store(std::thread::id());
#endif
}

// ------------------------------------------------------------ drawer

GrafonDrawer::GrafonDrawer() : m_series(NMutableArray::mutableArray()), m_storage(NNew<GrafonVectorStorage>()) {}

GrafonDrawer::~GrafonDrawer()
{
    // A series the program still holds must not keep a link to a drawer
    // that is gone: it would reach it from its points and skip choosing a
    // drawer in its next chart.
    for (uint64_t i = 0, n = m_series ? m_series->count() : 0; i < n; ++i)
        if (GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i)))
            if (series->drawer() == this)
                series->setDrawer(nullptr);
}

// m_renderSeries is a list apart from m_series, so addSeries and removeSeries do not show in it
// until updateData sends a new copy. A transition that is not a number counts as 1, the finished
// state.
bool GrafonDrawer::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonDrawerSeriesPropKey: {
        NArray* series = NQueryClass<NArray>(value);
        m_renderSeries = series ? NArray::arrayWithArray(series) : nullptr;
        return true;
    }
    case GrafonDrawerTransitionPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_transition = number ? number->floatValue() : 1.0f;
        return true;
    }
    default:
        return NGLPolyObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonDrawer::getValueForProp(int key) const
{
    switch (key) {
    case GrafonDrawerSeriesPropKey:
        return m_renderSeries.get();
    case GrafonDrawerTransitionPropKey:
        return NNumber::numberWithFloat(m_transition);
    default:
        return NGLPolyObject::getValueForProp(key);
    }
}

NTransform GrafonDrawer::prepare(NGLPrepareInfo* info)
{
    NTransform world = NGLPolyObject::prepare(info);
    // Under a tree that hands no chart record (a drawer shown elsewhere)
    // there is no one to pass the transition to.
    if (GrafonUserInfo* userInfo = NQueryClass<GrafonUserInfo>(info->userInfo.get()))
        userInfo->transition = m_transition;
    return world;
}

bool GrafonDrawer::hitWithTouch(NGLTouch*) const { return true; }

void GrafonDrawer::addSeries(GrafonSeries* series)
{
    GrafonDrawerUpdateScope scope(this);
    series->setDrawer(this);
    m_series->addObject(series);
}

void GrafonDrawer::removeSeries(GrafonSeries* series)
{
    GrafonDrawerUpdateScope scope(this);
    series->setDrawer(nullptr);
    m_series->removeObject(series);
}

// The links back to the drawer are cleared while the list still names the series; once it is empty
// they could not be reached from here.
void GrafonDrawer::removeAllSeries()
{
    GrafonDrawerUpdateScope scope(this);
    for (uint64_t i = 0; i < m_series->count(); ++i)
        if (GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i)))
            series->setDrawer(nullptr);
    m_series->removeAllObjects();
    invalidateCache();
}

// Without a render manager only the drawer's own state is reset: the children stay and no series
// are sent.
void GrafonDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    if (m_chart && m_chart->pointSelectionEnabled())
        dropSelectionColors();
    m_storage->clear();
    forgetAnchorPlaces();
    if (!m_renderManager)
        return;
    removeAllSubObjects();
    m_renderManager->addToTransaction(this, NArray::arrayWithArray(m_series), GrafonDrawerSeriesPropKey);
}

void GrafonDrawer::playTransition(float duration, float delay, bool reverse)
{
    GrafonDrawerUpdateScope scope(this);
    if (!m_renderManager)
        return;
    NSmartPtr<NNumber> zero = NNumber::numberWithFloat(0);
    NSmartPtr<NNumber> one = NNumber::numberWithFloat(1);
    if (reverse) {
        m_renderManager->addToTransaction(this, one, zero, GrafonDrawerTransitionPropKey, duration, delay, false,
                                          false);
        return;
    }
    // Without a positive delay the value is set to 0 at once and the animation follows 0.001
    // later, so the start state is in force before it begins. Written as a negation, the test
    // catches NaN as well.
    if (!(delay > 0)) {
        m_renderManager->addToTransaction(this, zero, GrafonDrawerTransitionPropKey);
        delay = 0.001f;
    }
    m_renderManager->addToTransaction(this, zero, one, GrafonDrawerTransitionPropKey, duration, delay, false, false);
}

// With no previous cache updateCachedStruct finds no earlier entry and starts points from their
// current state, so they stand still unless growFromZero is set.
void GrafonDrawer::resetTransition()
{
    GrafonDrawerUpdateScope scope(this);
    m_previousCache = nullptr;
}

void GrafonDrawer::stopTransition() { stopAnimatingProp(GrafonDrawerTransitionPropKey); }

void GrafonDrawer::setTransition(float value)
{
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(value), GrafonDrawerTransitionPropKey);
}

// The value comes from the render manager and not from m_transition, so this may only be called
// once the drawer has one.
float GrafonDrawer::transition() const
{
    NSmartPtr<NNumber> value = m_renderManager
        ? m_renderManager->getAtomicValueFromObject<NNumber>(this, GrafonDrawerTransitionPropKey)
        : nullptr;
    NAssert(value != nullptr, NGL_NO_PROP_MESSAGE);
    return value->floatValue();
}

void GrafonDrawer::setPreviousCache(NMutableArray* cache)
{
    GrafonDrawerUpdateScope scope(this);
    m_previousCache = cache;
}

// Stores the point's current vectors at [seriesIndex][pointIndex] of the cache, then works out the
// state its transition starts from. storage.current has to be complete before the call, and
// storage.previous is overwritten. Without a cache nothing happens, so previous keeps what an
// earlier call left.
void GrafonDrawer::updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t pointIndex,
                                      float borderThickness, bool drawerFlag, bool growFromZero)
{
    if (!cache)
        return;
    GrafonDrawerUpdateScope scope(this);
    GrafonVectorStorage& storage = *m_storage;

    while (cache->count() <= seriesIndex)
        cache->addObject(NMutableArray::mutableArray());
    NMutableArray* entries = NQueryClass<NMutableArray>(cache->objectAtIndexNR(seriesIndex));
    NAssert(entries != nullptr, "GrafonDrawer: the cache of series %llu is not an array",
            (unsigned long long)seriesIndex);
    // Gaps are filled with empty entries to keep array positions equal to point indices: point 3
    // in an empty array gets three of them before it.
    while (entries->count() < pointIndex)
        entries->addObject(GrafonStructValue::structValue());
    GrafonStructValue* entry = nullptr;
    if (entries->count() == pointIndex) {
        // A new entry is made holding the vectors.
        entries->addObject(GrafonStructValue::structValueHolding(storage.current));
        entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(pointIndex));
    } else {
        entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(pointIndex));
        NAssert(entry != nullptr, "GrafonDrawer: cache entry %llu is not a cache entry",
                (unsigned long long)pointIndex);
        entry->vectors.assign(storage.current);
    }
    entry->borderThickness = borderThickness;
    entry->drawerFlag = drawerFlag ? 1 : 0;
    entry->extraValue = storage.currentExtraValue;
    entry->extraFlag = storage.currentExtraFlag;
    entry->stored = 1;

    const uint64_t count = storage.current.count();
    resizeKeeping(storage.previous, count);
    GrafonStructValue* previous = nullptr;
    if (NMutableArray* previousCache = m_previousCache; previousCache && seriesIndex < previousCache->count())
        if (NMutableArray* previousEntries = NQueryClass<NMutableArray>(previousCache->objectAtIndexNR(seriesIndex)))
            if (pointIndex < previousEntries->count())
                previous = NQueryClass<GrafonStructValue>(previousEntries->objectAtIndexNR(pointIndex));
    // An entry that holds no point, or fewer vectors than the point has
    // now, gives no previous state: the point is new.
    if (previous && previous->holdsPoint() && previous->vectors.count() >= count) {
        storage.previousExtraValue = previous->extraValue;
        storage.previousExtraFlag = previous->extraFlag;
        // A vector whose cache flag is 0 takes the current value and so does not move. If only
        // vector 0 is flagged, it starts from the old entry and vector 1 from where it is now.
        for (uint64_t k = 0; k < count; ++k)
            storage.previous[k] = storage.current[k].cached ? previous->vectors[k] : storage.current[k];
        previous->used = 1;
        return;
    }
    // A new point starts where it ends: previous equals current apart from the cleared cache
    // flags.
    for (uint64_t k = 0; k < count; ++k) {
        storage.previous[k] = storage.current[k];
        storage.previous[k].cached = 0;
    }
    storage.previousExtraValue = storage.currentExtraValue;
    storage.previousExtraFlag = storage.currentExtraFlag;
    // For columns y is the top and w the bottom, so a column from 2 to 5 grows out of coordinate 0
    // at both ends.
    if (growFromZero && count > 0) {
        storage.previous[0].y = 0;
        storage.previous[0].w = 0;
    }
}

// Gives a point the stored state as both current and previous, so it stands still there. The
// current list must be sized first, since its count says how many vectors are taken. A missing
// entry, or one with fewer vectors, leaves the storage as it was.
void GrafonDrawer::restoredCachedStruct(GrafonStructValue* entry)
{
    GrafonDrawerUpdateScope scope(this);
    GrafonVectorStorage& storage = *m_storage;
    const uint64_t count = storage.current.count();
    if (!entry || entry->vectors.count() < count)
        return;
    storage.currentExtraValue = storage.previousExtraValue = entry->extraValue;
    storage.currentExtraFlag = storage.previousExtraFlag = entry->extraFlag;
    resizeKeeping(storage.previous, count);
    for (uint64_t k = 0; k < count; ++k)
        storage.current[k] = storage.previous[k] = entry->vectors[k];
}

// A solid brush or a gradient of one stop gives both colours the same value. A gradient of more
// stops gives its first two and the rest are ignored.
void GrafonDrawer::obtainColorsFromBrush(NWBrush* brush, GrafonVector& colorA, GrafonVector& colorB) const
{
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush)) {
        setPremultiplied(colorA, solid->color());
    } else if (NWLinearGradientBrush* gradient = NQueryClass<NWLinearGradientBrush>(brush)) {
        NArray* stops = gradient->gradientStops();
        uint64_t count = stops ? stops->count() : 0;
        // A gradient without stops gives transparent black.
        setPremultiplied(colorA, count > 0 ? stopColor(stops, 0) : nullptr);
        if (count > 1) {
            setPremultiplied(colorB, stopColor(stops, 1));
            return;
        }
    } else if (NWTextureBrush* texture = NQueryClass<NWTextureBrush>(brush)) {
        // Where a drawer draws plain colours, a texture gives its
        // background colour (transparent black without one); said once for
        // each drawer, so once for each chart and kind of series.
        if (!m_toldTextureBrush.exchange(true))
            NLogImpl("GrafonDrawer: a texture brush is drawn in its background colour where the drawer takes colours "
                     "(transparent without one, so the shapes vanish): give these series a solid colour or a "
                     "gradient brush, or the texture brush a background colour");
        setPremultiplied(colorA, texture->backgroundColor());
    } else {
        NAssert(false, "GrafonDrawer: unsupported brush, cannot obtain colors");
    }
    // A copy: colour A's cache flag comes along.
    colorB = colorA;
}

bool GrafonDrawer::pointSelectionEnabled(GrafonSeries* series) const
{
    return m_chart && m_chart->pointSelectionEnabled() && series && series->pointSelectionEnabled;
}

bool GrafonDrawer::labelsAllowed(int32_t& orientation)
{
    orientation = 3;
    return true;
}

void GrafonDrawer::correctContentRect(NRect&, const NRect&) {}

// Displayers are collected first because a single call handles them together; it is left out when
// there are none. Each probe batch then builds its own areas.
void GrafonDrawer::buildAccessibilityAreas(NGLColorPickingCache* cache)
{
    NSmartPtr<NArray> children = subObjects();
    std::vector<GrafonSelectingDisplayer*> displayers;
    std::vector<GrafonProbeBatchDisplayer*> batches;
    for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i) {
        NObject* child = children->objectAtIndexNR(i);
        if (auto* displayer = NQueryClass<GrafonSelectingDisplayer>(child))
            displayers.push_back(displayer);
        else if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(child))
            batches.push_back(batch);
    }
    if (!displayers.empty())
        GrafonSelectingDisplayer::buildAccessibilityAreas(cache, displayers);
    for (GrafonProbeBatchDisplayer* batch : batches)
        batch->buildAccessibilityAreas(cache);
}

// The tooltip goes into the chart's holder while its origin goes into the drawer's tree, so there
// are two links, and unsetTooltipForPoint has to undo both.
void GrafonDrawer::setTooltipForPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                      const NVector& newPosition)
{
    if (!tooltip)
        return;
    // A tooltip made before its chart was known (the public interface makes
    // them so) joins the chart's render manager before it is attached.
    if (!tooltip->renderManager() && m_chart)
        tooltip->setChartSettingsDelegate(m_chart);
    addToTooltipHolder(tooltip);
    attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
}

void GrafonDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* /*point*/, const NVector& /*oldPosition*/,
                                        const NVector& /*newPosition*/)
{
    if (GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr)
        addSubObject(origin);
}

void GrafonDrawer::unsetTooltipForPoint(GrafonTooltip* tooltip)
{
    if (!tooltip)
        return;
    if (GrafonTooltipHolder* holder = m_chart ? m_chart->tooltipHolder() : nullptr)
        holder->removeSubObject(tooltip);
    // The origin is taken out of whatever parent it names, which need not be this drawer. The
    // smart pointer keeps that parent alive during the removal.
    if (GrafonTooltipOrigin* origin = tooltip->origin())
        if (NSmartPtr<NGLSceneObject> parent = origin->parent())
            parent->removeSubObject(origin);
}

void GrafonDrawer::addToTooltipHolder(NGLSceneObject* object)
{
    if (GrafonTooltipHolder* holder = m_chart ? m_chart->tooltipHolder() : nullptr)
        if (object)
            holder->addSubObject(object);
}

void GrafonDrawer::addPointHighlighter(GrafonPointHighlighter* /*highlighter*/) {}

namespace {

NVector anchorVector(const float* xyz) { return NVector(xyz[0], xyz[1], xyz[2], 1); }

// The place kept for the point in a list of places of that kind, sorted
// by point on the first look after the list grew; a point kept twice
// answers its last place. Null when none is kept.
template <class Place> const Place* keptPlaceOf(std::vector<Place>& places, bool& sorted, const GrafonPoint* point)
{
    if (places.empty())
        return nullptr;
    if (!sorted) {
        // A stable sort keeps the places of one point in the order they were added, so the one
        // just before upper_bound is the latest. std::less gives unrelated pointers a total order,
        // which a plain < does not promise.
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return std::less<>()(a.point, b.point); });
        sorted = true;
    }
    auto found = std::upper_bound(places.begin(), places.end(), point, [](const GrafonPoint* key, const Place& place) {
        return std::less<>()(key, place.point);
    });
    if (found == places.begin() || (found - 1)->point != point)
        return nullptr;
    return &*(found - 1);
}

} // namespace

// A point with a highlighter gets its anchors at once, and its tooltip and label are attached. For
// any other point a compact record is kept, from which placeNewHighlighter can restore the anchors
// later. A null address leaves the highlighter's own address alone.
void GrafonDrawer::anchorPoint(GrafonPoint* point, const GrafonModelAddress* address, const NVector& oldTooltip,
                               const NVector& newTooltip, const NVector& oldLabel, const NVector& newLabel)
{
    if (GrafonPointHighlighter* highlighter = point->highlighter()) {
        if (address)
            highlighter->setAddress(*address);
        highlighter->oldTooltipAnchor = oldTooltip;
        highlighter->newTooltipAnchor = newTooltip;
        highlighter->oldLabelAnchor = oldLabel;
        highlighter->newLabelAnchor = newLabel;
        attachTooltipAndLabel(point, highlighter, oldTooltip, newTooltip, oldLabel, newLabel);
        return;
    }
    AnchorPlace place{};
    place.point = point;
    place.hasAddress = address != nullptr;
    if (address) {
        place.modelIndex = int32_t(address->modelIndex);
        place.borderModelIndex = int32_t(address->borderModelIndex);
        place.firstIndex = uint32_t(address->firstIndex);
        place.count = uint32_t(address->count);
        place.borderFirstIndex = uint32_t(address->borderFirstIndex);
        place.borderCount = uint32_t(address->borderCount);
    }
    // As kept: in floats.
    float kept[4][3];
    const NVector* anchors[4] = {&oldTooltip, &newTooltip, &oldLabel, &newLabel};
    for (int k = 0; k < 4; ++k) {
        kept[k][0] = float(anchors[k]->x);
        kept[k][1] = float(anchors[k]->y);
        kept[k][2] = float(anchors[k]->z);
    }
    // Compared bit for bit: a label over its tooltip is rebuilt exactly.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    // When x and z agree in both states, only the label heights need keeping, 8 floats in place of
    // 12: for a tooltip at (1, 5, 0) and a label at (1, 7, 0) just the 7 is added. Bit for bit 0
    // and -0 differ, so such a pair is kept in full.
    place.labelsOverTooltips = same(kept[2][0], kept[0][0]) && same(kept[2][2], kept[0][2])
        && same(kept[3][0], kept[1][0]) && same(kept[3][2], kept[1][2]);
    if (place.labelsOverTooltips) {
        std::copy_n(kept[0], 3, place.anchors);
        std::copy_n(kept[1], 3, place.anchors + 3);
        place.anchors[6] = kept[2][1];
        place.anchors[7] = kept[3][1];
    } else {
        // The size before the row is added is the row's own index. Sorting m_anchorPlaces does not
        // disturb it, but m_otherAnchors must keep its order.
        place.other = uint32_t(m_otherAnchors.size());
        std::array<float, 12>& all = m_otherAnchors.emplace_back();
        for (int k = 0; k < 4; ++k)
            std::copy_n(kept[k], 3, all.data() + 3 * k);
    }
    m_anchorPlaces.push_back(place);
    m_anchorPlacesSorted = false;
}

// For points whose label and tooltip share one place and that pass no model address. Their records
// have a list of their own, which placeNewHighlighter searches first.
void GrafonDrawer::anchorPoint(GrafonPoint* point, const NVector& oldAnchor, const NVector& newAnchor)
{
    static_assert(sizeof(PairAnchorPlace) <= 32, "a pair of anchors is kept in 32 bytes");
    if (point->highlighter()) {
        anchorPoint(point, nullptr, oldAnchor, newAnchor, oldAnchor, newAnchor);
        return;
    }
    m_pairAnchorPlaces.push_back(PairAnchorPlace{point,
                                                 {float(oldAnchor.x), float(oldAnchor.y), float(oldAnchor.z)},
                                                 {float(newAnchor.x), float(newAnchor.y), float(newAnchor.z)}});
    m_pairAnchorPlacesSorted = false;
}

void GrafonDrawer::attachTooltipAndLabel(GrafonPoint* point, GrafonPointHighlighter* highlighter,
                                         const NVector& oldTooltip, const NVector& newTooltip, const NVector& oldLabel,
                                         const NVector& newLabel)
{
    if (NSmartPtr<GrafonTooltip> tooltip = highlighter->tooltip())
        setTooltipForPoint(tooltip, point, oldTooltip, newTooltip);
    if (NSmartPtr<GrafonTooltip> label = highlighter->label())
        setTooltipForPoint(label, point, oldLabel, newLabel);
}

// count is the number of places still to come, not the total: with 100 kept, room for 120 and a
// count of 50, room for 150 is asked for.
void GrafonDrawer::reserveAnchorPlaces(uint64_t count)
{
    if (m_anchorPlaces.capacity() - m_anchorPlaces.size() < count)
        m_anchorPlaces.reserve(m_anchorPlaces.size() + count);
}

// The size is read before it is cleared: after 100 places, room for more than 264 is released and
// room for 200 is kept. Places are found by the point's address, so they must not outlive their
// points: a new point at a reused address would be given another's anchors.
void GrafonDrawer::forgetAnchorPlaces()
{
    // Room kept for an update of about as many points; much more let go.
    if (m_anchorPlaces.capacity() > 2 * m_anchorPlaces.size() + 64)
        std::vector<AnchorPlace>().swap(m_anchorPlaces);
    m_anchorPlaces.clear();
    std::vector<std::array<float, 12>>().swap(m_otherAnchors);
    m_anchorPlacesSorted = true;
    if (m_pairAnchorPlaces.capacity() > 2 * m_pairAnchorPlaces.size() + 64)
        std::vector<PairAnchorPlace>().swap(m_pairAnchorPlaces);
    m_pairAnchorPlaces.clear();
    m_pairAnchorPlacesSorted = true;
}

// Later counterpart of anchorPoint: it restores the address and the anchors but attaches no
// tooltip or label. A point with no place kept leaves the highlighter as it is.
void GrafonDrawer::placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter)
{
    if (!point || !highlighter)
        return;
    if (const PairAnchorPlace* pair = keptPlaceOf(m_pairAnchorPlaces, m_pairAnchorPlacesSorted, point)) {
        highlighter->oldTooltipAnchor = highlighter->oldLabelAnchor = anchorVector(pair->oldAnchor);
        highlighter->newTooltipAnchor = highlighter->newLabelAnchor = anchorVector(pair->newAnchor);
        return;
    }
    const AnchorPlace* kept = keptPlaceOf(m_anchorPlaces, m_anchorPlacesSorted, point);
    if (!kept)
        return;
    const AnchorPlace& place = *kept;
    if (place.hasAddress) {
        GrafonModelAddress address;
        address.modelIndex = place.modelIndex;
        address.firstIndex = place.firstIndex;
        address.count = place.count;
        address.borderModelIndex = place.borderModelIndex;
        address.borderFirstIndex = place.borderFirstIndex;
        address.borderCount = place.borderCount;
        highlighter->setAddress(address);
    }
    if (!place.labelsOverTooltips) {
        const float* all = m_otherAnchors[place.other].data();
        highlighter->oldTooltipAnchor = anchorVector(all);
        highlighter->newTooltipAnchor = anchorVector(all + 3);
        highlighter->oldLabelAnchor = anchorVector(all + 6);
        highlighter->newLabelAnchor = anchorVector(all + 9);
        return;
    }
    const float* anchors = place.anchors;
    highlighter->oldTooltipAnchor = anchorVector(anchors);
    highlighter->newTooltipAnchor = anchorVector(anchors + 3);
    // The label takes x and z from its tooltip and only its height from slots 6 and 7, which
    // undoes the packing done in anchorPoint.
    highlighter->oldLabelAnchor = NVector(anchors[0], anchors[6], anchors[2], 1);
    highlighter->newLabelAnchor = NVector(anchors[3], anchors[7], anchors[5], 1);
}
