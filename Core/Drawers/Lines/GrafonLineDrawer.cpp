/*
 * Turns line series into strips of vertices that each hold a new and an old position and colour,
 * so that a change of data can be animated. For each series updateData has buildSeries resolve the
 * points, store them in a cache row, compare them with the last update's row and fill the shared
 * strip, which is cut into models at a size limit. buildRudiments then makes strips for points
 * that have gone. It relies on the used marks and end positions left by buildSeries, and on the
 * old cache still being in place. Models, thicknesses and dashes are posted as three arrays that
 * must match index by index.
 */
#include "GrafonLineDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonDataSmoother.h"
#include "GrafonLineDash.h"
#include "GrafonLineSeries.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonLineCacheRow);
N_DEFINE_CLASSNAME(GrafonLineDrawer);

namespace {

// One component of A blended towards B by t: one the two share is that
// component exactly (the weighted sum of a value with itself may miss it by
// a bit), so that a line of one colour has that colour at every point.
float blendComponent(float a, float b, float t) { return a == b ? a : a * (1 - t) + b * t; }

// Red, green and blue of A blended towards B by t; alpha stays.
void blendColor(GrafonVector& color, const GrafonVector& a, const GrafonVector& b, float t)
{
    // With 0.2 in A, 0.6 in B and t 0.25, a component becomes 0.2 * 0.75 + 0.6 * 0.25 = 0.3.
    color.x = blendComponent(a.x, b.x, t);
    color.y = blendComponent(a.y, b.y, t);
    color.z = blendComponent(a.z, b.z, t);
}

void putPosition(float (&to)[3], uint8_t& cached, const GrafonVector& vector)
{
    // w is not kept; positionAt gives it back as 0.
    to[0] = vector.x, to[1] = vector.y, to[2] = vector.z;
    cached = vector.cached;
}

GrafonVector positionAt(const float (&from)[3], uint8_t cached)
{
    return GrafonVector(from[0], from[1], from[2], 0, cached != 0);
}

bool sameBits(const GrafonVector& a, const GrafonVector& b)
{
    // The components are copied out so that the cached flag takes no part. Comparing bits tells 0
    // from -0 and finds a NaN equal to itself, which == would not.
    const float one[4] = {a.x, a.y, a.z, a.w};
    const float other[4] = {b.x, b.y, b.z, b.w};
    return std::memcmp(one, other, sizeof(one)) == 0;
}

} // namespace

uint64_t GrafonLineCacheRow::usedCount() const
{
    return uint64_t(std::count_if(entries.begin(), entries.end(), [](const Entry& entry) { return entry.used; }));
}

GrafonVector GrafonLineCacheRow::blendAt(float y) const
{
    GrafonVector color(0, 0, 0, m_alpha);
    // Must stay the same calculation as the brush blend in buildSeries, clamping included, because
    // storeColor leaves out a colour when this gives the same bits.
    blendColor(color, blendFrom, blendTo, std::clamp(y, 0.0f, 1.0f));
    return color;
}

GrafonVector GrafonLineCacheRow::colorAt(uint64_t k) const
{
    // k must be below entries.size(). While no colours are held, the colour is worked out again
    // from the stored height.
    const Entry& entry = entries[k];
    GrafonVector color = k < colors.size() ? GrafonVector(colors[k][0], colors[k][1], colors[k][2], colors[k][3])
                                           : blendAt(entry.position[1]);
    color.cached = entry.colorCached;
    return color;
}

void GrafonLineCacheRow::storeColor(uint64_t k, const GrafonVector& color)
{
    // An empty colors array means that every colour so far equals the row's blend. The entry's
    // position must be stored before this call, since the blend is taken from its y.
    if (colors.empty()) {
        // The row's first colour sets the alpha for all its blends; a later colour with another
        // alpha fails the comparison and makes the row hold its colours one by one.
        if (!m_hasAlpha) {
            m_alpha = color.w;
            m_hasAlpha = true;
        }
        if (sameBits(blendAt(entries[k].position[1]), color))
            return;
        // From here on each colour is held: those stored so far are blends.
        colors.reserve(entries.capacity());
        colors.resize(entries.size());
        for (uint64_t e = 0; e < entries.size(); ++e) {
            const GrafonVector blend = blendAt(entries[e].position[1]);
            colors[e] = {blend.x, blend.y, blend.z, blend.w};
        }
    }
    // Entries may have been added since the colours were first held, so the array catches up
    // before k is written.
    if (colors.size() < entries.size())
        colors.resize(entries.size());
    colors[k] = {color.x, color.y, color.z, color.w};
}

