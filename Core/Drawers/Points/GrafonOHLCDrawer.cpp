/*
 * Turns OHLC prices into glyphs: a bar from low to high with an open tick towards smaller x and a
 * close tick towards larger x, drawn as wide lines in 2D and as three adjoining boxes in 3D. An
 * update first counts the glyphs of the drawn series and registers their picking points. A second
 * pass resolves the points into the shared vector storage, takes the old values from the cache and
 * writes glyphs into open buffers, which become a model when full. Glyphs that vanished since the
 * last update follow as rudiments. A model holds glyphs of a single series.
 */
#include "GrafonOHLCDrawer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonExtendedPointDrawing.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMemoryManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonOHLCDrawer);

namespace {

// An axis-aligned box, before (old) and after (now) the transition.
struct Box {
    // The first index picks the corner, 0 for the smaller coordinates and 1 for the larger; the
    // second picks the axis x, y or z.
    float now[2][3];
    float old[2][3];
};

} // namespace

GrafonOHLCDrawer::GrafonOHLCDrawer() = default;

GrafonOHLCDrawer::~GrafonOHLCDrawer() { freeBuffers(); }

void GrafonOHLCDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setLineBorderDefaults(renderManager, kLineEffectKey, kLineHighlightEffectKey);
}

// Refuses labels and leaves the orientation argument untouched.
bool GrafonOHLCDrawer::labelsAllowed(int32_t&) { return false; }

// Reads m_fillRatio, so the settings' ratio must be stored before this is called.
void GrafonOHLCDrawer::calcColumnSize(float& halfWidth, uint64_t seriesCount, bool in3D) const
{
    halfWidth = sharedCellHalfWidth(chart()->cartesianSystem(), m_fillRatio, seriesCount, in3D);
}

// ------------------------------------------------------------ vertices

void GrafonOHLCDrawer::addPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t vertexIndex)
{
    // The colours come from working vector 2, not from arguments, so the storage must hold the
    // glyph's colours before its vertices are added. The layout is position 3, a zero, old
    // position 3, colour 4 and old colour 4, which makes 15 floats.
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[2];
    const GrafonVector& was = storage.previous[2];
    float v[kStride2D];
    v[0] = x, v[1] = y, v[2] = z, v[3] = 0;
    v[4] = oldX, v[5] = oldY, v[6] = oldZ;
    v[7] = now.x, v[8] = now.y, v[9] = now.z, v[10] = now.w;
    v[11] = was.x, v[12] = was.y, v[13] = was.z, v[14] = was.w;
    m_lines.put(vertexIndex, v);
}

// floatIndex counts floats, while addPoint2D takes an index in vertices; callers multiply by
// kStride3D. The layout is position 3, normal 3, old position 3, colour 4, old colour 4 and
// picking colour 3, 20 floats in all. One normal serves both ends of the transition because the
// boxes stay aligned with the axes.
void GrafonOHLCDrawer::addPoint3D(float x, float y, float z, float oldX, float oldY, float oldZ, const float* normal,
                                  uint64_t floatIndex)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[2];
    const GrafonVector& was = storage.previous[2];
    float* v = m_vertices + floatIndex;
    v[0] = x, v[1] = y, v[2] = z;
    v[3] = normal[0], v[4] = normal[1], v[5] = normal[2];
    v[6] = oldX, v[7] = oldY, v[8] = oldZ;
    v[9] = now.x, v[10] = now.y, v[11] = now.z, v[12] = now.w;
    v[13] = was.x, v[14] = was.y, v[15] = was.z, v[16] = was.w;
    v[17] = m_lookupColor[0], v[18] = m_lookupColor[1], v[19] = m_lookupColor[2];
}

