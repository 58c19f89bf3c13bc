// The invisible hit probes: one per point, sized per axis, or up to
// kCapacity of a long series in one batch displayer, with the batcher that
// fills the batches.
#include "GrafonMarkerDisplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "GrafonMarkerDisplayerShared.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLModelKey.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NMutableArray.h"

N_DEFINE_CLASSNAME(GrafonProbeDisplayer);
N_DEFINE_CLASSNAME(GrafonSizedProbeDisplayer);
N_DEFINE_CLASSNAME(GrafonProbeBatch);
N_DEFINE_CLASSNAME(GrafonProbeBatchDisplayer);

// The selection is set up after the base has run, and just when a render manager is at hand,
// because initSelection uses m_renderManager without a check of its own.
void GrafonProbeDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonSelectingDisplayer::setDefaultsFromRenderManager(renderManager);
    if (m_renderManager)
        initSelection();
}

// A pass that isn't picking keeps the parent's transform and leaves the scales as they are. In a
// picking pass the scale is settled before the base's prepare runs.
NTransform GrafonProbeDisplayer::prepare(NGLPrepareInfo* info)
{
    if (!info->picking) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    // x is worked out anew from z in each picking pass, so z has to hold the unscaled size. With z
    // 10, a user value of 2 and a zoom of 4 in y, x becomes 20 and then 5.
    m_scale.x = m_scale.z * (user ? user->value : 1.0f);
    if (const GrafonZoomInfo* zoom = grafonmarker::zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        // A zoom of zero can't be divided out, so the scale then stays as it is.
        if (y != 0) {
            m_scale.x /= y;
            m_oldScale.x /= y;
            m_selectionScale.x /= y;
        }
    }
    m_billboard = user ? user->flag : false;
    return GrafonSelectingDisplayer::prepare(info);
}

// Draws in the picking image alone, in the colour decoded from the probe's id, which is how a hit
// finds its way back to this object. All three axes take m_scale.x, since prepare puts the user
// value and the zoom into that component.
void GrafonProbeDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || isFinishedRudiment())
        return;
    NTransform m = m_worldTransform;
    if (m_billboard) {
        m = markerTransform(info, m_scale.x);
    } else {
        m.scale(m_scale.x, m_scale.x, m_scale.x);
    }
    drawModel(info, selectionEffectNonatomic(), m_selectionColor, m, false);
}

// Hands over to the marker's prepare directly, so the user value and zoom steps of
// GrafonProbeDisplayer::prepare don't apply here.
NTransform GrafonSizedProbeDisplayer::prepare(NGLPrepareInfo* info)
{
    if (!info->picking) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    return GrafonMarkerDisplayer::prepare(info);
}

void GrafonSizedProbeDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || isFinishedRudiment())
        return;
    NTransform m = m_worldTransform;
    m.scale(m_scale.x, m_scale.y, m_scale.z);
    drawModel(info, selectionEffectNonatomic(), m_selectionColor, m, false);
}

// ------------------------------------------------------------ probe batches

void GrafonRunList::push_back(uint32_t value)
{
    if (m_all.empty()) {
        if (m_count == 0)
            m_first = value;
        // The sum is taken in 64 bits so that a run ending at the largest 32-bit value isn't
        // continued by 0.
        if (m_count == 0 || (uint64_t(m_first) + m_count == value)) {
            ++m_count;
            return;
        }
        m_all.reserve(size_t(m_count) + 1);
        for (uint64_t i = 0; i < m_count; ++i)
            m_all.push_back(m_first + uint32_t(i));
    }
    m_all.push_back(value);
}

// The list is emptied before the values are read, so they must not lie in this list's own storage.
void GrafonRunList::assign(const uint32_t* values, uint64_t count)
{
    *this = GrafonRunList();
    for (uint64_t i = 0; i < count; ++i)
        push_back(values[i]);
}

GrafonProbeBatch::~GrafonProbeBatch() = default;

// Works from m_posted, which finish sets at once, and not from m_probes, which is filled when the
// transaction arrives. The ids are thus given back even if the probes were never delivered.
GrafonProbeBatchDisplayer::~GrafonProbeBatchDisplayer()
{
    if (!m_renderManager || !m_posted || m_posted->ids.empty())
        return;
    // Forgotten as a whole, not id by id: the table's removal of one id
    // walks the object's list of ids.
    m_renderManager->forgetLookupObject(this);
    NTRawArray<unsigned int> ids;
    ids.resize(m_posted->ids.size());
    for (uint64_t i = 0; i < ids.count(); ++i)
        ids.items()[i] = m_posted->ids[i];
    m_renderManager->giveBackColorIds(ids);
}