// The working state of one update.
struct GrafonLineDrawer::Build {
    Grafon* chart = nullptr;
    GrafonCartesianSystem* system = nullptr;
    NGLRenderManager* manager = nullptr;
    // Null in streaming mode: nothing is stored then, and the next update finds no earlier state.
    NSmartPtr<NMutableArray> cache;
    NSmartPtr<NMutableArray> models;
    NSmartPtr<NMutableArray> thicknesses;
    NSmartPtr<NMutableArray> dashes;
    // Markers and probes both go in here, and it becomes the drawer's sub-objects once the series
    // are built.
    NSmartPtr<NMutableArray> displayers;
    std::unique_ptr<GrafonProbeBatcher> probes;
    // The update's places, as the probe batches read them.
    std::shared_ptr<const GrafonPointPlaces> places;
    // The position each series' line ended at, by series index.
    std::vector<GrafonVector> endPositions;
    // Stays false for a series that drew nothing, so that its default end position is not used.
    std::vector<bool> hasEnd;
    // The rows of the series being drawn: the update's (made when its
    // first point is stored, with room for `rowPoints`) and the last
    // update's.
    GrafonLineCacheRow* row = nullptr;
    GrafonLineCacheRow* previousRow = nullptr;
    uint64_t rowPoints = 0;
    // The series' two colours, which its points' colours most often blend.
    GrafonVector blendFrom;
    GrafonVector blendTo;
    // The old position of the latest point that was also in the last update; points new to the
    // line start from it.
    GrafonVector carriedOld;
    NVector probeScale{20, 20, 20, 1};
    int32_t probeModelKey = kProbeModelKey2D;
    uint64_t timeIndex = 0;
    int32_t axesType = 0;
    // The number of vertices at which a strip is closed and a new one begun.
    int64_t limit = 0;
    bool sameSeriesCount = false;
    // Each of the two effects is posted at most once an update, by the first strip that needs it.
    bool plainToPost = true;
    bool dashedToPost = true;
};

GrafonLineDrawer::GrafonLineDrawer() : m_strip(kFloatsPerVertex) {}

GrafonLineDrawer::~GrafonLineDrawer() = default;

void GrafonLineDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    // Not drawn yet: the field is still the update side's.
    m_borderPrimitiveType = NGLPolygonType(6);
}

void GrafonLineDrawer::getSettings()
{
    NSmartPtr<GrafonLineSeriesSettings> settings = chart()->seriesSettings<GrafonLineSeriesSettings>();
    // buildSeries tells just 0 from the rest: with 0 a new point rises from the zero line,
    // otherwise it comes in from x 0.
    m_animationType = uint64_t(int64_t(settings->animationType));
}

// Leaves z as it is; buildSeries calls this for every drawn point when the values are not
// absolute.
void GrafonLineDrawer::shiftPos(float&, uint64_t, uint64_t) {}

void GrafonLineDrawer::appendVertex(const GrafonVector& newPosition, float newLength, float oldLength,
                                    const GrafonVector& oldPosition, const GrafonVector& newColor,
                                    const GrafonVector& oldColor)
{
    // The order must match the component sizes set in updateData: position 4, lengths 2, old
    // position 3, new colour 4, old colour 4, 17 floats in all. extendStripBox also counts on the
    // old position starting at float 6.
    float v[kFloatsPerVertex];
    v[0] = newPosition.x, v[1] = newPosition.y, v[2] = newPosition.z, v[3] = 0;
    v[4] = newLength, v[5] = oldLength;
    v[6] = oldPosition.x, v[7] = oldPosition.y, v[8] = oldPosition.z;
    v[9] = newColor.x, v[10] = newColor.y, v[11] = newColor.z, v[12] = newColor.w;
    v[13] = oldColor.x, v[14] = oldColor.y, v[15] = oldColor.z, v[16] = oldColor.w;
    m_strip.addPoint(v);
    extendStripBox(v);
}

void GrafonLineDrawer::cachePoint(Build& build, uint64_t i, uint64_t j, float thickness)
{
    // Takes the point from storage.current and leaves the state it starts from in
    // storage.previous. buildSeries must have set both position and colour before.
    NMutableArray* cache = build.cache;
    if (!cache)
        return;
    GrafonVectorStorage& storage = *vectorStorage();
    if (!build.row) {
        // Rows are found by series index, so skipped series before this one get empty rows. If
        // series 0 is hidden and series 1 stores a point, the cache has two rows and the first has
        // no entries.
        while (cache->count() <= i)
            cache->addObject(NNew<GrafonLineCacheRow>());
        build.row = NQueryClass<GrafonLineCacheRow>(cache->objectAtIndexNR(i));
        build.row->entries.reserve(build.rowPoints);
        // Both ends of the blend have to be in the row before storeColor compares the first colour
        // with it.
        build.row->blendFrom = build.blendFrom;
        build.row->blendTo = build.blendTo;
    }
    std::vector<GrafonLineCacheRow::Entry>& entries = build.row->entries;
    // Points without a state are not cached, so j can jump ahead; the entries in between keep
    // stored at 0 and are passed over later.
    if (entries.size() <= j)
        entries.resize(j + 1, GrafonLineCacheRow::Entry{});
    // Taken after the resize, which can move the entries.
    GrafonLineCacheRow::Entry& entry = entries[j];
    putPosition(entry.position, entry.positionCached, storage.current[0]);
    entry.colorCached = storage.current[1].cached;
    build.row->storeColor(j, storage.current[1]);
    entry.stored = 1;
    build.row->borderThickness = thickness;

    GrafonLineCacheRow::Entry* previous =
        build.previousRow && j < build.previousRow->entries.size() ? &build.previousRow->entries[j] : nullptr;
    if (previous && previous->stored) {
        const GrafonVector was[2] = {positionAt(previous->position, previous->positionCached),
                                     build.previousRow->colorAt(j)};
        // Position and colour are decided separately: one marked cached starts from the last
        // update's value, one that is not starts at its present value and so does not change.
        for (int k = 0; k < 2; ++k)
            storage.previous[k] = storage.current[k].cached ? was[k] : storage.current[k];
        // Marks the old entry as still alive; buildRudiments draws those left unmarked as
        // vanishing.
        previous->used = 1;
        return;
    }
    // A new point grows from zero.
    for (int k = 0; k < 2; ++k) {
        storage.previous[k] = storage.current[k];
        // The cleared flag tells buildSeries that this point has no earlier position, and it then
        // picks a start of its own.
        storage.previous[k].cached = 0;
    }
    storage.previous[0].y = 0;
    storage.previous[0].w = 0;
}

