/*
 * Builds one displayer for each drawable shape of the visible series and fits the whole map into
 * the frame. updateData makes the geometry and numbers the displayers; that number k is what
 * tooltips and highlighters use to find their region. The map bounds and thickest border travel as
 * properties: prepare reads them on the render side to place the map, and zoomToRect reads them
 * back to work out a zoom. The geometry helpers bridge holes into the outer ring, cut the result
 * into triangles by ear clipping, and take the label anchor from those triangles.
 */
#include "GrafonMapDrawer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonMapContour.h"
#include "GrafonMapDisplayer.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonTooltip.h"
#include "NArray.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NModuleLog.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NSelector.h"
#include "NString.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

N_DEFINE_CLASSNAME(GrafonMapDrawer);

namespace {

// A ring whose last point lies this close to its first (in x and in y)
// repeats it.
const double kClosingTolerance = 1e-6;
// Where the bridge search starts (a squared distance).
const double kFarAway = 1e10;

const char* const kMissingProp = "NGLRenderManager fatal error: no prop found by request, may be you forgot to add "
                                 "it to getValueForProp method of your class";

NGLModelSettings mapModelSettings()
{
    NGLModelSettings settings;
    settings.vertexComponents = GrafonMapDrawer::kStride;
    settings.vertexSize = 4;
    return settings;
}

double cross(const NPoint& u, const NPoint& v) { return u.x * v.y - u.y * v.x; }
NPoint minus(const NPoint& a, const NPoint& b) { return NPoint{a.x - b.x, a.y - b.y}; }

// The colour of a solid brush, or of a linear gradient's first stop.
NSmartPtr<NColor> colorOfBrush(NWBrush* brush)
{
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush))
        return NSmartPtr<NColor>(solid->color());
    if (NWLinearGradientBrush* gradient = NQueryClass<NWLinearGradientBrush>(brush)) {
        NArray* stops = gradient->gradientStops();
        if (stops && stops->count() > 0)
            if (NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(0)))
                return NSmartPtr<NColor>(stop->color());
    }
    // Other kinds of brush and gradients without stops end here without a colour.
    return nullptr;
}

// Guards the divisions in calcMapTransform: zero, negative and NaN sizes are refused alike.
bool hasExtent(const NRect& rect) { return rect.size.width > 0 && rect.size.height > 0; }

} // namespace

GrafonMapDrawer::GrafonMapDrawer() = default;

GrafonMapDrawer::~GrafonMapDrawer()
{
    m_displayers = nullptr;
    m_pool = nullptr;
}

// ------------------------------------------------------------ render side

bool GrafonMapDrawer::keepsEveryChangeOfProp(int key) const
{
    // Highlighters of different points share this one key, so keeping just the last change would
    // lose those of the other points.
    return key == GrafonMapDrawerHighlighterPropKey || GrafonDrawer::keepsEveryChangeOfProp(key);
}

bool GrafonMapDrawer::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonMapDrawerHighlighterPropKey: {
        GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(value);
        if (!highlighter)
            return true;
        // The update gave point k the model index k and displayer k.
        const int64_t index = highlighter->addressNonatomic().modelIndex;
        NArray* subs = subObjectsNonatomic();
        // An index with no sub-object behind it is ignored, as is a sub-object that is not a map
        // displayer.
        if (subs && index >= 0 && uint64_t(index) < subs->count())
            if (GrafonMapDisplayer* displayer = NQueryClass<GrafonMapDisplayer>(subs->objectAtIndexNR(uint64_t(index))))
                displayer->setHighlighterNonatomic(highlighter);
        return true;
    }
    case GrafonMapDrawerBoundsPropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        // Without a rectangle the bounds become empty, and prepare then leaves out the map fit.
        m_mapBounds = rect ? rect->value() : NRect{NPoint{0, 0}, NSize{0, 0}};
        return true;
    }
    case GrafonMapDrawerBorderThicknessPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_mapBorderThickness = number ? number->floatValue() : 0.0f;
        return true;
    }
    default:
        return GrafonDrawer::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonMapDrawer::getValueForProp(int key) const
{
    switch (key) {
    case GrafonMapDrawerBoundsPropKey:
        return NGLRectValue::rectValue(m_mapBounds);
    case GrafonMapDrawerBorderThicknessPropKey:
        return NNumber::numberWithFloat(m_mapBorderThickness);
    default:
        return GrafonDrawer::getValueForProp(key);
    }
}

void GrafonMapDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (m_renderManager)
        setSelectionEffectKey(kSelectionEffectKey);
}

// The map fit is the right-hand factor, so map units are first brought into the unit frame and
// then placed by the drawer's own transform. It is worked out again on each call from the current
// frame bounds, so a resized frame needs no new update.
NTransform GrafonMapDrawer::prepare(NGLPrepareInfo* info)
{
    NTransform world = GrafonDrawer::prepare(info);
    if (hasExtent(m_mapBounds))
        world = world * calcMapTransform(m_mapBounds, m_mapBorderThickness, info->bounds);
    return world;
}

// ------------------------------------------------------------ properties

void GrafonMapDrawer::setMapBounds(const NRect& rect)
{
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), GrafonMapDrawerBoundsPropKey);
}

void GrafonMapDrawer::setMapBorderThickness(float thickness)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(thickness), GrafonMapDrawerBorderThicknessPropKey);
}

// Asks the render manager for the value instead of reading m_mapBounds, which is written on the
// render side. If the property is missing, the empty rectangle returned makes zoomToRect refuse.
NRect GrafonMapDrawer::mapBounds() const
{
    NSmartPtr<NGLRectValue> rect =
        m_renderManager->getAtomicValueFromObject<NGLRectValue>(this, GrafonMapDrawerBoundsPropKey);
    NAssert(rect != nullptr, "Core/GrafonMapDrawer", __LINE__, kMissingProp);
    return rect ? rect->value() : NRect{NPoint{0, 0}, NSize{0, 0}};
}

float GrafonMapDrawer::mapBorderThickness() const
{
    NSmartPtr<NNumber> thickness =
        m_renderManager->getAtomicValueFromObject<NNumber>(this, GrafonMapDrawerBorderThicknessPropKey);
    NAssert(thickness != nullptr, "Core/GrafonMapDrawer", __LINE__, kMissingProp);
    return thickness ? thickness->floatValue() : 0.0f;
}

// ------------------------------------------------------------ update side

void GrafonMapDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    GrafonDrawer::updateData();
    NMutableArray* all = series();
    if (!m_renderManager || !all || all->count() == 0)
        return;

    const uint64_t timeIndex = chart() ? uint64_t(chart()->timeIndex()) : 0;
    // The pool outlives single updates and does not shrink here. After five shapes and then three,
    // m_displayers holds three while the pool keeps five, ready for a later update with more
    // shapes.
    if (!m_pool)
        m_pool = NMutableArray::mutableArray();
    const uint64_t pooled = m_pool->count();
    // A new list each time, so that the array given to replaceSubObjects by the previous update is
    // not altered.
    m_displayers = NMutableArray::mutableArray();
    bool haveBounds = false;
    NRect bounds{NPoint{0, 0}, NSize{0, 0}};
    float thickest = 0;
    // Counts drawn shapes, not points: a skipped point does not advance it. It is at once the
    // index in m_displayers, the point's key and the model index of its address, and these must
    // stay equal.
    uint64_t k = 0;

    for (uint64_t s = 0; s < all->count(); ++s) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(all->objectAtIndexNR(s));
        NMutableArray* points = one ? one->points() : nullptr;
        if (!one || !one->visible() || !points)
            continue;
        const bool selectable = pointSelectionEnabled(one);
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            if (!state)
                continue;
            // The shape comes from the state at index 0 while the colours come from the current
            // state, so a shape set on a later state alone is not drawn.
            GrafonPointState* first = point->state(0);
            GrafonMapShape* shape = NQueryClass<GrafonMapShape>(first ? first->marker() : nullptr);
            if (!shape)
                continue;

            NSmartPtr<GrafonMapDisplayer> displayer;
            if (k < pooled) {
                displayer = NQueryClass<GrafonMapDisplayer>(m_pool->objectAtIndexNR(k));
                // A pooled displayer may now stand for another point, so the tooltip origins
                // attached to it earlier are removed before this point is anchored.
                displayer->updateCache();
                displayer->removeAllSubObjects();
            } else {
                displayer = m_renderManager->createDefaultGLObject<GrafonMapDisplayer>();
                // Appending keeps the pool index equal to k, because k reaches the old pool size
                // before the first new displayer is made.
                m_pool->addObject(displayer);
            }

            displayer->setBorders(createBorders(shape));
            NPoint centre{0, 0};
            // Also fills in the centre, so this call must come before setCentre and before the
            // pivot is built; without a usable polygon the centre stays (0, 0).
            displayer->setPolygons(createPolygons(shape->polygons(), shape->identifier(), centre));
            displayer->setCentre(centre);
            // attachTooltipOfPoint looks the displayer up in this list and gives up when the key
            // is not below the count, so it is added before the point is anchored.
            m_displayers->addObject(displayer);

            // Tooltips are attached by this position, so it is stored first.
            point->setKey(uint32_t(k));
            if (point->testControlPoint()) {
                GrafonModelAddress address;
                // The model index alone selects the region in setValueForProp. The vertex range
                // stays empty, since a highlight colours the whole displayer.
                address.modelIndex = int64_t(k);
                address.firstIndex = 0;
                address.count = 0;
                address.borderModelIndex = 0;
                // The same pivot is passed for old and new positions, so the anchor does not
                // travel during a transition.
                const NVector pivot{float(centre.x), float(centre.y), 0, 1};
                anchorPoint(point, &address, pivot, pivot, pivot, pivot);
            }
            displayer->setPoint(point);

            displayer->setColor(obtainColor(one, state));
            displayer->setBorderColor(obtainBorderColor(one, state));
            const float thickness = obtainBorderThickness(one, shape);
            displayer->setBorderThickness(thickness);
            if (!selectable)
                displayer->setSelectionColor(nullptr);

            // A shape without a point has no extent to add to the map.
            const NRect shapeBounds = shape->bounds();
            // The origin is tested as well as the size: a shape shrunk to one point elsewhere on
            // the map still counts towards the bounds.
            const bool empty = shapeBounds.size.width == 0 && shapeBounds.size.height == 0 && shapeBounds.origin.x == 0
                && shapeBounds.origin.y == 0;
            if (!empty) {
                // The first shape replaces the zero rectangle instead of being united with it;
                // otherwise (0, 0) could be taken for a part of the map.
                bounds = haveBounds ? NRectUnion(bounds, shapeBounds) : shapeBounds;
                haveBounds = true;
            }
            ++k;
            // The widest border of the map sets the margin that calcMapTransform leaves around it.
            thickest = std::max(thickest, thickness);
        }
    }

    replaceSubObjects(m_displayers);
    setMapBounds(bounds);
    setMapBorderThickness(thickest);

    // A zoom depends on the map bounds and border thickness, so the series apply theirs again
    // after the new values have been set.
    for (uint64_t s = 0; s < all->count(); ++s)
        if (GrafonMapSeries* map = NQueryClass<GrafonMapSeries>(all->objectAtIndexNR(s)))
            map->applyZoomToRect();
}

// The point's key must come from the current update, as it is used directly as the index of the
// displayer.
void GrafonMapDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPivot,
                                           const NVector& newPivot)
{
    if (!tooltip || !point || !m_displayers || point->key() >= m_displayers->count())
        return;
    GrafonMapDisplayer* displayer = NQueryClass<GrafonMapDisplayer>(m_displayers->objectAtIndexNR(point->key()));
    GrafonTooltipOrigin* origin = tooltip->origin();
    if (!displayer || !origin)
        return;
    NSmartPtr<NGLSceneObject> parent = origin->parent();
    // An origin hangs under one displayer at a time, so it leaves its former parent before it
    // joins the new one. When the parent is already right, just the pivots change.
    if (parent && parent.get() != displayer)
        parent->removeSubObject(origin);
    if (parent.get() != displayer)
        displayer->addSubObject(origin);
    origin->setOldPivot(oldPivot);
    origin->setNewPivot(newPivot);
}

// The highlighter is sent as a property value; setValueForProp passes it to the displayer named by
// its address.
void GrafonMapDrawer::addPointHighlighter(GrafonPointHighlighter* highlighter)
{
    if (!highlighter || !m_renderManager)
        return;
    highlighter->setRenderManager(m_renderManager);
    m_renderManager->addToTransaction(this, highlighter, GrafonMapDrawerHighlighterPropKey);
}

// ------------------------------------------------------------ zoom