// Takes no picking id here, unlike the single probe: the batch needs one id per probe and asks for
// them in finish, when the number is known.
void GrafonProbeBatchDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonMarkerDisplayer::setDefaultsFromRenderManager(renderManager);
    setSelectionEffectKey(grafonmarker::kFillEffectKey);
}

// Opens the batch under construction at the first probe and returns it for the caller to fill;
// m_building keeps ownership. Probes that carry their own point and position can't share a batch
// with probes that refer to places.
GrafonProbeBatch* GrafonProbeBatchDisplayer::batchForProbeOfItsOwn(GrafonPoint* point)
{
    NParameterAssert(point != nullptr);
    NAssert(!m_posted, "GrafonProbeBatchDisplayer: a probe added to a finished batch");
    NAssert(!isFull(), "GrafonProbeBatchDisplayer: a probe added to a full batch");
    if (!m_building)
        m_building = NNew<GrafonProbeBatch>();
    NAssert(!m_building->places, "GrafonProbeBatchDisplayer: a probe of its own added to a batch of places");
    return m_building;
}

// Positions are kept flat, three floats per point, so points and positions must be extended
// together: probe i has its x at index 3 * i.
void GrafonProbeBatchDisplayer::addProbe(GrafonPoint* point, float x, float y, float z)
{
    GrafonProbeBatch* batch = batchForProbeOfItsOwn(point);
    NAssert(!batch->sized(), "GrafonProbeBatchDisplayer: a probe without size added to a sized batch");
    batch->points.emplace_back(point);
    batch->positions.insert(batch->positions.end(), {x, y, z});
}

void GrafonProbeBatchDisplayer::addSizedProbe(GrafonPoint* point, float x, float y, float z, float sx, float sy,
                                              float sz)
{
    GrafonProbeBatch* batch = batchForProbeOfItsOwn(point);
    // Holds for an empty batch and for one whose probes all have sizes. After two probes without
    // sizes it would compare 0 with 6 and stop.
    NAssert(batch->scales.size() == 3 * batch->points.size(),
            "GrafonProbeBatchDisplayer: a sized probe added to a batch without sizes");
    batch->points.emplace_back(point);
    batch->positions.insert(batch->positions.end(), {x, y, z});
    batch->scales.insert(batch->scales.end(), {sx, sy, sz});
}

// Stores just an index. The shared places object is kept by the batch, and one batch refers to one
// such object, so a null or different places pointer in a batch already begun trips the last
// assertion.
void GrafonProbeBatchDisplayer::addPlacedProbe(const std::shared_ptr<const GrafonPointPlaces>& places, uint32_t index)
{
    NParameterAssert(places != nullptr);
    NAssert(!m_posted, "GrafonProbeBatchDisplayer: a probe added to a finished batch");
    NAssert(!isFull(), "GrafonProbeBatchDisplayer: a probe added to a full batch");
    if (!m_building) {
        m_building = NNew<GrafonProbeBatch>();
        m_building->places = places;
    }
    NAssert(m_building->places == places, "GrafonProbeBatchDisplayer: probes of two kinds or two drawers' places");
    m_building->placeIndices.push_back(index);
}

// Turns the collected probes into a posted batch: takes one picking id per probe, all leading to
// this displayer, and sends the probes to m_probes through a transaction. A batch without probes
// or without a render manager posts nothing. No probe can be added once m_posted is set.
void GrafonProbeBatchDisplayer::finish()
{
    NAssert(!m_posted, "GrafonProbeBatchDisplayer: a batch finished twice");
    if (!m_building || !m_renderManager)
        return;
    NSmartPtr<GrafonProbeBatch> probes = std::move(m_building);
    NTRawArray<unsigned int> ids;
    m_renderManager->addObjectToLookupColorTable(this, unsigned(probes->count()), ids);
    // The ids must be in place before the probes are posted, as render and the point lookup pair
    // id i with probe i.
    probes->ids.assign(ids.items(), ids.count());
    m_posted = probes;
    m_renderManager->addToTransaction(this, probes, GrafonProbeBatchDisplayerProbesPropKey);
}

// The end of the path begun in finish: the transaction delivers the probes here, and drawing and
// hit lookup read m_probes from then on.
bool GrafonProbeBatchDisplayer::setValueForProp(NObject* value, int key)
{
    if (key != GrafonProbeBatchDisplayerProbesPropKey)
        return GrafonMarkerDisplayer::setValueForProp(value, key);
    m_probes = NQueryClass<GrafonProbeBatch>(value);
    return true;
}

NSmartPtr<NObject> GrafonProbeBatchDisplayer::getValueForProp(int key) const
{
    if (key != GrafonProbeBatchDisplayerProbesPropKey)
        return GrafonMarkerDisplayer::getValueForProp(key);
    return NSmartPtr<NObject>(m_probes.get());
}

