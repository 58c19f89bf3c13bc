/*
 * Holds a mesh's arrays in main memory and hands them to a vertex buffer, taking them back when
 * the buffer is the only place they live. The line factories expand points into repeated vertices
 * with a side in the fourth float, then pass through the same setters as plain meshes. After link,
 * the buffer also leads to the state manager for context changes and for leaving the pool. Code
 * that needs the arrays' contents calls restoreArrays first, and releaseArraysIfAsked runs once a
 * buffer has been filled; the counts stay valid throughout, because reading back depends on them.
 */
#include "NGLModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "NDebug.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLModel);

namespace {

std::unique_ptr<float[]> copyOf(const float* source, uint32_t count)
{
    std::unique_ptr<float[]> copy(new float[count]);
    std::memcpy(copy.get(), source, size_t(count) * sizeof(float));
    return copy;
}

std::unique_ptr<uint32_t[]> copyOf(const uint32_t* source, uint32_t count)
{
    std::unique_ptr<uint32_t[]> copy(new uint32_t[count]);
    std::memcpy(copy.get(), source, size_t(count) * sizeof(uint32_t));
    return copy;
}

} // namespace

NSmartPtr<NGLModel> NGLModel::model(const NGLModelSettings& settings) { return NNew<NGLModel>(settings); }

NSmartPtr<NGLModel> NGLModel::modelSettingVerticesAndIndices(const NGLModelSettings& settings,
                                                             std::unique_ptr<float[]> vertices,
                                                             uint32_t vertexFloatCount,
                                                             std::unique_ptr<uint32_t[]> indices, uint32_t indexCount,
                                                             bool computeBoundingBox)
{
    NSmartPtr<NGLModel> model = NNew<NGLModel>(settings);
    model->setVertices(std::move(vertices), vertexFloatCount, computeBoundingBox);
    model->setIndices(std::move(indices), indexCount);
    return model;
}

// An array with a count of 0 is skipped by the copy calls, so the new model keeps a null array and
// a zero box for it.
NSmartPtr<NGLModel> NGLModel::modelCopyingVerticesAndIndices(const NGLModelSettings& settings, const float* vertices,
                                                             uint32_t vertexFloatCount, const uint32_t* indices,
                                                             uint32_t indexCount, bool computeBoundingBox)
{
    NSmartPtr<NGLModel> model = NNew<NGLModel>(settings);
    model->copyVertices(vertices, vertexFloatCount, computeBoundingBox);
    model->copyIndices(indices, indexCount);
    return model;
}

NSmartPtr<NGLModel> NGLModel::linesModel(const NGLModelSettings& settings, const float* vertices,
                                         uint32_t vertexFloatCount, const uint32_t* indices, uint32_t indexCount)
{
    const uint32_t stride = settings.vertexComponents;
    NAssert(settings.vertexSize == 4 && stride >= 4, "NGLModel: unable to create line model with given settings");
    const uint32_t count = indices ? indexCount : vertexFloatCount / stride;
    NAssert(count % 2 == 0, "NGLModel: unable to create separated line model, odd number of vertices given");
    const uint64_t segments = count / 2;
    // Keeps the output's float count, segments x 5 x stride, below 2^32, since the model counts
    // its floats in 32 bits.
    NAssert(segments * 5 < (uint64_t(1) << 32) / stride, "NGLModel: too many vertices in line model");

    const uint32_t outVertices = uint32_t(segments * 5);
    std::unique_ptr<float[]> out(new float[size_t(outVertices) * stride]);
    static const float kSides[5] = {1, 1, -1, -1, 1};
    for (uint32_t segment = 0; segment < segments; ++segment) {
        // Without indices the vertices pair up as they lie: segment 0 joins vertices 0 and 1,
        // segment 1 joins 2 and 3.
        const uint32_t a = indices ? indices[2 * segment] : 2 * segment;
        const uint32_t b = indices ? indices[2 * segment + 1] : 2 * segment + 1;
        // Computed in 64 bits, so that a huge index fails the check instead of wrapping round to a
        // small offset.
        NAssert(uint64_t(std::max(a, b)) * stride + stride <= vertexFloatCount,
                "NGLModel: line model index %u out of range", std::max(a, b));
        const uint32_t ends[5] = {a, b, a, b, a};
        const uint32_t base = segment * 5;
        for (uint32_t copy = 0; copy < 5; ++copy) {
            float* target = out.get() + size_t(base + copy) * stride;
            // The whole vertex is copied first, so colours and other attributes follow the point;
            // the side then replaces whatever the fourth float held.
            std::memcpy(target, vertices + size_t(ends[copy]) * stride, stride * sizeof(float));
            target[3] = kSides[copy];
        }
    }
    return adoptedLinesModel(settings, std::move(out), outVertices);
}