// Writes three segments as pairs of vertices: 0 and 1 the bar from low to high, 2 and 3 the open
// tick to the left, 4 and 5 the close tick to the right. The half-width b is the length of one
// tick, so the glyph spans 2b.
void GrafonOHLCDrawer::addModel2D(bool rudiment, uint64_t& vertexCount, uint64_t& indexCount)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& p = storage.current[0];
    const GrafonVector& q = storage.previous[0];
    const GrafonVector& v = storage.current[1];
    const GrafonVector& w = storage.previous[1];
    const float b = storage.currentExtraValue, bOld = storage.previousExtraValue;
    // A rudiment's new heights are all coordinate 0 while its old ones keep the stored values, so
    // the glyph collapses onto 0 during the transition.
    const float low = rudiment ? 0 : v.x, open = rudiment ? 0 : v.y, close = rudiment ? 0 : v.z,
                high = rudiment ? 0 : v.w;
    const uint64_t f = vertexCount;
    addPoint2D(p.x, low, p.z, q.x, w.x, q.z, f + 0);
    addPoint2D(p.x, high, p.z, q.x, w.w, q.z, f + 1);
    addPoint2D(p.x, open, p.z, q.x, w.y, q.z, f + 2);
    addPoint2D(p.x - b, open, p.z, q.x - bOld, w.y, q.z, f + 3);
    addPoint2D(p.x, close, p.z, q.x, w.z, q.z, f + 4);
    addPoint2D(p.x + b, close, p.z, q.x + bOld, w.z, q.z, f + 5);
    // finishModel compares this count with the planned one to tell when the model is full, so it
    // must grow by exactly one glyph's vertices per call.
    vertexCount += kVertices2D;
    indexCount += kVertices2D;
}

// Builds the bar from six faces and the two ticks from five each: 16 faces, hence 64 vertices and
// 96 indices. kVertices3D and kIndices3D size the buffers and must match these numbers if a face
// is added or removed.
void GrafonOHLCDrawer::addModel3D(bool rudiment, uint64_t& vertexCount, uint64_t& indexCount)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& p = storage.current[0];
    const GrafonVector& q = storage.previous[0];
    const GrafonVector& v = storage.current[1];
    const GrafonVector& w = storage.previous[1];
    const float b = storage.currentExtraValue, bOld = storage.previousExtraValue;
    // Half the thickness of the boxes, a fifth of the half-width. With b = 0.5 it is 0.1: the bar
    // covers x - 0.1 to x + 0.1 and the close tick x + 0.1 to x + 0.6.
    const float t = b / 5, tOld = bOld / 5;
    const float low = rudiment ? 0 : v.x, open = rudiment ? 0 : v.y, close = rudiment ? 0 : v.z,
                high = rudiment ? 0 : v.w;

    // Writes the face of the box whose outward normal is `sign` along
    // `axis`: four corners counter-clockwise seen from outside, two
    // triangles.
    auto face = [&](const Box& box, int axis, int sign) {
        // The other two axes in cyclic order, which keeps the winding rule the same for all three
        // axes. For axis 1 they are 2 and 0, that is z and x. With sign -1 the corners then run
        // (x0, z0), (x1, z0), (x1, z1), (x0, z1) at y0, which is counter-clockwise seen from
        // below.
        const int u = (axis + 1) % 3, w2 = (axis + 2) % 3;
        float normal[3] = {0, 0, 0};
        normal[axis] = float(sign);
        const int side = sign > 0 ? 1 : 0;
        // (u, w2, axis) is right-handed: (0,0) (1,0) (1,1) (0,1) in (u, w2)
        // turns counter-clockwise around +axis.
        static const int kCorners[2][4][2] = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        // Fixed before the loop because the indices below refer to this face's own four vertices;
        // vertexCount moves on only after they are written.
        const uint64_t first = vertexCount;
        for (int k = 0; k < 4; ++k) {
            float now[3], old[3];
            // The coordinate along the normal is the same for all four corners: the box's larger
            // end for a positive sign, the smaller one for a negative sign.
            now[axis] = box.now[side][axis];
            old[axis] = box.old[side][axis];
            now[u] = box.now[kCorners[side][k][0]][u];
            old[u] = box.old[kCorners[side][k][0]][u];
            now[w2] = box.now[kCorners[side][k][1]][w2];
            old[w2] = box.old[kCorners[side][k][1]][w2];
            addPoint3D(now[0], now[1], now[2], old[0], old[1], old[2], normal, (first + uint64_t(k)) * kStride3D);
        }
        // Offsets from the face's first vertex. A face starting at vertex 64 gets the indices 64,
        // 65, 66 and 64, 66, 67. Corners are not shared between faces, since each face needs its
        // own normal.
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            m_indices[indexCount + uint64_t(k)] = uint32_t(first) + triangles[k];
        vertexCount += 4;
        indexCount += 6;
    };
    auto box = [](float x0, float y0, float z0, float x1, float y1, float z1, float ox0, float oy0, float oz0,
                  float ox1, float oy1, float oz1) {
        Box made;
        made.now[0][0] = x0, made.now[0][1] = y0, made.now[0][2] = z0;
        made.now[1][0] = x1, made.now[1][1] = y1, made.now[1][2] = z1;
        made.old[0][0] = ox0, made.old[0][1] = oy0, made.old[0][2] = oz0;
        made.old[1][0] = ox1, made.old[1][1] = oy1, made.old[1][2] = oz1;
        return made;
    };

    // The bar reaches t beyond low and high. A tick at the very high or low, itself t thick on
    // either side, therefore ends flush with the bar, and a point whose four prices are equal
    // still has a height of 2t.
    const Box bar = box(p.x - t, low - t, p.z - t, p.x + t, high + t, p.z + t, q.x - tOld, w.x - tOld, q.z - tOld,
                        q.x + tOld, w.w + tOld, q.z + tOld);
    face(bar, 1, -1);
    face(bar, 1, 1);
    face(bar, 2, -1);
    face(bar, 2, 1);
    face(bar, 0, -1);
    face(bar, 0, 1);
    // The close tick starts at the bar's right side, so its face towards -x would lie against the
    // bar and is left out.
    const Box closeTick = box(p.x + t, close - t, p.z - t, p.x + b + t, close + t, p.z + t, q.x + tOld, w.z - tOld,
                              q.z - tOld, q.x + bOld + tOld, w.z + tOld, q.z + tOld);
    face(closeTick, 1, -1);
    face(closeTick, 1, 1);
    face(closeTick, 2, -1);
    face(closeTick, 2, 1);
    face(closeTick, 0, 1);
    // The mirror image on the left: here the face towards +x touches the bar and is left out.
    const Box openTick = box(p.x - b - t, open - t, p.z - t, p.x - t, open + t, p.z + t, q.x - bOld - tOld, w.y - tOld,
                             q.z - tOld, q.x - tOld, w.y + tOld, q.z + tOld);
    face(openTick, 1, -1);
    face(openTick, 1, 1);
    face(openTick, 2, -1);
    face(openTick, 2, 1);
    face(openTick, 0, -1);
}