void GrafonLineDrawer::extendStripBox(const float* vertex)
{
    if (m_stripBoxEmpty) {
        // Values 0 to 2 are the smallest x, y and z, 3 to 5 the largest. The first vertex sets
        // both and then goes through the loop below as well, which adds its old position.
        for (int k = 0; k < 3; ++k)
            m_stripBox[k] = m_stripBox[3 + k] = vertex[k];
        m_stripBoxEmpty = false;
    }
    for (int k = 0; k < 3; ++k) {
        // Both positions count, so the box holds any place on the straight way between them. A
        // vertex going from y 0.1 to 0.8 widens the box to cover both.
        m_stripBox[k] = std::min({m_stripBox[k], vertex[k], vertex[6 + k]});
        m_stripBox[3 + k] = std::max({m_stripBox[3 + k], vertex[k], vertex[6 + k]});
    }
}

NSmartPtr<NGLModel> GrafonLineDrawer::takeStripModel()
{
    NSmartPtr<NGLModel> model = m_strip.takeModel(m_modelSettings);
    NGLBoundingBox box;
    // The box is made from its lowest corner and its extent, not from two corners.
    box.make(m_stripBox[0], m_stripBox[1], m_stripBox[2], double(m_stripBox[3]) - double(m_stripBox[0]),
             double(m_stripBox[4]) - double(m_stripBox[1]), double(m_stripBox[5]) - double(m_stripBox[2]));
    model->setBoundingBox(box);
    // The next vertex starts a new box; otherwise the next model's box would also cover this one.
    m_stripBoxEmpty = true;
    // Nothing reads the model's arrays once drawn: where its buffer can
    // give them back, it lets them go, so that a long line's vertices are
    // not held twice.
    model->setReleasesArraysOnceLinked(true);
    return model;
}

void GrafonLineDrawer::resetStrip()
{
    m_strip.reset();
    m_stripBoxEmpty = true;
}

bool GrafonLineDrawer::borderModelInView(NGLModel* model, const NTransform& mvp, const float* pixelSize,
                                         float width) const
{
    const NGLBoundingBox& box = model->boundingBox();
    // Whatever can't be judged counts as in view, since a model drawn needlessly costs less than a
    // line missing. Written as !(size > 0), the test catches NaN as well.
    if (box.undefined() || !(pixelSize[0] > 0) || !(pixelSize[1] > 0))
        return true;
    // A joint moves a vertex up to twice the half width away from its
    // place (the effect keeps the mitre within that), and the projection
    // may snap it by a pixel more.
    const double reach = 2 * std::fabs(double(width)) + 2;
    // Device coordinates run from -1 to 1, so a pixel is 2 divided by the size. A width of 3 gives
    // a reach of 8, which is 0.02 on a view 800 pixels wide.
    const double marginX = 2 * reach / double(pixelSize[0]);
    const double marginY = 2 * reach / double(pixelSize[1]);
    // A box reaching behind the eye (or not a number) is not judged.
    double bounds[4];
    if (!deviceBounds(box, mvp, bounds))
        return true;
    // Out of view means wholly beyond one edge, margin included. The bounds are lowest x, lowest
    // y, highest x, highest y.
    return !(bounds[2] < -1 - marginX || bounds[0] > 1 + marginX || bounds[3] < -1 - marginY
             || bounds[1] > 1 + marginY);
}