NSmartPtr<NGLModel> NGLModel::adoptedLinesModel(const NGLModelSettings& settings, std::unique_ptr<float[]> vertices,
                                                uint32_t vertexCount)
{
    // The caller must also keep vertexCount x stride below 2^32, as linesModel asserts for its own
    // output: the float count passed on below is a 32-bit product.
    NAssert(vertexCount % 5 == 0, "NGLModel: a laid-out line model of %u vertices", vertexCount);
    const uint32_t segments = vertexCount / 5;
    std::unique_ptr<uint32_t[]> indices(new uint32_t[size_t(segments) * 6]);
    for (uint32_t segment = 0; segment < segments; ++segment) {
        const uint32_t base = segment * 5;
        // Segment 1 starts at vertex 5 and gives the triangles (5, 7, 6) and (7, 8, 6); both share
        // the edge between vertices 6 and 7.
        const uint32_t triangles[6] = {base, base + 2, base + 1, base + 2, base + 3, base + 1};
        std::copy(triangles, triangles + 6, indices.get() + size_t(segment) * 6);
    }
    NGLModelSettings lineSettings = settings;
    lineSettings.sequenceCount = 2;
    lineSettings.sequenceGap = 0;
    return modelSettingVerticesAndIndices(lineSettings, std::move(vertices), vertexCount * settings.vertexComponents,
                                          std::move(indices), segments * 6, false);
}

NSmartPtr<NGLModel> NGLModel::lineStripModel(const NGLModelSettings& settings, const float* vertices,
                                             uint32_t vertexFloatCount, const uint32_t* indices, uint32_t indexCount,
                                             bool closed)
{
    const uint32_t stride = settings.vertexComponents;
    NAssert(settings.vertexSize == 4 && stride >= 4, "NGLModel: unable to create line model with given settings");
    const uint32_t count = indices ? indexCount : vertexFloatCount / stride;
    NAssert(count >= 2, "NGLModel: unable to create strip line model, too few vertices given");
    const uint32_t extra = closed ? 1 : 0;
    NAssert(2 * uint64_t(count) + 2 * extra + 4 < (uint64_t(1) << 32) / stride,
            "NGLModel: too many vertices in line model");

    // The points of the output, in order, as positions in the strip.
    std::vector<uint32_t> points;
    // Three points give 0 0 0 0 1 1 2 2 2 2 when open, 10 entries, and 2 2 0 0 1 1 2 2 0 0 1 1
    // when closed, 12 entries. As the current point is the one two entries on, the closed strip
    // runs through 0, 1, 2 and back to 0, with a true neighbour on either side at the seam.
    points.reserve(size_t(2) * count + 2 * extra + 4);
    const uint32_t last = count - 1;
    if (closed)
        points.insert(points.end(), {last, last, 0, 0});
    else
        points.insert(points.end(), {0, 0, 0, 0});
    for (uint32_t point = 1; point < last; ++point)
        points.insert(points.end(), {point, point});
    if (closed)
        points.insert(points.end(), {last, last, 0, 0, 1, 1});
    else
        points.insert(points.end(), {last, last, last, last});

    const uint32_t outVertices = uint32_t(points.size());
    const uint32_t outFloats = outVertices * stride;
    std::unique_ptr<float[]> out(new float[outFloats]);
    for (uint32_t k = 0; k < outVertices; ++k) {
        const uint32_t source = indices ? indices[points[k]] : points[k];
        NAssert(uint64_t(source) * stride + stride <= vertexFloatCount, "NGLModel: line model index %u out of range",
                source);
        float* target = out.get() + size_t(k) * stride;
        std::memcpy(target, vertices + size_t(source) * stride, stride * sizeof(float));
        // Every point enters the list in pairs that begin at an even position, so alternating over
        // the whole output gives each pair one vertex on either side.
        target[3] = k % 2 == 0 ? 1.0f : -1.0f;
    }
    return adoptedLineStripModel(settings, std::move(out), outVertices);
}

NSmartPtr<NGLModel> NGLModel::adoptedLineStripModel(const NGLModelSettings& settings, std::unique_ptr<float[]> vertices,
                                                    uint32_t vertexCount)
{
    const uint32_t stride = settings.vertexComponents;
    // Needs at least 4 vertices, or the unsigned subtraction wraps. The shortest strip, two
    // points, has 8 vertices and so 4 indices. The last four vertices get no index because they
    // have no vertex four places on to read as their next point.
    const uint32_t indexCount = vertexCount - 4;
    std::unique_ptr<uint32_t[]> indices(new uint32_t[indexCount]);
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = i;
    NGLModelSettings stripSettings = settings;
    stripSettings.sequenceCount = 3;
    stripSettings.sequenceGap = stride;
    return modelSettingVerticesAndIndices(stripSettings, std::move(vertices), vertexCount * stride, std::move(indices),
                                          indexCount, false);
}