// Works out once what the single probe works out for itself, and keeps the projection because
// render needs it for each probe's matrix. With a z scale of 6, a user value of 1 and a zoom of 3,
// m_probeScale is 2.
NTransform GrafonProbeBatchDisplayer::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform;
    if (!info->picking)
        return m_worldTransform;
    // The probe displayer's frame values, shared by every probe.
    takeTransition(info);
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_probeScale = m_scale.z * (user ? user->value : 1.0f);
    if (const GrafonZoomInfo* zoom = grafonmarker::zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        if (y != 0)
            m_probeScale /= y;
    }
    m_billboard = user ? user->flag : false;
    m_projection = info->projection;
    return m_worldTransform;
}

namespace {

// Whether the box of half extents `half` (model units) about the origin of
// the model transform `mvp` lies wholly outside the clip volume's sides.
// A box reaching behind the eye is never culled.
bool probeOutsideView(const NTransform& mvp, float half)
{
    const float* m = mvp.m;
    const float w = m[15];
    const float ew = half * (std::fabs(m[3]) + std::fabs(m[7]) + std::fabs(m[11]));
    if (w - ew <= 0)
        return false;
    const float x = m[12], y = m[13];
    const float ex = half * (std::fabs(m[0]) + std::fabs(m[4]) + std::fabs(m[8]));
    const float ey = half * (std::fabs(m[1]) + std::fabs(m[5]) + std::fabs(m[9]));
    const float far = w + ew;
    return x - ex > far || x + ex < -far || y - ey > far || y + ey < -far;
}

} // namespace

void GrafonProbeBatchDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || !m_probes)
        return;
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = selectionEffectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    // One program and one vertex buffer for the batch; each probe sets its
    // colour and transform and draws, as drawModel would draw it alone.
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    bool begun = false;
    const GrafonProbeBatch& probes = *m_probes;
    const NTransform none;
    const NTransform viewProjection = info->viewTransform * m_projection;
    const bool sized = probes.sized();
    // Bounded by both counts, because a probe can be drawn only if it has an id.
    for (size_t i = 0; i < probes.count() && i < probes.ids.size(); ++i) {
        if (probes.ids[i] == NGLColorIdNone)
            continue;
        const float* p = probes.positionAt(i);
        // The offset is blended from the identity towards the probe's own translation by
        // m_transition, then placed in the parent's space.
        NTransform m = m_worldTransform * none.transit(NTransform::makeTranslation(p[0], p[1], p[2]), m_transition);
        if (sized) {
            // A sized probe is never a billboard and undoes no zoom.
            const float* s = probes.scaleAt(i);
            m.scale(s[0], s[1], s[2]);
        } else if (m_billboard) {
            grafonmarker::makeScreenSquare(m, m_probeScale, info);
        } else {
            m.scale(m_probeScale, m_probeScale, m_probeScale);
        }
        const NTransform mvp = viewProjection * m;
        // The scale is already part of mvp, so the box is given in model units, reaching 1 either
        // way. A model larger than that could be culled while still partly in view. Billboards
        // skip the test.
        if ((sized || !m_billboard) && probeOutsideView(mvp, 1.0f))
            continue;
        // The program and buffer are set up at the first probe that survives the cull, so a batch
        // wholly out of view changes no state and needs no end.
        if (!begun) {
            program->activate();
            program->begin();
            buffer->bind();
            buffer->connectToEffect(effect, 0);
            begun = true;
        }
        float rgba[4] = {0, 0, 0, 0};
        NGLRenderManager::decodeLookupColor(probes.ids[i], rgba);
        effect->setColor(rgba);
        effect->setMVP(mvp.m);
        buffer->draw(NGLPolygonTypeTriangles);
    }
    if (begun) {
        program->deactivate();
        program->end();
    }
}

// Walks the ids to the one that matches and returns the point at the same index. An unknown key,
// the empty id or probes not yet delivered give null, and the caller then reports nothing.
GrafonPoint* GrafonProbeBatchDisplayer::pointOfColorKeyNonatomic(uint32_t key) const
{
    if (!m_probes || key == NGLColorIdNone)
        return nullptr;
    const GrafonRunList& ids = m_probes->ids;
    for (size_t i = 0; i < ids.size() && i < m_probes->count(); ++i)
        if (ids[i] == key)
            return m_probes->pointAt(i);
    return nullptr;
}

void GrafonProbeBatchDisplayer::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (GrafonPoint* point = event ? pointOfColorKeyNonatomic(event->colorKey()) : nullptr)
        grafonmarker::reportPointEvent(point, event);
}