bool GrafonMapDrawer::zoomToRect(const NRect& rect, float duration, float delay)
{
    if (!m_renderManager)
        return false;
    const NRect bounds = mapBounds();
    if (!hasExtent(bounds))
        return false;
    Grafon* grafon = chart();
    if (!grafon)
        return false;
    if (grafon->isFrameValid()) {
        zoomToRectInternal(rect, bounds, duration, delay);
    } else {
        // The fit depends on the viewport's size and aspect, so the call waits for a valid frame.
        // It carries the bounds read above, not those of a later update.
        grafon->queueCallRequiringValidFrame(
            NSmartPtr<NSelector>(new NSelectorT<GrafonMapDrawer, NRect, NRect, float, float>(
                this, &GrafonMapDrawer::zoomToRectInternal, rect, bounds, duration, delay)));
    }
    // True means the request was accepted; zoomToRectInternal can still leave the view alone, for
    // instance for an empty rectangle.
    return true;
}

void GrafonMapDrawer::zoomToRectInternal(NRect rect, NRect mapBounds, float duration, float delay)
{
    GrafonRotateRenderTree* tree = chart() ? chart()->viewport() : nullptr;
    // A zero-size rectangle has no fit: the view stays as it is.
    if (!tree || !hasExtent(rect) || !hasExtent(mapBounds))
        return;
    const NRect frame = tree->frame();
    if (!hasExtent(frame))
        return;
    const float t = mapBorderThickness();
    const NTransform whole = calcMapTransform(mapBounds, t, frame);
    const NTransform part = calcMapTransform(rect, t, frame);
    // The zoom is the ratio of two fits to the same frame. With a square frame, no border, a 100 x
    // 100 map and a 25 x 25 rectangle the x scales are 1/100 and 1/25, which gives 4.
    const float zoom = float(part.extractScaleX() / whole.extractScaleX());
    // The pivot is in frame units from 0 to 1. At a zoom of 1 or less the view stays centred;
    // above that the rectangle's centre is used, so 12.5 on a map from 0 to 100 that fills the
    // frame becomes 0.125.
    NPoint pivot{0.5, 0.5};
    if (zoom > 1) {
        NVector centre{float(rect.origin.x + rect.size.width * 0.5), float(rect.origin.y + rect.size.height * 0.5), 0,
                       1};
        whole.transform(centre);
        pivot = NPoint{centre.x, centre.y};
    }
    tree->setDirectionalZoomAnimated(zoom, zoom, duration, delay);
    tree->setPivotAnimated(pivot, duration, delay);
}

// Maps the bounds, centred and undistorted, into the unit frame. For a 200 x 100 frame, a 50 x 50
// map at the origin and no border, the x scale is 0.01 and the y scale 0.02, which is 2 frame
// units per map unit both ways; the map covers x from 0.25 to 0.75 and y from 0 to 1.
NTransform GrafonMapDrawer::calcMapTransform(const NRect& mapBounds, float borderThickness, const NRect& frame)
{
    // No extent gives no fit (a division by zero): the caller's transform
    // stays as it is.
    if (!hasExtent(mapBounds) || !hasExtent(frame))
        return NTransform();
    const float aF = float(frame.size.width / frame.size.height);
    const float aB = float(mapBounds.size.width / mapBounds.size.height);
    float sx, sy, s0, k;
    // The map is fitted by height when it is narrower in proportion than the frame, otherwise by
    // width. s0 is the extent along the fitted side, and k the map units per frame unit there.
    if (aB <= aF) {
        sx = float(frame.size.height / frame.size.width);
        sy = 1;
        s0 = float(mapBounds.size.height);
        k = float(mapBounds.size.height / frame.size.height);
    } else {
        sx = 1;
        sy = float(frame.size.width / frame.size.height);
        s0 = float(mapBounds.size.width);
        k = float(mapBounds.size.width / frame.size.width);
    }
    // Adds one border thickness on either side, converted to map units: with the map height 50,
    // frame height 100 and thickness 5, k is 0.5 and S becomes 55.
    const float S = 2 * k * borderThickness + s0;
    // S / sx and S / sy are the frame's sides in map units, so half of what the map leaves free
    // centres it. Taking off the origin moves the bounds to zero first.
    const float tx = float((S / sx - mapBounds.size.width) * 0.5 - mapBounds.origin.x);
    const float ty = float((S / sy - mapBounds.size.height) * 0.5 - mapBounds.origin.y);
    // The translation acts first, while the coordinates are still in map units; tx and ty would be
    // wrong after the scaling.
    return NTransform::makeScale(sx / S, sy / S, 1) * NTransform::makeTranslation(tx, ty, 0);
}