NGLModel::NGLModel(const NGLModelSettings& settings) : m_settings(settings) {}

NGLModel::~NGLModel()
{
    // The state manager is reached through the buffer, so the model must leave the pool before the
    // buffer is let go.
    if (m_vertexBuffer) {
        if (NGLStateManager* stateManager = m_vertexBuffer->stateManager())
            stateManager->removeModelFromPool(this);
        m_vertexBuffer = nullptr;
    }
}

void NGLModel::setVertices(std::unique_ptr<float[]> vertices, uint32_t vertexFloatCount, bool computeBoundingBox)
{
    NAssert(m_settings.vertexComponents != 0,
            "NGLModel: vertexComponents field of settings equals to 0. Probably you forgot to assign settings?");
    // Comes before the counts change, because the read-back is sized by them. It also brings back
    // the index array, which would otherwise remain in the buffer alone, and clears the released
    // state so that a later restore does not overwrite the new vertices.
    if (m_arraysReleased)
        restoreArrays();
    m_vertices = std::move(vertices);
    // A null array forces the count to 0 whatever the caller passed, so that the count does not
    // promise floats that are not there.
    m_vertexFloatCount = m_vertices ? vertexFloatCount : 0;
    m_boundingBox.zero();
    if (computeBoundingBox && m_settings.vertexComponents >= 3 && m_settings.vertexSize != 0)
        this->computeBoundingBox();
}

void NGLModel::setIndices(std::unique_ptr<uint32_t[]> indices, uint32_t indexCount)
{
    if (m_arraysReleased)
        restoreArrays();
    m_indices = std::move(indices);
    m_indexCount = m_indices ? indexCount : 0;
}

// A count of 0 leaves the earlier array and box as they were rather than emptying the model.
// Otherwise the copy is complete before the old array is replaced, so the source may be the
// model's own array.
void NGLModel::copyVertices(const float* vertices, uint32_t vertexFloatCount, bool computeBoundingBox)
{
    if (vertexFloatCount == 0)
        return;
    NParameterAssert(vertices != nullptr);
    setVertices(copyOf(vertices, vertexFloatCount), vertexFloatCount, computeBoundingBox);
}

void NGLModel::copyIndices(const uint32_t* indices, uint32_t indexCount)
{
    if (indexCount == 0)
        return;
    NParameterAssert(indices != nullptr);
    setIndices(copyOf(indices, indexCount), indexCount);
}

// Takes the position to be the first floats of each vertex. setVertices calls it only with a
// stride of at least 3, which keeps the division and the three axes within a vertex.
void NGLModel::computeBoundingBox()
{
    const uint32_t stride = m_settings.vertexComponents;
    const uint32_t axes = std::min<uint32_t>(m_settings.vertexSize, 3);
    const uint32_t count = m_vertexFloatCount / stride;
    if (count == 0)
        return;
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    // Starts from the first vertex rather than from zero, so that a mesh away from the origin does
    // not get a box stretched to it. Axes the position lacks stay 0 in both arrays.
    for (uint32_t axis = 0; axis < axes; ++axis)
        low[axis] = high[axis] = m_vertices[axis];
    for (uint32_t vertex = 1; vertex < count; ++vertex) {
        const float* position = m_vertices.get() + size_t(vertex) * stride;
        for (uint32_t axis = 0; axis < axes; ++axis) {
            low[axis] = std::min(low[axis], double(position[axis]));
            high[axis] = std::max(high[axis], double(position[axis]));
        }
    }
    // The box is given as a corner and extents: x running from -1 to 3 becomes origin -1 and width
    // 4.
    m_boundingBox.make(low[0], low[1], low[2], high[0] - low[0], high[1] - low[1], high[2] - low[2]);
}

uint32_t NGLModel::vertexCount() const
{
    return m_settings.vertexComponents ? m_vertexFloatCount / m_settings.vertexComponents : 0;
}

// Reads the arrays directly, so they must not be in the released state when this is called.
NSmartPtr<NGLVertexBuffer> NGLModel::createBuffer(NGLStateManager* stateManager)
{
    return NGLVertexBuffer::createBuffer(stateManager, &m_settings, m_vertices.get(), m_vertexFloatCount,
                                         m_indices.get(), m_indexCount);
}