// Finds the pixels of all probes in one pass over the picking image, which holds four bytes per
// pixel, row by row. Keys are matched against the batch's own ids, without asking the render
// manager.
void GrafonProbeBatchDisplayer::buildAccessibilityAreas(NGLColorPickingCache* cache)
{
    if (!cache || !m_probes || !m_renderManager)
        return;
    const GrafonProbeBatch& probes = *m_probes;
    const size_t count = std::min<size_t>(probes.ids.size(), probes.count());
    std::unordered_map<unsigned int, size_t> indexOfKey;
    for (size_t i = 0; i < count; ++i)
        if (probes.ids[i] != NGLColorIdNone)
            indexOfKey.emplace(probes.ids[i], i);
    std::vector<grafonmarker::GrafonAccessibilityPixels> pixels(count);
    const NIntSize size = cache->size();
    const uint8_t* bytes = cache->bytes();
    for (int64_t row = 0; row < size.height; ++row)
        for (int64_t column = 0; column < size.width; ++column) {
            auto found = indexOfKey.find(NGLColorKey(bytes + 4 * (row * size.width + column)));
            if (found != indexOfKey.end())
                pixels[found->second].add(row, column);
        }
    // Pixels become chart units: at a content scale of 2, a first pixel in column 10 starts the
    // frame at 5 with a width of 0.5.
    const double scale = m_contentScale > 0 ? double(m_contentScale) : 1.0;
    for (size_t i = 0; i < count; ++i) {
        GrafonPoint* point = probes.pointAt(i);
        if (!point)
            continue;
        const grafonmarker::GrafonAccessibilityPixels& own = pixels[i];
        if (own.found) {
            point->setAccessibilityFrame(NRect{NPoint{double(own.firstColumn) / scale, double(own.firstRow) / scale},
                                               NSize{1.0 / scale, 1.0 / scale}});
            point->enclosePointByFrame(NPoint{double(own.minColumn) / scale, double(own.minRow) / scale});
            point->enclosePointByFrame(NPoint{double(own.maxColumn) / scale, double(own.maxRow) / scale});
        }
        // Performed for points without a single pixel too, so a listener hears of each point that
        // has a chart, whether or not its frame was set.
        if (Grafon* chart = point->chart())
            chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
    }
}

GrafonProbeBatcher::GrafonProbeBatcher(NGLRenderManager* manager, int32_t modelKey, const NVector& scale,
                                       NMutableArray* displayers)
    : m_manager(manager), m_modelKey(modelKey), m_scale(scale), m_displayers(displayers)
{
    NParameterAssert(displayers != nullptr);
}

// A key object takes precedence over the number in batchWithRoom, so the 0 passed on here isn't
// used as long as the object is set.
GrafonProbeBatcher::GrafonProbeBatcher(NGLRenderManager* manager, NGLModelKey* modelKey, const NVector& scale,
                                       NMutableArray* displayers)
    : GrafonProbeBatcher(manager, 0, scale, displayers)
{
    m_modelKeyObject = modelKey;
}

void GrafonProbeBatcher::add(GrafonPoint* point, float x, float y, float z)
{
    batchWithRoom()->addProbe(point, x, y, z);
}

void GrafonProbeBatcher::addSized(GrafonPoint* point, float x, float y, float z, float sx, float sy, float sz)
{
    batchWithRoom()->addSizedProbe(point, x, y, z, sx, sy, sz);
}

void GrafonProbeBatcher::addPlaced(const std::shared_ptr<const GrafonPointPlaces>& places, uint32_t index)
{
    batchWithRoom()->addPlacedProbe(places, index);
}

// Batches are appended to the displayers as they are opened. The last one is reused only while it
// has room and is still the final entry, so that probes added after some other displayer also come
// after it in the array. The kind of probe isn't looked at: mixing plain, sized and placed probes
// in one batch trips its assertions.
GrafonProbeBatchDisplayer* GrafonProbeBatcher::batchWithRoom()
{
    GrafonProbeBatchDisplayer* last = m_batches.empty() ? nullptr : m_batches.back().get();
    const uint64_t count = m_displayers->count();
    if (!last || last->isFull() || count == 0 || m_displayers->objectAtIndexNR(count - 1) != last) {
        NSmartPtr<GrafonProbeBatchDisplayer> batch = NNew<GrafonProbeBatchDisplayer>();
        batch->setDefaultsFromRenderManager(m_manager);
        if (m_modelKeyObject)
            batch->setModelKey(m_modelKeyObject.get());
        else
            batch->setModelKey(m_modelKey);
        batch->setScale(m_scale);
        m_displayers->addObject(batch);
        m_batches.push_back(batch);
        last = batch;
    }
    return last;
}

// Must be called once the probes are added, since a batch has no ids and draws nothing until it is
// finished. Clearing the list makes a later add open a new batch; the displayers array still holds
// the old ones.
void GrafonProbeBatcher::finish()
{
    for (const NSmartPtr<GrafonProbeBatchDisplayer>& batch : m_batches)
        batch->finish();
    m_batches.clear();
}