// ------------------------------------------------------------ geometry

NSmartPtr<NArray> GrafonMapDrawer::createPolygons(NArray* polygons, NString* identifier, NPoint& centre)
{
    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NGLModel* reference = nullptr;
    double largest = 0;
    for (uint64_t i = 0, n = polygons ? polygons->count() : 0; i < n; ++i) {
        GrafonMapPolygon* polygon = NQueryClass<GrafonMapPolygon>(polygons->objectAtIndexNR(i));
        if (!polygon)
            continue;
        NSmartPtr<GrafonMapContour> contour(polygon->area());
        NArray* holes = polygon->holes();
        // Each hole is bridged into the ring that already contains the earlier ones, so a later
        // bridge may start at a point of an earlier hole.
        for (uint64_t h = 0, holeCount = holes ? holes->count() : 0; h < holeCount; ++h)
            contour = joinContourWithHole(contour, NQueryClass<GrafonMapContour>(holes->objectAtIndexNR(h)));
        double area = 0;
        NSmartPtr<NGLModel> model = triangulate(contour, area);
        if (!model) {
            NLogImpl("Bad shape skipped for <%N>", identifier);
            continue;
        }
        models->addObject(model);
        // The first model is taken whatever its area, so that a region of zero area still gets a
        // centre. The plain pointer stays valid because the models array holds the model.
        if (!reference || area > largest) {
            reference = model;
            largest = area;
        }
    }
    if (reference)
        centre = calcCentroid(reference);
    return NArray::arrayWithArray(models);
}

NSmartPtr<NArray> GrafonMapDrawer::createBorders(GrafonMapShape* shape)
{
    // Borders are built from the separate rings, not from the joined contour, so the bridges to
    // the holes do not show up as lines.
    NSmartPtr<NMutableArray> borders = NMutableArray::mutableArray();
    NArray* polygons = shape ? shape->polygons() : nullptr;
    auto add = [&](GrafonMapContour* contour) {
        if (NSmartPtr<NGLModel> border = createBorder(contour))
            borders->addObject(border);
    };
    for (uint64_t i = 0, n = polygons ? polygons->count() : 0; i < n; ++i) {
        GrafonMapPolygon* polygon = NQueryClass<GrafonMapPolygon>(polygons->objectAtIndexNR(i));
        if (!polygon)
            continue;
        add(polygon->area());
        NArray* holes = polygon->holes();
        for (uint64_t h = 0, holeCount = holes ? holes->count() : 0; h < holeCount; ++h)
            add(NQueryClass<GrafonMapContour>(holes->objectAtIndexNR(h)));
    }
    return NArray::arrayWithArray(borders);
}

NSmartPtr<NGLModel> GrafonMapDrawer::createBorder(GrafonMapContour* contour)
{
    // The strip builder needs two points; a shorter ring has no border.
    if (!contour || contour->count() < 2)
        return nullptr;
    const std::vector<NPoint>& points = contour->points();
    // Four floats a point, as in the triangle models: x, y and two that keep the zero they start
    // with.
    std::vector<float> vertices(points.size() * kStride, 0.0f);
    for (size_t i = 0; i < points.size(); ++i) {
        vertices[i * kStride] = float(points[i].x);
        vertices[i * kStride + 1] = float(points[i].y);
    }
    return NGLModel::lineStripModel(mapModelSettings(), vertices.data(), uint32_t(vertices.size()), nullptr, 0, true);
}