bool NGLModel::link(NGLStateManager* stateManager)
{
    // A model that already has a buffer keeps it, whichever state manager is passed, and does not
    // enter the pool a second time.
    if (!m_vertexBuffer && stateManager) {
        m_vertexBuffer = createBuffer(stateManager);
        if (m_vertexBuffer) {
            stateManager->addModelToPool(this);
            releaseArraysIfAsked();
        }
    }
    return m_vertexBuffer != nullptr;
}

// The arrays go only when the buffer says it can be read back. The counts and the box are left
// alone: restoreArrays allocates by the counts, and the box could not be computed without the
// vertices.
void NGLModel::releaseArraysIfAsked()
{
    if (!m_releasesArraysOnceLinked || m_arraysReleased || !m_vertexBuffer || !m_vertexBuffer->canReadBack())
        return;
    m_vertices.reset();
    m_indices.reset();
    m_arraysReleased = true;
}

bool NGLModel::restoreArrays()
{
    if (!m_arraysReleased)
        return true;
    // Reads into local arrays and moves them into the model only on success, so a failed read
    // leaves the model's state unchanged.
    std::unique_ptr<float[]> vertices(m_vertexFloatCount ? new float[m_vertexFloatCount] : nullptr);
    std::unique_ptr<uint32_t[]> indices(m_indexCount ? new uint32_t[m_indexCount] : nullptr);
    if (!m_vertexBuffer || !m_vertexBuffer->readBack(vertices.get(), m_vertexFloatCount, indices.get(), m_indexCount)) {
        NModuleLog("GLModel", this, NLogLevelError, "the arrays of a model could not be read back from its buffer");
        return false;
    }
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_arraysReleased = false;
    return true;
}

// The arrays read back here stay in this model until a reload or a rebuilt buffer lets them go
// again. The copy starts unlinked, with its own level-of-detail threshold and release setting at
// their defaults, and its box is computed from the positions rather than carried over.
NSmartPtr<NGLModel> NGLModel::copyWithModifier(NObject*)
{
    restoreArrays();
    return modelCopyingVerticesAndIndices(m_settings, m_vertices.get(), m_vertexFloatCount, m_indices.get(),
                                          m_indexCount, !m_boundingBox.undefined());
}

NResult NGLModel::reload()
{
    if (!m_vertexBuffer)
        return NResultFail;
    // The buffer reloads from the arrays, so released ones must return before the call and may go
    // again only after it.
    restoreArrays();
    const NResult result = m_vertexBuffer->reload(m_vertices.get(), m_vertexFloatCount, m_indices.get(), m_indexCount);
    releaseArraysIfAsked();
    return result;
}

NResult NGLModel::onLostContext()
{
    if (!m_vertexBuffer)
        return NResultFail;
    switch (m_vertexBuffer->stateManager()->graphicsAPI()) {
    case NGLAPIOpenGL:
    case NGLAPIMetal:
        // The buffer is the only copy of released arrays.
        restoreArrays();
        // Only the GPU objects go. The buffer object stays, because onResetContext finds the state
        // manager through it.
        m_vertexBuffer->cleanup();
        return NResultOK;
    case NGLAPIDirectX9:
    case NGLAPIDirectX11:
        return m_vertexBuffer->onLostContext();
    case NGLAPIRealityKit:
        return NResultOK;
    default:
        return NResultFail;
    }
}

NResult NGLModel::onResetContext()
{
    if (!m_vertexBuffer)
        return NResultFail;
    NGLStateManager* stateManager = m_vertexBuffer->stateManager();
    switch (stateManager->graphicsAPI()) {
    case NGLAPIOpenGL:
    case NGLAPIMetal: {
        // The pool entry stays: only the buffer is new.
        NSmartPtr<NGLVertexBuffer> rebuilt = createBuffer(stateManager);
        // On failure the old buffer object stays in place, so a later reset still has a state
        // manager to try again with.
        if (!rebuilt)
            return NResultFail;
        m_vertexBuffer = rebuilt;
        releaseArraysIfAsked();
        return NResultOK;
    }
    case NGLAPIDirectX9:
    case NGLAPIDirectX11:
        return m_vertexBuffer->onResetContext();
    case NGLAPIRealityKit:
        return NResultOK;
    default:
        return NResultFail;
    }
}

// Unlike onLostContext, this does not read released arrays back first, and it answers NResultOK
// even without a buffer.
NResult NGLModel::cleanup()
{
    if (m_vertexBuffer)
        m_vertexBuffer->cleanup();
    return NResultOK;
}