// Replaces the open buffers with room for the given number of glyphs; 0 only frees them.
// m_drawIn3D and, in 3D, m_vertexStride must already be set, as they choose the kind of buffer and
// its size.
void GrafonOHLCDrawer::allocateBuffers(uint64_t glyphs)
{
    freeBuffers();
    if (glyphs == 0)
        return;
    if (!m_drawIn3D) {
        m_lines.allocate(glyphs * kVertices2D, uint32_t(kStride2D));
        return;
    }
    const uint64_t floats = glyphs * kVertices3D * m_vertexStride;
    m_vertices = new float[floats];
    NAdviseHugePages(m_vertices, size_t(floats) * sizeof(float));
    m_indices = new uint32_t[glyphs * kIndices3D];
    NAdviseHugePages(m_indices, size_t(glyphs * kIndices3D) * sizeof(uint32_t));
}

// Can be called repeatedly: the pointers are nulled after deletion, and deleting null does
// nothing.
void GrafonOHLCDrawer::freeBuffers()
{
    delete[] m_vertices;
    delete[] m_indices;
    m_vertices = nullptr;
    m_indices = nullptr;
    m_lines.reset();
}

// Clears both the fill models and the border models, because 3D glyphs are posted as the former
// and 2D glyphs as the latter, and either may be left from the last update.
void GrafonOHLCDrawer::postNothing()
{
    setModels(nullptr);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
    }
}

// ------------------------------------------------------------ update