// Turns a ring with a hole into one ring by walking to the hole, around it and back. With ring A B
// C D A, hole h0 h1 h2 h0 and B nearest to h0, the result is A B h0 h1 h2 h0 B C D A, ten points.
// The hole's points keep their order, so it has to run opposite to the outer ring for the joined
// ring to enclose the right area.
NSmartPtr<GrafonMapContour> GrafonMapDrawer::joinContourWithHole(GrafonMapContour* contour, GrafonMapContour* hole)
{
    // Without a ring point there is no bridge: the ring stays as it is
    // (and is then refused by the triangulation).
    if (!hole || hole->count() == 0 || !contour || contour->count() == 0)
        return NSmartPtr<GrafonMapContour>(contour);
    const std::vector<NPoint>& ring = contour->points();
    const std::vector<NPoint>& inner = hole->points();
    const NPoint start = inner.front();
    double nearest = kFarAway;
    size_t n = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const double dx = ring[i].x - start.x;
        const double dy = ring[i].y - start.y;
        const double d = dx * dx + dy * dy;
        // The strict comparison keeps the first of equally near points. In an exactly closed ring
        // the closing repeat therefore cannot win over the first point.
        if (d < nearest) {
            nearest = d;
            n = i;
        }
    }
    const size_t m = ring.size();
    NSmartPtr<GrafonMapContour> joined = GrafonMapContour::contourWithPointsCount(inner.size() + m + 1);
    for (size_t i = 0; i <= n; ++i)
        joined->addPoint(ring[i]);
    for (const NPoint& point : inner)
        joined->addPoint(point);
    // The bridge point is added a second time, which makes the way back; the rest of the ring
    // follows.
    if (n != m - 1)
        for (size_t i = n; i < m; ++i)
            joined->addPoint(ring[i]);
    return joined;
}

// The shoelace sum, positive for a ring that runs counterclockwise with y upwards: the unit square
// (0,0) (1,0) (1,1) (0,1) gives 1. Starting from the last point includes the closing edge, and a
// repeated closing point adds nothing.
double GrafonMapDrawer::calcPolyArea(GrafonMapContour* contour)
{
    if (!contour || contour->count() == 0)
        return 0;
    const std::vector<NPoint>& points = contour->points();
    double sum = 0;
    NPoint previous = points.back();
    for (const NPoint& point : points) {
        sum += previous.x * point.y - previous.y * point.x;
        previous = point;
    }
    return 0.5 * sum;
}

// In a clockwise ring 1 marks a convex corner, -1 a reflex one and 0 a straight one: (0,0) (0,1)
// (1,1) gives t = 1. Adding size before subtracting keeps the unsigned index from wrapping below
// zero.
void GrafonMapDrawer::classifyVertex(const std::vector<NPoint>& points, std::vector<VertexMetaData>& list, uint64_t i)
{
    const uint64_t size = list.size();
    const NPoint& P = points[list[(i + size - 1) % size].index];
    const NPoint& Q = points[list[i].index];
    const NPoint& R = points[list[(i + 1) % size].index];
    const double t = (Q.y - P.y) * R.x + (P.y - R.y) * Q.x + (R.y - Q.y) * P.x;
    list[i].type = t > 0 ? 1 : (t < 0 ? -1 : 0);
}

bool GrafonMapDrawer::isEarTip(const std::vector<NPoint>& points, const std::vector<VertexMetaData>& list, uint64_t i)
{
    // Straight corners pass this test, so points in line with their neighbours can be cut off too,
    // as triangles without area.
    if (list[i].type == -1)
        return false;
    const uint64_t size = list.size();
    const uint64_t before = (i + size - 1) % size;
    const uint64_t after = (i + 1) % size;
    // True when three vertices are left: they are the last triangle, with no other point to test.
    if ((after + 1) % size == before)
        return true;
    const NPoint& A = points[list[before].index];
    const NPoint& B = points[list[i].index];
    const NPoint& D = points[list[after].index];
    const NPoint DA = minus(D, A);
    const NPoint AB = minus(A, B);
    const NPoint BD = minus(B, D);
    for (uint64_t j = (after + 1) % size; j != before; j = (j + 1) % size) {
        // Convex vertices can be passed over, because when part of a simple ring reaches into the
        // triangle, a corner that is not convex lies in it as well.
        if (list[j].type == 1)
            continue;
        const NPoint& P = points[list[j].index];
        // A point is inside when none of the three products is negative. For A (0,0), B (0,1), D
        // (1,1) the point (0.25, 0.75) gives 0.5, 0.25 and 0.25. Edges and corners count as
        // inside, so a repeated bridge point that is not convex also blocks the ear.
        if (cross(DA, minus(P, A)) >= 0 && cross(AB, minus(P, B)) >= 0 && cross(BD, minus(P, D)) >= 0)
            return false;
    }
    return true;
}