void GrafonLineDrawer::addBorderVertex(const GrafonVector& oldPosition, const GrafonVector& newPosition,
                                       const GrafonVector& oldColor, const GrafonVector& newColor,
                                       const GrafonVector& lastOld, const GrafonVector& lastNew, float* oldLength,
                                       float* newLength)
{
    // The rudiments pass null lengths, and their vertices get 0 for both.
    const bool lengths = oldLength && newLength;
    // The totals live in the caller and grow by the distance from the last vertex, separately for
    // the old and the new course. A vertex repeated in place adds nothing.
    if (lengths) {
        *oldLength += GrafonDistance(oldPosition, lastOld);
        *newLength += GrafonDistance(newPosition, lastNew);
    }
    // Here the new position and colour come before the old, the reverse of this method's own
    // order; the types are the same, so the compiler would not notice a swap.
    appendVertex(newPosition, lengths ? *newLength : 0, lengths ? *oldLength : 0, oldPosition, newColor, oldColor);
}

int64_t GrafonLineDrawer::vertexLimit()
{
    // The strip builder writes every vertex twice and the ends twice more.
    const uint64_t builderVertices = (GrafonModel::floatLimit() - 1) / kFloatsPerVertex;
    // With room for 104 builder vertices, (104 - 4) / 2 = 50 points of the line fit.
    const int64_t doubled = builderVertices > 4 ? int64_t((builderVertices - 4) / 2) : 0;
    // The headroom is for vertices a point adds before restartIfNeeded is next asked, as a point
    // beside a gap adds two. The result is at least 2, the fewest that make a strip.
    return std::max<int64_t>(2, std::min(doubled, kMostStripVertices) - kVerticesPerPointHeadroom);
}

void GrafonLineDrawer::restartIfNeeded(NMutableArray* models, NMutableArray* thicknesses, NMutableArray* dashes,
                                       int64_t limit)
{
    const uint64_t count = stripVertexCount();
    // Runs after each point, so a strip may pass the limit by the vertices of one point.
    if (count < 2 || int64_t(count) < limit)
        return;
    float last[kFloatsPerVertex];
    // Copied out first, because takeStripModel hands over the strip's contents.
    std::copy_n(m_strip.lastPoint(), kFloatsPerVertex, last);
    models->addObject(takeStripModel());
    // The new strip needs its own thickness and dash, or the arrays would fall out of step with
    // the models. If nothing is added to it, finishStrip takes these entries away again.
    if (thicknesses->count() > 0)
        thicknesses->addObject(thicknesses->lastObject());
    if (dashes->count() > 0)
        dashes->addObject(dashes->lastObject());
    // The strip goes on from the last vertex, most likely for another
    // whole model.
    m_strip.reserve(uint64_t(limit + kVerticesPerPointHeadroom));
    // The repeated vertex joins the two models without a gap and carries the lengths on. It goes
    // round appendVertex, so the box is extended by hand below.
    m_strip.addPoint(last);
    extendStripBox(last);
}

void GrafonLineDrawer::finishStrip(Build& build, bool entriesAppended)
{
    // The open strip's thickness and dash are already in their arrays. With two or more vertices
    // its model joins them; with fewer there is no model, and both entries are removed.
    if (stripVertexCount() >= 2) {
        build.models->addObject(takeStripModel());
    } else if (entriesAppended) {
        build.thicknesses->removeLastObject();
        build.dashes->removeLastObject();
    }
    resetStrip();
}

void GrafonLineDrawer::postEffect(Build& build, bool dashed)
{
    bool& toPost = dashed ? build.dashedToPost : build.plainToPost;
    if (!toPost)
        return;
    // Cleared before the manager is tested, so the effect counts as dealt with even when there is
    // nowhere to post it.
    toPost = false;
    if (!build.manager)
        return;
    NGLShaderRepo* repository = build.manager->shaderRepo();
    build.manager->addToTransaction(
        this, repository ? repository->effectForKey(dashed ? kDashedLineEffectKey : kLineEffectKey) : nullptr,
        dashed ? GrafonSolidDrawerDashedBorderEffectPropKey : GrafonSolidDrawerBorderEffectPropKey);
}

void GrafonLineDrawer::placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter)
{
    // The key is an index into the places, but it may stem from another update or drawer. The
    // place must therefore name this very point before its positions are used, which also turns
    // away a null point with index 0.
    const uint32_t index = point ? point->key() : 0;
    if (!highlighter || !m_places || index >= m_places->size() || (*m_places)[index].point != point)
        return;
    const GrafonPointPlace& place = (*m_places)[index];
    highlighter->oldTooltipAnchor = NVector(place.oldPosition[0], place.oldPosition[1], place.oldPosition[2], 1);
    highlighter->newTooltipAnchor = NVector(place.newPosition[0], place.newPosition[1], place.newPosition[2], 1);
    highlighter->oldLabelAnchor = highlighter->oldTooltipAnchor;
    highlighter->newLabelAnchor = highlighter->newTooltipAnchor;
}

