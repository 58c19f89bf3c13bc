// The base of every drawer: the engine object that turns series into chart
// models.
//
// A drawer has two sides. The update side (the thread that runs the
// chart's updates: the main thread) reads series and points, builds models
// and posts every render-side change as a property through the render
// manager's transactions. The render side (the frame loop) applies the
// properties, prepares and draws. Fields written by setValueForProp belong
// to the render side; the update side reads them only through the render
// manager. The vector storage and the per-point caches belong to the update
// side alone, and one drawer is updated by one thread at a time: debug
// builds assert that two update-side calls of one drawer never overlap
// (GrafonDrawerUpdateScope).
//
// Transition. Every vertex a drawer builds carries its previous and its new
// state; the effects mix them by the drawer's transition value (key 14,
// u_time): 0 shows the previous state, 1 the new one. playTransition
// animates it; prepare hands it on to the sub-objects prepared after the
// drawer through the frame's GrafonUserInfo.
//
// Matching old and new. The drawer keeps the per-point vectors of the last
// update in its previous cache: an array by the series' position in the
// drawer, of arrays by the point's position in the drawer's enumeration, of
// GrafonStructValue entries. updateCachedStruct stores the point being
// built into the new cache and loads its previous state from the previous
// cache; points are matched by those two positions only. Entries that the
// cache grew only to fill gaps hold no point (holdsPoint): they are never
// a previous state and never a vanished point (forEachVanishedEntry).
//
// Properties (the keys below 13 are the engine's bases'):
//   13 series list (NArray; the render side keeps a new array of the same
//      elements; null clears it)
//   14 transition value (NNumber float; null sets 1)
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "GrafonContentBox.h"
#include "NGLPolyObject.h"
#include "NMutableArray.h"
#include "NTRawArray.h"
#include "NVector.h"

class Grafon;
class GrafonPoint;
class GrafonPointHighlighter;
struct GrafonModelAddress;
class GrafonSeries;
class GrafonTooltip;
class NArray;
class NColor;
class NGLColorPickingCache;
class NMutableArray;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonVectorStorage);
N_DECLARE_CLASSNAME(GrafonStructValue);
N_DECLARE_CLASSNAME(GrafonDrawer);

enum : int32_t {
    GrafonDrawerSeriesPropKey = NGLPolyObjectLastPropKey + 1,
    GrafonDrawerTransitionPropKey = NGLPolyObjectLastPropKey + 2,
    GrafonDrawerLastPropKey = GrafonDrawerTransitionPropKey,
};
static_assert(GrafonDrawerSeriesPropKey == 13 && GrafonDrawerTransitionPropKey == 14);

// Positions, premultiplied colours and sizes. With the cache flag set the
// vector's start value is taken from the per-point cache; clear, it starts
// at its own value and does not move. Sums and differences work on x, y
// and z; the result has w = 0 and a clear flag.
struct GrafonVector {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    uint8_t cached = 0;

    GrafonVector() = default;
    GrafonVector(float x, float y, float z, float w, bool cached = false)
        : x(x), y(y), z(z), w(w), cached(cached ? 1 : 0)
    {
    }
    GrafonVector operator+(const GrafonVector& other) const { return {x + other.x, y + other.y, z + other.z, 0}; }
    GrafonVector operator-(const GrafonVector& other) const { return {x - other.x, y - other.y, z - other.z, 0}; }
};

typedef NTRawArray<GrafonVector> GrafonVectorList;