uint64_t GrafonMapDrawer::findEarTip(const std::vector<NPoint>& points, const std::vector<VertexMetaData>& list)
{
    for (uint64_t i = 0; i < list.size(); ++i)
        if (isEarTip(points, list, i))
            return i;
    // Without a proper ear, as can happen when a ring crosses itself, any corner that is not
    // reflex is taken, and failing that the first. Some vertex is thus cut on each call, which is
    // what ends the loop in triangulate.
    for (uint64_t i = 0; i < list.size(); ++i)
        if (list[i].type != -1)
            return i;
    return 0;
}

// The corners are written as next, tip, previous, which turns the clockwise order of the ring into
// counterclockwise triangles. The neighbours are read before the erase shifts the list.
void GrafonMapDrawer::cutEarTip(std::vector<VertexMetaData>& list, uint64_t b, std::vector<uint32_t>& indices)
{
    const uint64_t size = list.size();
    indices.push_back(list[(b + 1) % size].index);
    indices.push_back(list[b].index);
    indices.push_back(list[(b == 0 ? size : b) - 1].index);
    list.erase(list.begin() + ptrdiff_t(b));
}

// Cuts the ring into n - 2 triangles over its n distinct points. The area is written once the
// point checks have passed, so a null result leaves the caller's value as it was.
NSmartPtr<NGLModel> GrafonMapDrawer::triangulate(GrafonMapContour* contour, double& area)
{
    // The first letter of "сontour" in these lines is U+0441.
    if (!contour) {
        NLogImpl("Triangulation: no \xD1\x81ontour");
        return nullptr;
    }
    if (contour->count() == 0) {
        NLogImpl("Triangulation: no points in \xD1\x81ontour");
        return nullptr;
    }
    const std::vector<NPoint>& points = contour->points();
    uint64_t n = points.size();
    if (std::fabs(points.front().x - points.back().x) < kClosingTolerance
        && std::fabs(points.front().y - points.back().y) < kClosingTolerance)
        --n;
    // Tested after the closing point is dropped: three positions whose last repeats the first
    // leave n = 2 and are refused.
    if (n <= 2) {
        NLogImpl("Triangulation: \xD1\x81ontour is not a polygon");
        return nullptr;
    }

    const uint32_t floatCount = uint32_t(n * kStride);
    std::unique_ptr<float[]> vertices(new float[floatCount]);
    for (uint64_t i = 0; i < n; ++i) {
        float* v = vertices.get() + i * kStride;
        v[0] = float(points[i].x);
        v[1] = float(points[i].y);
        v[2] = 0;
        v[3] = 0;
    }
    // The sign gives the ring's direction and the size goes to the caller, which uses it to choose
    // the polygon that provides the centre.
    const double signedArea = calcPolyArea(contour);
    area = signedArea < 0 ? -signedArea : signedArea;

    // The working ring runs clockwise.
    std::vector<VertexMetaData> list(n);
    // The vertices keep their order and just the indices turn: four counterclockwise points give 3
    // 2 1 0, four clockwise ones 0 1 2 3.
    for (uint64_t i = 0; i < n; ++i)
        list[i].index = uint32_t(signedArea < 0 ? i : n - 1 - i);
    for (uint64_t i = 0; i < n; ++i)
        classifyVertex(points, list, i);

    std::vector<uint32_t> indices;
    // Each cut and the final triangle add three indices, so six points give four triangles and
    // twelve indices.
    indices.reserve(3 * (n - 2));
    while (list.size() > 3) {
        const uint64_t b = findEarTip(points, list);
        cutEarTip(list, b, indices);
        const uint64_t size = list.size();
        // A cut changes the angles of its two neighbours alone. After the erase the next vertex
        // stands at b, or at 0 when the last was cut, and the previous one at b - 1: with five
        // left after cutting b = 0 these are 0 and 4.
        classifyVertex(points, list, (b == 0 ? size : b) - 1);
        classifyVertex(points, list, b == size ? 0 : b);
    }
    // The remaining three are written backwards for the same counterclockwise order as in
    // cutEarTip.
    indices.push_back(list[2].index);
    indices.push_back(list[1].index);
    indices.push_back(list[0].index);

    const uint32_t indexCount = uint32_t(indices.size());
    std::unique_ptr<uint32_t[]> indexArray(new uint32_t[indexCount]);
    std::copy(indices.begin(), indices.end(), indexArray.get());
    return NGLModel::modelSettingVerticesAndIndices(mapModelSettings(), std::move(vertices), floatCount,
                                                    std::move(indexArray), indexCount, false);
}