void GrafonLineDrawer::updateData()
{
    // Dropped before the base update, so that until the new places exist, or if this update ends
    // early, placeNewHighlighter finds nothing and leaves a highlighter alone.
    m_places = nullptr;
    GrafonConnectedPointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0)
        return;

    GrafonVectorStorage& storage = *vectorStorage();
    // Slot 0 is the position and slot 1 the colour, in both current and previous.
    storage.initWithCount(2);
    getSettings();
    Build build;
    build.chart = grafon;
    build.system = grafon->cartesianSystem();
    build.manager = renderManager();
    // A negative (or NaN) time index reads the first states.
    const float time = grafon->timeIndex();
    build.timeIndex = time > 0 ? uint64_t(time) : 0;
    m_drawIn3D = grafon->drawIn3D();
    if (!grafon->streamingMode())
        build.cache = NMutableArray::mutableArray();
    build.models = NMutableArray::mutableArray();
    build.thicknesses = NMutableArray::mutableArray();
    build.dashes = NMutableArray::mutableArray();
    build.displayers = NMutableArray::mutableArray();
    const uint64_t seriesCount = series()->count();
    // Room for the place of every point, in places of the update's own:
    // the last update's probe batches may still read theirs.
    uint64_t pointCount = 0;
    // The sum is an estimate for reserve, so hidden series are counted too.
    for (uint64_t i = 0; i < seriesCount; ++i)
        if (GrafonSeries* one = NQueryClass<GrafonSeries>(series()->objectAtIndexNR(i)); one && one->points())
            pointCount += one->points()->count();
    m_places = std::make_shared<GrafonPointPlaces>();
    m_places->reserve(pointCount);
    // Has to follow reserve, which provides the memory the hint is about.
    NAdviseHugePages(m_places->data(), m_places->capacity() * sizeof(GrafonPointPlace));
    build.places = m_places;
    build.endPositions.assign(seriesCount, GrafonVector());
    build.hasEnd.assign(seriesCount, false);
    const float probe = build.system->valueAxisForKind(0)->probeCubeSize();
    build.probeScale = NVector(probe, probe, probe, 1);
    build.probeModelKey = m_drawIn3D ? kProbeModelKey3D : kProbeModelKey2D;
    build.probes = std::make_unique<GrafonProbeBatcher>(build.manager, build.probeModelKey, build.probeScale,
                                                        build.displayers.get());
    NMutableArray* previous = previousCache();
    // The old cache has rows up to the last series that stored a point. Three series of which the
    // last drew nothing leave two rows, and the count then differs.
    build.sameSeriesCount = previous && previous->count() > 0 && previous->count() == seriesCount;
    build.axesType = build.system->valueAxesType();
    build.limit = vertexLimit();

    m_modelSettings = NGLModelSettings();
    // The sizes below add up to the vertex: 4 + 2 + 3 + 4 + 4 = 17 floats, in the order
    // appendVertex writes them.
    m_modelSettings.vertexComponents = kFloatsPerVertex;
    m_modelSettings.vertexSize = 4;
    m_modelSettings.texCoordSize = 2;
    m_modelSettings.globalCoordSize = 3;
    m_modelSettings.diffuseSize = 4;
    m_modelSettings.specularSize = 4;

    for (uint64_t i = 0; i < seriesCount; ++i)
        buildSeries(build, i);
    // The batcher was given the displayers array, so it finishes before that array is handed on as
    // sub-objects.
    build.probes->finish();

    if (build.displayers->count() > 0)
        addSubObjectsFromArray(build.displayers);
    // The rudiments' models are appended after the lines': with three line models the index is 3,
    // where the first rudiment will be.
    setBorderRudimentIndex(int64_t(build.models->count()));
    if (grafon->seriesSettings<GrafonLineSeriesSettings>()->isRudimentEnabled && previous)
        buildRudiments(build);

    // Comes after buildRudiments, which still reads the last update's rows through
    // previousCache().
    setPreviousCache(build.cache);
    if (build.manager) {
        // Entry n of the three arrays describes the same strip.
        build.manager->addToTransaction(this, build.models, GrafonSolidDrawerBorderModelsPropKey);
        build.manager->addToTransaction(this, build.thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        build.manager->addToTransaction(this, build.dashes, GrafonSolidDrawerBorderDashesPropKey);
    }
}