// The distance between two points, from their x, y and z.
inline float GrafonDistance(const GrafonVector& a, const GrafonVector& b)
{
    const GrafonVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The colour's premultiplied components; zeros without a colour.
void setPremultiplied(GrafonVector& vector, NColor* color);

// The scratch record of the point being built: its new values (current)
// and the values it animates from (previous), one drawer-defined scalar and
// one flag of each. The lists only grow: their storage is kept across
// updates, so a drawer stops allocating once they reached their largest
// length.
class GrafonVectorStorage : public NInherits<GrafonVectorStorage, NObject, GrafonVectorStorage_className> {
public:
    GrafonVectorStorage();

    // Every existing entry of both lists becomes (0, 0, 0, 1) with the
    // cache flag set; then such entries are appended until each list holds
    // at least n. Never shortens.
    void initWithCount(int64_t n);
    // Both lists become empty (their storage stays).
    void clear();

    GrafonVectorList current;
    GrafonVectorList previous;
    float currentExtraValue = 0;
    float previousExtraValue = 0;
    uint8_t currentExtraFlag = 0;
    uint8_t previousExtraFlag = 0;
};

// The vectors of one cache entry, exactly as many as were stored, packed:
// their floats, then their cache flags, a byte each (17 bytes a vector,
// where a GrafonVector takes 20). Up to two (what most drawers keep of a
// point) fit in place; more go in an array of their own or, for an entry
// made with them (structValueHolding), in place and on in the room that
// follows the entry in its block, so that a long series' entries cost one
// allocation each and no more than their vectors.
class GrafonCachedVectors {
public:
    static constexpr uint64_t kInPlace = 2;
    // The bytes of `count` vectors.
    static constexpr size_t bytesFor(uint64_t count) { return size_t(count) * (4 * sizeof(float) + 1); }
    static constexpr size_t kInPlaceBytes = 40;

    GrafonCachedVectors() = default;
    ~GrafonCachedVectors();
    GrafonCachedVectors(const GrafonCachedVectors&) = delete;
    GrafonCachedVectors& operator=(const GrafonCachedVectors&) = delete;

    uint64_t count() const { return m_count; }
    GrafonVector operator[](uint64_t index) const;
    // Becomes a copy of the list.
    void assign(const GrafonVectorList& list);
    // Becomes a copy of a list of more than kInPlace vectors, which go in
    // place and on past this object's end: its owner made room for
    // bytesFor(count) - kInPlaceBytes bytes right after it.
    void assignContinued(const GrafonVectorList& list);
    // Where the room in place ends: the room an entry makes for more
    // starts here.
    const unsigned char* inPlaceEnd() const { return m_inPlace + kInPlaceBytes; }

private:
    // Where the vectors lie as they stand now.
    const unsigned char* bytes() const;
    unsigned char* bytes()
    {
        return const_cast<unsigned char*>(static_cast<const GrafonCachedVectors*>(this)->bytes());
    }
    void write(const GrafonVectorList& list);

    uint32_t m_count : 31 = 0;
    // The vectors' bytes run on past this object's end.
    uint32_t m_continued : 1 = 0;
    // Last, so that the room an entry makes continues it.
    union {
        unsigned char m_inPlace[kInPlaceBytes];
        unsigned char* m_heap;
    };
};

static_assert(GrafonCachedVectors::bytesFor(GrafonCachedVectors::kInPlace) <= GrafonCachedVectors::kInPlaceBytes);

// One entry of the per-point cache.
class GrafonStructValue : public NInherits<GrafonStructValue, NObject, GrafonStructValue_className> {
public:
    static NSmartPtr<GrafonStructValue> structValue();
    // An entry whose vectors are a copy of the list, made with them in one
    // block.
    static NSmartPtr<GrafonStructValue> structValueHolding(const GrafonVectorList& list);
    GrafonStructValue();

    // True once a point was stored here; false for an entry the cache grew
    // only to reach a later position.
    bool holdsPoint() const { return stored != 0; }

    float extraValue = 0;
    float borderThickness = 0;
    // Set when a later update took this entry as a point's previous state.
    uint8_t used = 0;
    // Stored as the drawer gave it, read back by the drawer.
    uint8_t drawerFlag = 0;
    uint8_t extraFlag = 0;
    uint8_t stored = 0;
    // Last: an entry of more vectors than fit in place holds the others
    // right after it (an entry of two vectors fits 72 bytes, one of five
    // 117).
    GrafonCachedVectors vectors;
};

class GrafonDrawer;

// Marks the calling thread as the one updating the drawer while it lives;
// scopes of one thread nest. Debug builds assert when another thread is
// inside a scope of the same drawer. Release builds do nothing.
class GrafonDrawerUpdateScope {
public:
    explicit GrafonDrawerUpdateScope(const GrafonDrawer* drawer);
    ~GrafonDrawerUpdateScope();
    GrafonDrawerUpdateScope(const GrafonDrawerUpdateScope&) = delete;
    GrafonDrawerUpdateScope& operator=(const GrafonDrawerUpdateScope&) = delete;

private:
    const GrafonDrawer* m_drawer;
};

class GrafonDrawer : public NInherits<GrafonDrawer, NGLPolyObject, GrafonDrawer_className> {
public:
    GrafonDrawer();
    ~GrafonDrawer() override;

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The scene object's prepare; then the drawer's transition value goes
    // into the transition of the frame's GrafonUserInfo (none: nothing).
    NTransform prepare(NGLPrepareInfo* info) override;
    bool hitWithTouch(NGLTouch* touch) const override;
    float transitionNonatomic() const { return m_transition; }
    NArray* renderSeriesNonatomic() const { return m_renderSeries; }

    // ------------------------------------------------ the chart
    Grafon* chart() const { return m_chart; }
    void setChart(Grafon* chart) { m_chart = chart; }
    uint8_t groupFlag() const { return m_groupFlag; }
    void setGroupFlag(uint8_t flag) { m_groupFlag = flag; }
    const GrafonContentBox& contentBox() const { return m_contentBox; }
    GrafonContentBox& contentBox() { return m_contentBox; }

    // ------------------------------------------------ series (update side)
    NMutableArray* series() const { return m_series; }
    // Sets the series' drawer link to this drawer and appends it.
    void addSeries(GrafonSeries* series);
    // Clears the link and removes the series.
    void removeSeries(GrafonSeries* series);
    // Clears every link, empties the list, then invalidateCache.
    void removeAllSeries();

    // ------------------------------------------------ update (update side)
    // Overrides call the base first: drops the selection colours when the
    // chart's point selection is on, removes every sub-object, empties the
    // vector storage and posts the series list (key 13).
    virtual void updateData();
    // Forward: 0 -> 1. With a delay not above 0 (or NaN) posts 0 at once
    // and starts the animation after 0.001 s, so the first frame after the
    // update shows the previous state. Reverse: 1 -> 0 after the delay.
    void playTransition(float duration, float delay, bool reverse);
    // Forgets the previous cache: nothing animates from the old data.
    void resetTransition();
    // Stops the running animation of key 14 where it is.
    void stopTransition();
    // Posts the value without animation.
    void setTransition(float value);
    // The newest value of key 14; asserts when none can be read.
    float transition() const;

    GrafonVectorStorage* vectorStorage() const { return m_storage; }
    NMutableArray* previousCache() const { return m_previousCache; }
    // The new cache at the end of an update (null when none was kept).
    void setPreviousCache(NMutableArray* cache);

    // Stores the current point in `cache` at (series index, point index)
    // and loads its previous state from the previous cache: the entry there
    // when it holds a point with at least as many vectors as the current
    // list (then marked used), else the current values with the cache flag
    // clear (y and w of vector 0 zeroed when growing from zero). Nothing
    // for a null cache.
    void updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t pointIndex, float borderThickness,
                            bool drawerFlag, bool growFromZero);
    // Loads an entry as both the current and the previous state; nothing
    // for null or an entry holding fewer vectors than the current list.
    void restoredCachedStruct(GrafonStructValue* entry);
    // Calls visit(series index, point index, entry) for every entry of the
    // previous cache that holds a point no later update took: the points
    // that vanished.
    template <class Visit> void forEachVanishedEntry(Visit visit) const;

    // ------------------------------------------------ colours (update side)
    // Premultiplied RGBA of a solid brush (both), or of a linear gradient's
    // first two stops (a single stop twice); a texture brush gives its
    // background colour (transparent without one), said once per drawer;
    // another brush asserts.
    void obtainColorsFromBrush(NWBrush* brush, GrafonVector& colorA, GrafonVector& colorB) const;

    // ------------------------------------------------ queries
    // The chart's and the series' point selection both on.
    bool pointSelectionEnabled(GrafonSeries* series) const;
    // Orientation 3 (the tooltip's default), true.
    virtual bool labelsAllowed(int32_t& orientation);
    virtual bool cartesianSystemAllowed() { return true; }
    virtual bool polarSystemAllowed() { return false; }
    virtual void correctContentRect(NRect& contentRect, const NRect& bounds);
    // The chart's 2D layout has given the plot this rectangle (points), on
    // the main thread, at every layout. A drawer whose update measured its
    // content against the plot builds again when the plot's size is not
    // the one it measured against. The base does nothing.
    virtual void plotLaidOut(const NRect& /*plot*/) {}
    // Animates the view to a rectangle of the drawer's own space (the tree
    // and map drawers, for their series' zoom requests); answers whether
    // the request was taken. The base takes none.
    virtual bool zoomToRect(const NRect&, float /*duration*/, float /*delay*/) { return false; }
    virtual void invalidateCache() {}
    virtual void dropSelectionColors() {}
    // Grows the accessibility frames of the drawer's points from a picking
    // image of the tree it hangs in: the base asks the drawer's selecting
    // displayers (its direct sub-objects that take part in picking) for
    // theirs, all from one pass over the image.
    virtual void buildAccessibilityAreas(NGLColorPickingCache* cache);

    // ------------------------------------------------ tooltips and highlights
    // Puts the tooltip under the chart's tooltip holder and attaches it to
    // the point (attachTooltipOfPoint). Nothing for a null tooltip.
    void setTooltipForPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                            const NVector& newPosition);
    // The tooltip's origin becomes a sub-object of the drawer, so that it
    // is prepared with the drawer's transform.
    virtual void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                      const NVector& newPosition);
    // Takes the tooltip out of the holder and its origin out of its parent.
    void unsetTooltipForPoint(GrafonTooltip* tooltip);
    // Adds a label or tooltip to the chart's tooltip holder.
    void addToTooltipHolder(NGLSceneObject* object);
    // Registers a point's highlighter; drawers that draw highlights define it.
    virtual void addPointHighlighter(GrafonPointHighlighter* highlighter);
    // A point of the drawer's series that made its highlighter only now
    // (after the drawer's last update) hands it over here: a drawer that
    // leaves highlighters to be made on first need gives it the anchors
    // that update gave the point. The base gives those kept by anchorPoint.
    virtual void placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter);

    // Where the update drew a control point: its tooltip and label anchors,
    // old and new, and, for a point that is a range of the drawer's models,
    // its address (null: none is set). A highlighter the point has takes
    // them at once and places its tooltip and label; without one they are
    // kept until the next update for a highlighter the point makes later
    // (placeNewHighlighter), so that a long series costs no highlighter a
    // point.
    void anchorPoint(GrafonPoint* point, const GrafonModelAddress* address, const NVector& oldTooltip,
                     const NVector& newTooltip, const NVector& oldLabel, const NVector& newLabel);
    // The same for a point of no address whose label stands where its
    // tooltip does, old and new: without a highlighter only the point and
    // the two places are kept (32 bytes), so that a long band or a large
    // surface costs little a point.
    void anchorPoint(GrafonPoint* point, const NVector& oldAnchor, const NVector& newAnchor);
    // Attaches the highlighter's tooltip at the old and new tooltip anchors
    // and its label at the label anchors (setTooltipForPoint), each when
    // the highlighter has it; the highlighter's own anchors are left as
    // they are.
    void attachTooltipAndLabel(GrafonPoint* point, GrafonPointHighlighter* highlighter, const NVector& oldTooltip,
                               const NVector& newTooltip, const NVector& oldLabel, const NVector& newLabel);
    // Room for the anchors of `count` points more, taken at once: an update
    // that knows how many points it anchors asks first, so that the list
    // is not grown by doubling, to as much as twice its length.
    void reserveAnchorPlaces(uint64_t count);