// The weight is the sum of the squared sides, not the area: a 3-4-5 triangle weighs 50. The
// parameter first is a position in the index array, so the caller passes three times the triangle
// number.
void GrafonMapDrawer::triangleProps(const float* vertices, const uint32_t* indices, uint32_t stride, uint32_t first,
                                    NPoint* corners, double& weight)
{
    for (int c = 0; c < 3; ++c) {
        const float* v = vertices + size_t(indices[first + c]) * stride;
        corners[c] = NPoint{double(v[0]), double(v[1])};
    }
    auto squared = [](const NPoint& a, const NPoint& b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    weight = squared(corners[0], corners[2]) + squared(corners[1], corners[0]) + squared(corners[2], corners[1]);
}

// Averages the triangles' midpoints by weight in two passes: the first finds the largest weight,
// the second uses triangles above a third of it. With weights 90, 40 and 20 the limit is 30 and
// the last is left out, so small pieces do not pull the anchor. The result is not the true centre
// of area and can lie outside a concave region.
NPoint GrafonMapDrawer::calcCentroid(NGLModel* model)
{
    if (!model || model->indexCount() < 3 || !model->vertices())
        return NPoint{0, 0};
    const uint32_t stride = model->vertexComponents();
    const uint32_t triangles = model->indexCount() / 3;
    double largest = 0;
    NPoint corners[3];
    double weight = 0;
    for (uint32_t t = 0; t < triangles; ++t) {
        triangleProps(model->vertices(), model->indices(), stride, t * 3, corners, weight);
        largest = std::max(largest, weight);
    }
    double sum = 0, x = 0, y = 0;
    for (uint32_t t = 0; t < triangles; ++t) {
        triangleProps(model->vertices(), model->indices(), stride, t * 3, corners, weight);
        // The strict comparison also drops every triangle when the largest weight is 0, which
        // leads to the fallback below.
        if (!(weight > largest / 3))
            continue;
        sum += weight;
        x += weight * (corners[0].x + corners[1].x + corners[2].x) / 3;
        y += weight * (corners[0].y + corners[1].y + corners[2].y) / 3;
    }
    // Every triangle of no size: all corners are one point.
    if (!(sum > 0))
        return NPoint{double(model->vertices()[0]), double(model->vertices()[1])};
    return NPoint{x / sum, y / sum};
}

// ------------------------------------------------------------ colours

NSmartPtr<NColor> GrafonMapDrawer::obtainColor(GrafonSolidSeries* series, GrafonPointState* state)
{
    // The state's brush comes before the series brush, and the scale is asked when neither exists.
    NWBrush* brush = state ? state->brush() : nullptr;
    if (!brush && series)
        brush = series->brush();
    // A brush that yields no colour still ends the search: the scale is not tried after it.
    if (brush)
        return colorOfBrush(brush);
    NWBrushScale* scale = series ? series->scale() : nullptr;
    if (!scale) {
        // A shape without fill or border colour leaves no mark.
        if (series && !series->borderBrush() && !(state && state->borderBrush()))
            series->noteUnseen("map series", "a brush, a brush scale or a border brush");
        return nullptr;
    }
    const double value = state ? state->value() : 0;
    // Past the scale's last boundary without a brush there, this is
    // transparent black.
    if (scale->isGradient())
        return scale->colorForValueArray(value);
    // A scale that is not a gradient supplies a whole brush for the value, reduced to a single
    // colour like the other brushes.
    NSmartPtr<NWBrush> band = scale->brushForValue(NNumber::numberWithDouble(value).get());
    return colorOfBrush(band);
}

// Follows the same order as the fill, state before series, but without a scale: with no border
// brush there is no colour.
NSmartPtr<NColor> GrafonMapDrawer::obtainBorderColor(GrafonSolidSeries* series, GrafonPointState* state)
{
    NWBrush* brush = state ? state->borderBrush() : nullptr;
    if (!brush && series)
        brush = series->borderBrush();
    return brush ? colorOfBrush(brush) : nullptr;
}

// A positive thickness on the shape wins. Zero on the shape means no value of its own, so with a
// series thickness of 2 it is drawn at 2.
float GrafonMapDrawer::obtainBorderThickness(GrafonSolidSeries* series, GrafonMapShape* shape)
{
    const float own = shape ? float(shape->borderThickness()) : 0.0f;
    if (own > 0)
        return own;
    return series ? series->borderThickness() : 0.0f;
}