void GrafonLineDrawer::buildSeries(Build& build, uint64_t i)
{
    GrafonLineSeries* line = NQueryClass<GrafonLineSeries>(series()->objectAtIndexNR(i));
    // A series skipped here keeps its hasEnd false and stores no points, so its old points, if
    // any, vanish towards the zero line.
    if (!line || !line->visible() || !line->points() || line->points()->count() < 2) {
        // A line runs between points: one point alone draws nothing, not
        // even its marker.
        if (line && line->visible() && line->points() && line->points()->count() == 1)
            line->noteUnseen(NQueryClass<GrafonStepSeries>(line) ? "step series" : "line series", "two points or more");
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    Grafon* grafon = build.chart;
    const bool sx = line->hostsOnSX, sy = line->hostsOnSY, sz = line->hostsOnSZ;
    const bool absolute = line->forceAbsolute || build.axesType == 0;
    // Even kinds are the primary axes and odd ones the secondary, for x, y and z in turn.
    GrafonValueAxis* axisX = build.system->valueAxisForKind(sx ? 1 : 0);
    GrafonValueAxis* axisY = build.system->valueAxisForKind(sy ? 3 : 2);
    GrafonValueAxis* axisZ = build.system->valueAxisForKind(sz ? 5 : 4);

    // Stacked values smoothed after stacking. The smoother keeps the
    // stacked points it was given among the points it makes up; each of
    // them stands for the series' point it was made from.
    NSmartPtr<NMutableArray> points(line->points());
    bool smoothed = false;
    // The stacked points (held for the update) and the series' point each
    // was made from, while the line is drawn through them.
    NSmartPtr<NMutableArray> stacked;
    std::unordered_map<const GrafonPoint*, GrafonPoint*> madeFrom;
    GrafonDataSmoother* smoother = line->dataSmoother();
    if (smoother && line->requiresDeferredSmoothing()) {
        stacked = NMutableArray::mutableArray();
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            GrafonPointState* state = point ? point->state(build.timeIndex) : nullptr;
            if (!state)
                continue;
            float start = 0, end = 0;
            grafon->addValueToCache(float(state->y()), axisX->resolveCell(state->x()), axisZ->resolveCell(state->z()),
                                    sx, sy, sz, line->forceAbsolute, line->needsSeparateSums, start, end);
            // A negative value takes start and any other takes end, the same choice the main loop
            // makes for values that are not absolute.
            const float y = state->y() < 0 ? start : end;
            NSmartPtr<GrafonPoint> made = GrafonPoint::pointWithSingleState(
                GrafonPointState::pointStateAlignedToDateYZTimeInterval(state->x(), double(y), state->z()));
            // The keys are plain pointers; they stay valid because stacked holds the made points
            // until the series is done.
            madeFrom.emplace(made.get(), point);
            stacked->addObject(made);
        }
        if (stacked->count() >= 2)
            points = smoother->extendedPointsForPoints(stacked, false, 1);
        else
            madeFrom.clear();
        smoothed = true;
    }
    if (!points)
        return;

    // Colours and line style.
    NWBrush* brush = line->brush();
    NWBrushScale* scale = line->scale();
    // Opaque black is what a series with neither brush nor scale is drawn in.
    GrafonVector colorA(0, 0, 0, 1), colorB(0, 0, 0, 1);
    if (brush)
        obtainColorsFromBrush(brush, colorA, colorB);
    GrafonVector noData;
    if (NColor* color = line->noDataColor()) {
        float rgba[4];
        color->floatComponentsRGBAPremul(rgba);
        noData = GrafonVector(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    const float thickness = line->m_lineThickness;
    NSmartPtr<NObject> dash = GrafonLineDashTex::lineDashTex(line->lineDash(), nullptr);
    // The class of the returned object decides: anything but a GrafonLineDashTex is drawn with the
    // plain effect.
    const bool dashed = NQueryClass<GrafonLineDashTex>(dash) != nullptr;
    postEffect(build, dashed);

    // Cleared so that cachePoint makes or finds this series' row instead of writing on into the
    // one before.
    build.row = nullptr;
    build.rowPoints = points->count();
    build.blendFrom = colorA;
    build.blendTo = colorB;
    NMutableArray* previousCacheRows = previousCache();
    build.previousRow = previousCacheRows && i < previousCacheRows->count()
        ? NQueryClass<GrafonLineCacheRow>(previousCacheRows->objectAtIndexNR(i))
        : nullptr;

    resetStrip();
    // Room for a plain line's vertices (or its first model's).
    m_strip.reserve(std::min(points->count(), uint64_t(build.limit)) + kVerticesPerPointHeadroom);
    float oldLength = 0, newLength = 0;
    // drawn: an earlier point was handled. previousMissing: the points just before had no state.
    // lastResumed: the last handled point followed such a gap. entriesAppended: the open strip has
    // its thickness and dash.
    bool drawn = false, previousMissing = false, lastResumed = false, entriesAppended = false;
    GrafonVector lastOld, lastNew;
    // Points made for smoothing have a single state, so the chart's time index does not apply to
    // them.
    const uint64_t stateIndex = smoothed ? 0 : build.timeIndex;
    const uint64_t seriesCount = series()->count();

    for (uint64_t j = 0; j < points->count(); ++j) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
        GrafonPointState* state = point ? point->state(stateIndex) : nullptr;
        if (!state) {
            previousMissing = true;
            continue;
        }
        GrafonVector& now = storage.current[0];
        GrafonVector& nowColor = storage.current[1];

        double y = state->y();
        // Smoothed points already carry their stacked value; adding them to the sums again would
        // count them twice.
        if (!smoothed) {
            float start = 0, end = 0;
            grafon->addValueToCache(float(state->y()), axisX->resolveCell(state->x()), axisZ->resolveCell(state->z()),
                                    sx, sy, sz, line->forceAbsolute, line->needsSeparateSums, start, end);
            now.w = start;
            now.y = end;
            y = absolute || state->y() >= 0 ? end : start;
        }
        now.x = float(axisX->resolveCoordinate(state->x()));
        now.y = float(axisY->resolveCoordinate(y));
        now.z = m_drawIn3D ? float(axisZ->resolveCoordinate(state->z())) : 0.0f;

        // The flag lets cachePoint start the colour from the last update's. With neither brush nor
        // scale it stays 0 and the colour does not animate.
        nowColor.cached = brush ? 1 : 0;
        if (NWBrush* own = state->brush()) {
            GrafonVector second;
            obtainColorsFromBrush(own, nowColor, second);
            nowColor.cached = 1;
        } else if (brush || !scale) {
            // The height on the axis sets the mix: y 0.25 is a quarter of the way from A to B, and
            // heights outside 0 to 1 take the nearer end.
            blendColor(nowColor, colorA, colorB, std::clamp(now.y, 0.0f, 1.0f));
        } else {
            nowColor.cached = 1;
            if (scale->isGradient()) {
                float rgba[4] = {nowColor.x, nowColor.y, nowColor.z, nowColor.w};
                // The scale is asked with the point's own value, not with its place on the axis or
                // its stacked sum.
                scale->colorForValue(state->y(), rgba);
                nowColor.x = rgba[0], nowColor.y = rgba[1], nowColor.z = rgba[2], nowColor.w = rgba[3];
            } else if (NSmartPtr<NWBrush> band = scale->brushForValue(state->y())) {
                GrafonVector bandA(0, 0, 0, 1), bandB(0, 0, 0, 1);
                obtainColorsFromBrush(band, bandA, bandB);
                blendColor(nowColor, bandA, bandB, std::clamp(now.y, 0.0f, 1.0f));
            }
        }

        // Needs the finished position and colour, and comes before shiftPos so that the cache
        // holds the unshifted z.
        cachePoint(build, i, j, thickness);
        GrafonVector& was = storage.previous[0];
        const GrafonVector& wasColor = storage.previous[1];
        if (!was.cached) {
            if (build.sameSeriesCount) {
                // With the series count unchanged, a point added at the end grows out of the old
                // place of the last point that was there before.
                was = build.carriedOld;
            } else if (m_animationType == 0) {
                // Sets y and w alone; x and z are already the point's own, copied by cachePoint.
                obtainZeroValue(was, sy);
            } else {
                was = GrafonVector(0, now.y, now.z, was.w);
            }
        } else if (build.sameSeriesCount) {
            build.carriedOld = was;
        }
        if (!absolute)
            shiftPos(now.z, i, seriesCount);
        if (j == 0) {
            // The first point is its own predecessor, so its vertex adds no length.
            lastOld = was;
            lastNew = now;
        }

        bool resumes = false;
        if (previousMissing) {
            // A gap is bridged in the no-data colour. For A, B, gap, C, D the vertices are A, B,
            // then B and C in that colour, then C again and D in D's colour. Doubling B and C
            // keeps the colours from running into each other. A gap before the first drawn point
            // adds no vertices.
            if (drawn) {
                if (!entriesAppended) {
                    build.thicknesses->addObject(NNumber::numberWithFloat(thickness));
                    build.dashes->addObject(dash);
                    entriesAppended = true;
                }
                // A point between two gaps already has its no-data vertex from the first and is
                // not repeated.
                if (!lastResumed)
                    addBorderVertex(lastOld, lastNew, wasColor, noData, lastOld, lastNew, &oldLength, &newLength);
                addBorderVertex(was, now, wasColor, noData, lastOld, lastNew, &oldLength, &newLength);
            }
            resumes = true;
        } else {
            if (!entriesAppended) {
                build.thicknesses->addObject(NNumber::numberWithFloat(thickness));
                build.dashes->addObject(dash);
                entriesAppended = true;
            }
            // Repeats the point after the gap in the present point's colour before going on;
            // without it the colour would fade out of the no-data one. It also starts the strip
            // when the series began with a gap.
            if (lastResumed)
                addBorderVertex(lastOld, lastNew, wasColor, nowColor, lastOld, lastNew, &oldLength, &newLength);
            addBorderVertex(was, now, wasColor, nowColor, lastOld, lastNew, &oldLength, &newLength);
        }
        lastOld = was;
        lastNew = now;

        // Only the series' own points are shown and picked: a point the
        // smoother made up between them has no marker and no probe (picked,
        // it would name no point of the series), and a stacked point made
        // for smoothing stands for the point it was made from.
        if (point->isControlPoint()) {
            GrafonPoint* own = point;
            if (!madeFrom.empty()) {
                auto found = madeFrom.find(point);
                own = found != madeFrom.end() ? found->second : nullptr;
            }
            if (own)
                attachControlPoint(build, line, own, was, now);
        }

        // Asked once all of the point's vertices are in, so that a cut does not fall between a
        // doubled pair.
        restartIfNeeded(build.models, build.thicknesses, build.dashes, build.limit);
        drawn = true;
        lastResumed = resumes;
        previousMissing = false;
    }

    if (drawn) {
        // The slot still holds the last drawn point; buildRudiments lets the vanished points of
        // this series run into it.
        build.endPositions[i] = storage.current[0];
        build.hasEnd[i] = true;
    }
    finishStrip(build, entriesAppended);
}

void GrafonLineDrawer::attachControlPoint(Build& build, GrafonLineSeries* line, GrafonPoint* point,
                                          const GrafonVector& was, const GrafonVector& now)
{
    // The point's highlighter is made only when first needed: the place is
    // kept for it, and a highlighter the point has already takes its
    // anchors and places its tooltip and label now.
    const uint32_t key = uint32_t(m_places->size());
    point->setKey(key);
    m_places->push_back(GrafonPointPlace{point, {was.x, was.y, was.z}, {now.x, now.y, now.z}});
    if (GrafonPointHighlighter* highlighter = point->highlighter()) {
        const NVector oldAnchor(was.x, was.y, was.z, 1), newAnchor(now.x, now.y, now.z, 1);
        highlighter->oldTooltipAnchor = highlighter->oldLabelAnchor = oldAnchor;
        highlighter->newTooltipAnchor = highlighter->newLabelAnchor = newAnchor;
        attachTooltipAndLabel(point, highlighter, oldAnchor, newAnchor, oldAnchor, newAnchor);
    }
    const bool selectable = pointSelectionEnabled(line);
    // createDisplayer takes the new position before the old, unlike this method.
    const bool marked = createDisplayer(selectable, build.timeIndex, point, line->marker(), now, was, build.displayers);
    GrafonPointState* state = point->state(build.timeIndex);
    // A marker can be picked itself, so just a selectable point without one gets a probe, and it
    // must have a y value.
    if (selectable && !marked && state && state->has(GrafonPointStateHasY))
        build.probes->addPlaced(build.places, key);
}

void GrafonLineDrawer::buildRudiments(Build& build)
{
    NMutableArray* previous = previousCache();
    GrafonVectorStorage& storage = *vectorStorage();
    using Entry = GrafonLineCacheRow::Entry;
    // Accepts null, so that the last entry can ask about a neighbour it does not have.
    auto vanished = [](const Entry* entry) { return entry && entry->stored && !entry->used; };
    for (uint64_t r = 0; r < previous->count(); ++r) {
        GrafonLineCacheRow* row = NQueryClass<GrafonLineCacheRow>(previous->objectAtIndexNR(r));
        if (!row)
            continue;
        const std::vector<Entry>& entries = row->entries;
        resetStrip();
        bool first = true;
        GrafonVector lastOld, lastNew;
        for (uint64_t k = 0; k < entries.size(); ++k) {
            const Entry& entry = entries[k];
            if (!entry.stored)
                continue;
            // The surviving point just before a run of vanished points
            // starts the run's strip.
            const bool runStart = entry.used && vanished(k + 1 < entries.size() ? &entries[k + 1] : nullptr);
            if (entry.used && !runStart)
                continue;

            // The point's stored state, as both its previous and its new.
            storage.current[0] = storage.previous[0] = positionAt(entry.position, entry.positionCached);
            storage.current[1] = storage.previous[1] = row->colorAt(k);
            GrafonVector& now = storage.current[0];
            if (build.sameSeriesCount && r < build.hasEnd.size() && build.hasEnd[r]) {
                // The vanished points draw together into the line's new end, so a shortened line
                // seems to pull in its tail.
                const GrafonVector& end = build.endPositions[r];
                now.x = end.x, now.y = end.y, now.z = end.z;
            } else {
                // Without such an end the points sink to the primary axis' zero line and keep
                // their x and z.
                obtainZeroValue(now, false);
            }
            const GrafonVector& was = storage.previous[0];
            if (first) {
                // The row keeps the thickness its line had, as the series may have changed or gone
                // since. The null dash goes with the plain effect posted here.
                build.thicknesses->addObject(NNumber::numberWithFloat(row->borderThickness));
                build.dashes->addObject(NNull::null());
                postEffect(build, false);
            }
            if (first || runStart) {
                lastOld = was;
                lastNew = now;
            }
            first = false;
            addBorderVertex(was, now, storage.previous[1], storage.current[1], lastOld, lastNew, nullptr, nullptr);
            lastOld = was;
            lastNew = now;
            restartIfNeeded(build.models, build.thicknesses, build.dashes, build.limit);
        }
        // Once first is false a thickness and a dash were added, which finishStrip has to match
        // with a model or take back.
        finishStrip(build, !first);
    }
}