protected:
    // The vertex layouts of the drawers' models, `stride` floats a vertex:
    // a fill of 3-component positions (position 3, global coordinates 3,
    // diffuse and specular colours 4 each) and a screen-widened line of
    // 4-component positions (position and side 4, then the same).
    static NGLModelSettings fillModelSettings(uint32_t stride);
    static NGLModelSettings wideLineModelSettings(uint32_t stride);

private:
    friend class GrafonDrawerUpdateScope;

    NSmartPtr<NMutableArray> m_series;
    NSmartPtr<NMutableArray> m_previousCache;
    NSmartPtr<NArray> m_renderSeries;
    Grafon* m_chart = nullptr; // not owned
    float m_transition = 1.0f;
    GrafonContentBox m_contentBox;
    uint8_t m_groupFlag = 0;
    NSmartPtr<GrafonVectorStorage> m_storage;
    // The thread inside an update scope, and how deep (that thread only).
    mutable std::atomic<std::thread::id> m_updateThread{};
    mutable int m_updateDepth = 0;
    // Whether a texture brush met in obtainColorsFromBrush was reported.
    mutable std::atomic<bool> m_toldTextureBrush{false};

    // The anchors anchorPoint kept, in update order until a lookup sorts
    // them by point. The point is compared, never followed. The labels of
    // almost every point stand over their tooltips (the same x and z, old
    // and new): such a place holds the old and the new tooltip anchor and
    // the labels' two y (72 bytes a point); any other holds the index of
    // its four anchors in m_otherAnchors.
    struct AnchorPlace {
        GrafonPoint* point;
        int32_t modelIndex;
        int32_t borderModelIndex;
        uint32_t firstIndex;
        uint32_t count;
        uint32_t borderFirstIndex;
        uint32_t borderCount;
        float anchors[8]; // old and new tooltip (x, y, z), old and new label y
        uint32_t other;
        bool hasAddress;
        bool labelsOverTooltips;
    };
    void forgetAnchorPlaces();
    std::vector<AnchorPlace> m_anchorPlaces;
    // Old and new tooltip, old and new label (x, y, z each) of the places
    // whose labels do not stand over their tooltips.
    std::vector<std::array<float, 12>> m_otherAnchors;
    bool m_anchorPlacesSorted = true;
    // The places the anchorPoint of one pair of anchors kept, likewise.
    struct PairAnchorPlace {
        GrafonPoint* point;
        float oldAnchor[3];
        float newAnchor[3];
    };
    std::vector<PairAnchorPlace> m_pairAnchorPlaces;
    bool m_pairAnchorPlacesSorted = true;
};

template <class Visit> void GrafonDrawer::forEachVanishedEntry(Visit visit) const
{
    NMutableArray* cache = m_previousCache;
    for (uint64_t s = 0, seriesCount = cache ? cache->count() : 0; s < seriesCount; ++s) {
        NMutableArray* entries = NQueryClass<NMutableArray>(cache->objectAtIndexNR(s));
        for (uint64_t p = 0, pointCount = entries ? entries->count() : 0; p < pointCount; ++p) {
            GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(p));
            if (entry && entry->holdsPoint() && !entry->used)
                visit(s, p, entry);
        }
    }
}