void GrafonOHLCDrawer::updateData()
{
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        postNothing();
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    // Three working vectors: 0 the position, 1 the resolved low, open, close and high in x, y, z
    // and w, 2 the colour. The extra value beside them carries the half-width.
    storage.initWithCount(3);
    freeBuffers();
    NSmartPtr<GrafonSeriesCounter> counter = grafon->seriesCounterOfType<GrafonOHLCSeries>();
    const uint64_t visibleCount = counter ? counter->count : 0;
    m_drawIn3D = grafon->drawIn3D();
    const bool streaming = grafon->streamingMode();
    // A negative (or NaN) time index reads the first state.
    const float time = grafon->timeIndex();
    // The fraction is cut off, so a time index of 2.7 reads state 2.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    NSmartPtr<GrafonOHLCSeriesSettings> settings = grafon->seriesSettings<GrafonOHLCSeriesSettings>();
    // Must come before calcColumnSize, which reads the member.
    m_fillRatio = settings->fillRatio;
    float halfWidth = 0;
    calcColumnSize(halfWidth, visibleCount, m_drawIn3D);
    storage.currentExtraValue = halfWidth;
    m_vertexStride = m_drawIn3D ? kStride3D : kStride2D;

    m_modelSettings =
        m_drawIn3D ? fillModelSettings(uint32_t(m_vertexStride)) : wideLineModelSettings(uint32_t(m_vertexStride));
    m_modelSettings.normalSize = m_drawIn3D ? 3 : 0;
    m_modelSettings.ambientSize = m_drawIn3D ? 3 : 0;
    const int32_t effectKey = m_drawIn3D && grafon->shadingModel() != 0 ? kLitEffectKey : kFlatEffectKey;
    // Whole glyphs per model, below the float limit (in 2D counted on the
    // lines model, which holds five vertices per segment).
    const uint64_t floatsPerGlyph = m_drawIn3D ? kVertices3D * kStride3D : kLineVertices2D * kStride2D;
    // Subtracting 1 keeps a model strictly below the limit. With a limit of 1001 floats and 300
    // per glyph, the capacity is 1000 / 300 = 3. The lower bound of 1 guarantees progress even if
    // one glyph alone exceeded the limit.
    const uint64_t capacity = std::max<uint64_t>(1, (GrafonModel::floatLimit() - 1) / floatsPerGlyph);
    const uint64_t glyphVertices = m_drawIn3D ? kVertices3D : kVertices2D;
    GrafonCartesianSystem* system = grafon->cartesianSystem();

    // Both passes choose their series through this one test. If they differed, the glyph counts
    // and the picking slots would no longer match what is drawn.
    auto drawnSeries = [&](uint64_t i) -> GrafonOHLCSeries* {
        GrafonOHLCSeries* one = NQueryClass<GrafonOHLCSeries>(series()->objectAtIndexNR(i));
        return one && one->visible() && one->points() ? one : nullptr;
    };

    // Counting pass: the glyphs of every series, and their points in
    // drawing order (null for a series without point selection: its
    // colour is used up but names nothing).
    std::vector<uint64_t> glyphCounts(series()->count(), 0);
    // One entry per glyph, including null ones, so that the position in this list equals the
    // running pick number of the drawing pass.
    std::vector<GrafonPoint*> pickPoints;
    // The control points whose anchors are kept for a highlighter made later.
    uint64_t anchored = 0;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonOHLCSeries* one = drawnSeries(i);
        if (!one)
            continue;
        const bool selectable = pointSelectionEnabled(one);
        NArray* points = one->points();
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            if (extendedStateOf(point, timeIndex)) {
                ++glyphCounts[i];
                pickPoints.push_back(selectable ? point : nullptr);
                if (point->isControlPoint() && !point->highlighter())
                    ++anchored;
            }
        }
    }
    // Only control points without a highlighter were counted, in the same pass that counted the
    // glyphs, so the places are reserved before the drawing pass starts to anchor points.
    reserveAnchorPlaces(anchored);
    const uint64_t total = pickPoints.size();
    if (total == 0) {
        postNothing();
        return;
    }
    // The glyphs' reserved picking ids: entries firstPick on of the
    // drawer's list, pickCount of them. Each glyph decodes its colour from
    // its id as it is built; the list of points goes before the models'
    // buffers are taken.
    uint64_t firstPick = 0, pickCount = 0;
    if (grafon->pointSelectionEnabled()) {
        firstPick = pickingIds().count();
        registerPickingPoints(pickPoints.data(), unsigned(total));
        pickCount = pickingIds().count() - firstPick;
    }
    // Swapping with an empty temporary releases the vector's memory at once; clear() would keep
    // its capacity.
    std::vector<GrafonPoint*>().swap(pickPoints);

    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    // Each 2D glyph's hit probe, sized to its reach.
    NSmartPtr<NMutableArray> probeDisplayers = NMutableArray::mutableArray();
    GrafonProbeBatcher probes(renderManager(), 7, NVector(1, 1, 1, 1), probeDisplayers);
    NSmartPtr<NMutableArray> cache = streaming ? nullptr : NMutableArray::mutableArray();

    // The model under construction: its planned glyphs, what is left of the
    // series, and the counts written.
    uint64_t left = 0, planned = 0, vertexCount = 0, indexCount = 0;
    float thickness = 0;
    // Starts a run of glyphs that share one thickness. The run is cut into models of at most
    // capacity glyphs: 250 glyphs at a capacity of 100 give models of 100, 100 and 50. The number
    // passed must be the number of glyphs that follow, or the last model would never fill up and
    // be posted.
    auto openSeries = [&](uint64_t glyphs, float seriesThickness) {
        left = glyphs;
        planned = std::min(left, capacity);
        thickness = seriesThickness;
        vertexCount = indexCount = 0;
        allocateBuffers(planned);
    };
    // Posts the model once it holds its planned glyphs and opens the next.
    auto finishModel = [&]() {
        // Called after every glyph, and does nothing until the planned number has been written.
        if (planned == 0 || vertexCount != planned * glyphVertices)
            return;
        if (m_drawIn3D) {
            // Ownership passes to the model here. The members must be nulled before
            // allocateBuffers below, whose freeBuffers call would otherwise delete arrays that the
            // model owns.
            std::unique_ptr<float[]> vertices(m_vertices);
            std::unique_ptr<uint32_t[]> indices(m_indices);
            m_vertices = nullptr;
            m_indices = nullptr;
            NSmartPtr<GrafonModel> model = GrafonModel::modelSettingVI(
                m_modelSettings, std::move(vertices), uint32_t(vertexCount * m_vertexStride), std::move(indices),
                uint32_t(indexCount), effectKey);
            model->setReleasesArraysOnceLinked(true);
            models->addObject(model);
        } else {
            // Nothing reads the arrays of either once the buffer holds them:
            // where the buffer can give them back, the model lets them go.
            NSmartPtr<NGLModel> model = m_lines.takeModel(m_modelSettings, vertexCount);
            model->setReleasesArraysOnceLinked(true);
            models->addObject(model);
            // One thickness per lines model, added together with it so that the two arrays keep
            // matching indices.
            thicknesses->addObject(NNumber::numberWithFloat(thickness));
        }
        // After the last model of a run both left and planned are 0, so this frees the buffers and
        // further calls return at the top.
        left -= planned;
        planned = std::min(left, capacity);
        vertexCount = indexCount = 0;
        allocateBuffers(planned);
    };

    uint64_t pick = 0;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonOHLCSeries* one = drawnSeries(i);
        if (!one)
            continue;
        openSeries(glyphCounts[i], one->borderThickness());
        // In 2D the bars are lines as wide as the border thickness.
        if (!m_drawIn3D && glyphCounts[i] > 0 && !(one->borderThickness() > 0))
            one->noteUnseen("OHLC series", "a border thickness above 0 to be drawn in 2D");
        // Axis kinds come in pairs, 0 and 1 for x, 2 and 3 for y, 4 and 5 for z; the odd one is
        // used when the series is hosted on the secondary axis.
        GrafonValueAxis* xAxis = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* yAxis = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        GrafonValueAxis* zAxis = system->valueAxisForKind(one->hostsOnSZ ? 5 : 4);
        const bool selectable = pointSelectionEnabled(one);
        // The series' slot in the category cell (2D).
        double offset = 0;
        // Slots lie side by side, centred on the category. Dividing by the fill ratio turns the
        // glyph's half-width back into the slot's. With a half-width of 0.1, a ratio of 0.5 and
        // three series, the slot's half-width is 0.2 and the offsets are -0.4, 0 and 0.4. The test
        // on the ratio also avoids a division by zero.
        if (!m_drawIn3D && m_fillRatio > 0 && counter) {
            const double n = double(std::max<uint64_t>(visibleCount, 1));
            offset = double(halfWidth / m_fillRatio) * (double(counter->index) - (n - 1) * 0.5) * 2;
        }
        NArray* points = one->points();
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            GrafonExtendedPointState* state = extendedStateOf(point, timeIndex);
            if (!state)
                continue;
            GrafonVector& position = storage.current[0];
            position.x = float(xAxis->resolveCoordinate(double(int64_t(state->x()))) + offset);
            position.z = m_drawIn3D ? float(zAxis->resolveCoordinate(double(int64_t(state->z())))) : 0.0f;
            GrafonVector& values = storage.current[1];
            values.x = float(yAxis->resolveCoordinate(state->low()));
            values.y = float(yAxis->resolveCoordinate(state->open()));
            values.z = float(yAxis->resolveCoordinate(state->close()));
            values.w = float(yAxis->resolveCoordinate(state->high()));
            position.cached = values.cached = 1;

            GrafonVector& color = storage.current[2];
            color = GrafonVector(0, 0, 0, 1, true);
            // Compares the resolved coordinates, not the raw prices. Equal open and close take the
            // negative colour, and a missing colour leaves the opaque black set above.
            if (NColor* chosen = values.z > values.y ? one->positiveColor() : one->negativeColor()) {
                float rgba[4];
                chosen->floatComponentsRGBAPremul(rgba);
                color = GrafonVector(rgba[0], rgba[1], rgba[2], rgba[3], true);
            }

            // Cleared for every glyph, as the member would otherwise still hold the previous
            // glyph's picking colour when this one cannot be selected.
            std::fill_n(m_lookupColor, 3, 0.0f);
            // Advances for glyphs that cannot be selected too, since they occupy an entry in the
            // registered list.
            const uint64_t slot = pick++;
            if (selectable && slot < pickCount) {
                const uint32_t id = pickingIds()[firstPick + slot];
                float rgba[4];
                NGLRenderManager::decodeLookupColor(id, rgba);
                std::copy_n(rgba, 3, m_lookupColor);
                point->setKey(id);
            }

            storage.currentExtraValue = halfWidth;
            // The cache supplies the previous vectors from which the glyph animates; series index
            // i and point index j identify its entry.
            if (cache) {
                updateCachedStruct(cache, i, j, one->borderThickness(), false, true);
            } else {
                // Without a cache every glyph is new.
                for (uint64_t k = 0; k < storage.current.count(); ++k) {
                    storage.previous[k] = storage.current[k];
                    storage.previous[k].cached = 0;
                }
                storage.previousExtraValue = halfWidth;
            }
            // A glyph without earlier values starts with all four heights at coordinate 0 and
            // grows from there. This holds for every glyph in streaming mode, where the cached
            // mark was just cleared.
            if (!storage.previous[1].cached)
                storage.previous[1] = GrafonVector(0, 0, 0, 0);

            // Taken before the glyph is written and before finishModel can post the model: the
            // model under construction will get this index, and the counts are the glyph's first
            // vertex and index within it.
            const int64_t modelIndex = int64_t(models->count());
            const uint64_t firstVertex = vertexCount;
            const uint64_t firstIndex = indexCount;
            if (m_drawIn3D)
                addModel3D(false, vertexCount, indexCount);
            else
                addModel2D(false, vertexCount, indexCount);

            if (point->isControlPoint()) {
                const GrafonVector& now = storage.current[0];
                const GrafonVector& was = storage.previous[0];
                const GrafonVector& oldValues = storage.previous[1];
                // The tooltip sits halfway between low and high, for the old and the new state
                // alike.
                const NVector newTooltip(now.x, (values.x + values.w) / 2, now.z, 1);
                const NVector oldTooltip(was.x, (oldValues.x + oldValues.w) / 2, was.z, 1);
                // 3D glyphs are index ranges of the models; 2D glyphs
                // vertex ranges of the lines (border) models.
                GrafonModelAddress address;
                if (m_drawIn3D) {
                    address.modelIndex = modelIndex;
                    address.firstIndex = int64_t(firstIndex);
                    address.count = int64_t(kIndices3D);
                } else {
                    address.borderModelIndex = modelIndex;
                    address.borderFirstIndex = int64_t(firstVertex);
                    address.borderCount = int64_t(kVertices2D);
                }
                // The last two anchors are the glyph's top, at the old and the new high.
                anchorPoint(point, &address, oldTooltip, newTooltip, NVector(was.x, oldValues.w, was.z, 1),
                            NVector(now.x, values.w, now.z, 1));
                if (!m_drawIn3D && selectable && (state->flags() & GrafonPointStateHasPrices) != 0)
                    probes.addSized(point, newTooltip.x, newTooltip.y, newTooltip.z, halfWidth,
                                    (values.w - values.x) / 2, halfWidth);
            }
            finishModel();
        }
        if (counter)
            ++counter->index;
    }

    probes.finish();
    if (probeDisplayers->count() > 0)
        addSubObjectsFromArray(probeDisplayers);
    // Models from this index on are rudiments. The number has to be taken before the vanished
    // glyphs add theirs.
    const int64_t liveModels = int64_t(models->count());
    if (m_drawIn3D)
        setModelRudimentIndex(liveModels);
    else
        setBorderRudimentIndex(liveModels);

    // Rudiments: the glyphs of the last update that this one did not meet,
    // series by series (an old series' lines take the thickness of its
    // first glyph).
    NMutableArray* old = previousCache();
    if (settings->isRudimentEnabled && old && old->count() > 0) {
        std::fill_n(m_lookupColor, 3, 0.0f);
        std::vector<uint64_t> vanished(old->count(), 0);
        std::vector<float> oldThickness(old->count(), 0.0f);
        std::vector<bool> thicknessFound(old->count(), false);
        // Counts the vanished glyphs of each old series first, because openSeries needs the exact
        // number to size the buffers.
        forEachVanishedEntry([&](uint64_t s, uint64_t, GrafonStructValue*) { ++vanished[s]; });
        for (uint64_t s = 0; s < old->count(); ++s) {
            NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(s));
            // Stops at the first entry that holds a point, whether or not that point vanished. A
            // series without one keeps thickness 0.
            for (uint64_t e = 0, n = entries ? entries->count() : 0; e < n && !thicknessFound[s]; ++e)
                if (GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e));
                    entry && entry->holdsPoint()) {
                    oldThickness[s] = entry->borderThickness;
                    thicknessFound[s] = true;
                }
        }
        // No series index reaches this value, so the first vanished entry always opens a run. The
        // entries of one series must arrive one after another, or a run would be reopened before
        // its model was complete.
        uint64_t currentSeries = ~uint64_t(0);
        forEachVanishedEntry([&](uint64_t s, uint64_t, GrafonStructValue* entry) {
            if (s != currentSeries) {
                currentSeries = s;
                openSeries(vanished[s], oldThickness[s]);
            }
            // Loads the entry's stored vectors into the storage that the addModel methods read, so
            // it has to come before them.
            restoredCachedStruct(entry);
            if (m_drawIn3D)
                addModel3D(true, vertexCount, indexCount);
            else
                addModel2D(true, vertexCount, indexCount);
            finishModel();
        });
    }
    freeBuffers();

    // Only now may the old cache be replaced, as the rudiments above were read from it. In
    // streaming mode this stores null, so the next update finds no earlier glyphs.
    setPreviousCache(cache);
    NGLRenderManager* manager = renderManager();
    if (m_drawIn3D) {
        setModels(models);
        if (manager) {
            // Empty border lists remove the lines of an earlier 2D update; in the other branch,
            // setModels(nullptr) likewise removes earlier 3D models.
            manager->addToTransaction(this, NMutableArray::mutableArray(), GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, NMutableArray::mutableArray(), GrafonSolidDrawerBorderThicknessesPropKey);
        }
    } else {
        setModels(nullptr);
        if (manager) {
            manager->addToTransaction(this, models, GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        }
    }
    if (manager) {
        NGLShaderRepo* repository = manager->shaderRepo();
        NSmartPtr<NGLEffect> selection =
            m_drawIn3D && repository ? repository->effectForKey(kSelectionEffectKey) : nullptr;
        // The selection effect exists only for 3D glyphs; in 2D null is set, which also replaces
        // one left from an earlier 3D update.
        setSelectionEffect(selection);
        manager->addToTransaction(this, selection, GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
        manager->addToTransaction(
            this,
            repository ? repository->effectForKey(m_drawIn3D ? kHighlight3DEffectKey : kHighlight2DEffectKey) : nullptr,
            GrafonSeparatePointDrawerHighlightEffectPropKey);
    }
}
