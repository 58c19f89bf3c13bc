#include "NGLMetalVertexBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "NDebug.h"
#include "NGLMetalStateManager.h"
#include "VmtlDevice.h"

namespace {

const NClassFactoryRegistration s_NGLMetalVertexBufferRegistration(NGLMetalVertexBuffer_className, []() -> NObject* {
    return new NGLMetalVertexBuffer();
});

// Whether count elements from offset stay within the buffer's elements.
bool fits(uint32_t offset, uint32_t count, uint32_t elements) { return uint64_t(offset) + count <= elements; }

// Whether the count indices are offset, offset + 1, offset + 2...
bool areSequential(const uint32_t* indices, uint32_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] != offset + i)
            return false;
    return true;
}

// The buffer to write into: the buffer itself, or, when a frame that has
// not completed draws from it, a copy that takes its place (the frame keeps
// the old one until it completes). Null when no copy can be made.
vmtl::Buffer* writableMetalBuffer(NGLMetalStateManager* stateManager, vmtl::Ref<vmtl::Buffer>& buffer)
{
    if (!stateManager || !stateManager->isBufferInFlight(buffer.get()))
        return buffer.get();
    vmtl::Device* device = stateManager->device();
    vmtl::Ref<vmtl::Buffer> copy = device ? device->newBufferWithBytes(buffer->contents(), buffer->length()) : nullptr;
    if (!copy)
        return nullptr;
    stateManager->replaceBuffer(buffer.get(), copy.get());
    buffer = copy;
    return buffer.get();
}

std::atomic<uint64_t> s_packFromBytes{NGLMetalVertexBuffer::kPackFromBytes};

// Where a kind of attribute sits in a vertex of the layout (in floats), when
// the layout's stride is the sum of its attributes; -1 otherwise.
int64_t kindPlace(const NGLModelSettings& settings, const uint32_t* kindSize)
{
    const uint32_t* counts = &settings.vertexSize;
    uint64_t sum = 0, place = 0;
    for (const uint32_t* count = counts; count <= &settings.borderAmbientSize; ++count) {
        if (count == kindSize)
            place = sum;
        sum += *count;
    }
    return sum == settings.vertexComponents ? int64_t(place) : -1;
}

// The parts of a vertex a packed buffer holds for each vertex: runs of
// floats of the model's layout, in order.
struct KeptRuns {
    uint64_t start[3] = {0, 0, 0};
    uint64_t size[3] = {0, 0, 0};
    uint64_t count = 0;
    uint64_t floats = 0;
};

KeptRuns keptRuns(uint64_t stride, uint64_t diffuse, uint64_t diffuseSize, bool diffuseLeftOut, uint64_t specular,
                  uint64_t specularSize, bool specularLeftOut)
{
    // The colours left out, in order of their place.
    uint64_t gaps[2][2];
    uint64_t gapCount = 0;
    if (diffuseLeftOut)
        gaps[gapCount][0] = diffuse, gaps[gapCount++][1] = diffuseSize;
    if (specularLeftOut)
        gaps[gapCount][0] = specular, gaps[gapCount++][1] = specularSize;
    if (gapCount == 2 && gaps[0][0] > gaps[1][0])
        std::swap(gaps[0], gaps[1]);
    KeptRuns runs;
    uint64_t at = 0;
    for (uint64_t g = 0; g <= gapCount; ++g) {
        const uint64_t end = g < gapCount ? gaps[g][0] : stride;
        if (end > at) {
            runs.start[runs.count] = at;
            runs.size[runs.count++] = end - at;
            runs.floats += end - at;
        }
        if (g < gapCount)
            at = gaps[g][0] + gaps[g][1];
    }
    return runs;
}

// Copies the kept runs of `count` vertices to `to`, one packed vertex after
// the other. The line strip's layouts, whose one run starts the vertex, are
// copied with constant sizes.
template <typename Stride, typename Kept>
void copyPrefix(const float* from, uint64_t count, Stride stride, Kept kept, float* to)
{
    for (uint64_t vertex = 0; vertex < count; ++vertex, from += stride, to += kept)
        std::memcpy(to, from, size_t(kept) * 4);
}

void copyKept(const float* from, uint64_t count, uint64_t stride, const KeptRuns& runs, float* to)
{
    using std::integral_constant;
    if (runs.count == 1 && runs.start[0] == 0) {
        if (stride == 17 && runs.floats == 13)
            return copyPrefix(from, count, integral_constant<uint64_t, 17>{}, integral_constant<uint64_t, 13>{}, to);
        if (stride == 17 && runs.floats == 9)
            return copyPrefix(from, count, integral_constant<uint64_t, 17>{}, integral_constant<uint64_t, 9>{}, to);
        return copyPrefix(from, count, stride, runs.floats, to);
    }
    for (uint64_t vertex = 0; vertex < count; ++vertex, from += stride)
        for (uint64_t r = 0; r < runs.count; ++r) {
            std::memcpy(to, from + runs.start[r], size_t(runs.size[r]) * 4);
            to += runs.size[r];
        }
}

// The runs a buffer of the layout packed so holds of each vertex.
KeptRuns runsOf(const NGLModelSettings& layout, uint32_t packing)
{
    const int64_t diffuse = kindPlace(layout, &layout.diffuseSize);
    const int64_t specular = kindPlace(layout, &layout.specularSize);
    return keptRuns(layout.vertexComponents, uint64_t(std::max<int64_t>(diffuse, 0)), layout.diffuseSize,
                    (packing & NGLMetalVertexPackingDiffuseOnce) != 0, uint64_t(std::max<int64_t>(specular, 0)),
                    layout.specularSize, (packing & ~NGLMetalVertexPackingDiffuseOnce) != 0);
}

// Whether `size` floats at `a` and `b` are the same bit for bit.
template <typename Size> bool sameBits(const float* a, const float* b, Size size)
{
    return std::memcmp(a, b, size_t(size) * 4) == 0;
}

// The scan of packingOf; the colours of four floats, the usual, are
// compared with a size the compiler knows, not by a call each.
template <typename Size>
uint32_t scanPacking(const float* vertices, uint64_t count, uint64_t stride, int64_t diffuse, Size diffuseSize,
                     int64_t specular, Size specularSize)
{
    bool diffuseSame = diffuse >= 0 && diffuseSize > 0;
    bool specularSame = specular >= 0 && specularSize > 0;
    bool specularIsDiffuse = specularSame && diffuseSame && uint64_t(specularSize) == uint64_t(diffuseSize);
    const float* first = vertices;
    const float* from = vertices;
    for (uint64_t vertex = 0; vertex < count && (diffuseSame || specularSame || specularIsDiffuse);
         ++vertex, from += stride) {
        if (diffuseSame && !sameBits(from + diffuse, first + diffuse, diffuseSize))
            diffuseSame = false;
        if (specularSame && !sameBits(from + specular, first + specular, specularSize))
            specularSame = false;
        if (specularIsDiffuse && !sameBits(from + specular, from + diffuse, specularSize))
            specularIsDiffuse = false;
    }
    const uint32_t none = 0;
    const uint32_t packing = (diffuseSame ? uint32_t(NGLMetalVertexPackingDiffuseOnce) : none)
        | (specularSame ? uint32_t(NGLMetalVertexPackingSpecularOnce) : none);
    return packing ? packing : specularIsDiffuse ? uint32_t(NGLMetalVertexPackingSpecularFromDiffuse) : none;
}

// Which colours of the vertices a packed buffer can leave out (a
// NGLMetalVertexPacking): the diffuse or specular colour when every vertex
// has the same bit for bit, else the specular colour when it is each
// vertex's diffuse colour bit for bit.
uint32_t packingOf(const float* vertices, uint64_t count, uint64_t stride, int64_t diffuse, uint64_t diffuseSize,
                   int64_t specular, uint64_t specularSize)
{
    if (count == 0)
        return 0;
    if (diffuseSize == 4 && specularSize == 4) {
        const std::integral_constant<uint64_t, 4> four;
        return scanPacking(vertices, count, stride, diffuse, four, specular, four);
    }
    return scanPacking(vertices, count, stride, diffuse, diffuseSize, specular, specularSize);
}

} // namespace

uint64_t NGLMetalVertexBuffer::packFromBytes() { return s_packFromBytes.load(std::memory_order_relaxed); }

void NGLMetalVertexBuffer::setPackFromBytes(uint64_t bytes)
{
    s_packFromBytes.store(bytes ? bytes : kPackFromBytes, std::memory_order_relaxed);
}

NResult NGLMetalVertexBuffer::cleanup()
{
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_sequentialIndices = false;
    m_packing = 0;
    return NResultOK;
}

NResult NGLMetalVertexBuffer::init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                                   const uint32_t* indices, uint32_t indexCount)
{
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    NAssert(stateManager && stateManager->metalContext(), "NGLMetalVertexBuffer: no context");
    NGLVertexBuffer::init(settings, vertices, vertexFloatCount, indices, indexCount);
    m_metalIndexCount = indexCount;
    m_layout = settings ? *settings : NGLModelSettings();
    m_packing = 0;
    m_indexBuffer = nullptr;
    m_sequentialIndices = false;
    vmtl::Device* device = stateManager->device();
    const uint64_t stride = m_layout.vertexComponents;
    const int64_t diffuse = kindPlace(m_layout, &m_layout.diffuseSize);
    const int64_t specular = kindPlace(m_layout, &m_layout.specularSize);
    // Read once: the colours and the indices go by the same size.
    const bool large = vertices && uint64_t(vertexFloatCount) * 4 >= packFromBytes();
    if (large && diffuse >= 0 && stride > 0 && stride <= kLargestStride && !m_layout.dynamicVertices
        && vertexFloatCount % stride == 0 && m_layout.sequenceGap % stride == 0) {
        const uint64_t count = vertexFloatCount / stride;
        const uint32_t packing =
            packingOf(vertices, count, stride, m_layout.diffuseSize ? diffuse : -1, m_layout.diffuseSize,
                      m_layout.specularSize ? specular : -1, m_layout.specularSize);
        const KeptRuns runs = runsOf(m_layout, packing);
        // The colours held once start the buffer, the diffuse colour first.
        const uint64_t once = ((packing & NGLMetalVertexPackingDiffuseOnce) ? m_layout.diffuseSize : 0)
            + ((packing & NGLMetalVertexPackingSpecularOnce) ? m_layout.specularSize : 0);
        if (packing && runs.floats > 0) {
            m_vertexBuffer = device ? device->newBufferWithLength(size_t((once + count * runs.floats) * 4)) : nullptr;
            if (!m_vertexBuffer)
                return NResultFail;
            float* to = static_cast<float*>(m_vertexBuffer->contents());
            if (packing & NGLMetalVertexPackingDiffuseOnce) {
                std::memcpy(to, vertices + diffuse, size_t(m_layout.diffuseSize) * 4);
                to += m_layout.diffuseSize;
            }
            if (packing & NGLMetalVertexPackingSpecularOnce) {
                std::memcpy(to, vertices + specular, size_t(m_layout.specularSize) * 4);
                to += m_layout.specularSize;
            }
            copyKept(vertices, count, stride, runs, to);
            m_packing = packing;
            m_packedFloatsPerVertex = runs.floats;
            m_vertexFloatCount = vertexFloatCount;
        }
    }
    if (!m_packing && vertices && vertexFloatCount > 0) {
        m_vertexBuffer = device ? device->newBufferWithBytes(vertices, uint64_t(vertexFloatCount) * 4) : nullptr;
        if (!m_vertexBuffer)
            return NResultFail;
        m_vertexFloatCount = vertexFloatCount;
    }
    m_vertexState =
        NGLMetalVertexState::metalVertexState(stateManager, NGLModelSettingsProxy::proxy(m_layout, m_packing));
    if (indices && indexCount > 0) {
        if (large && areSequential(indices, 0, indexCount)) {
            m_sequentialIndices = true;
            return NResultOK;
        }
        m_indexBuffer = device ? device->newBufferWithBytes(indices, uint64_t(indexCount) * 4) : nullptr;
        if (!m_indexBuffer)
            return NResultFail;
    }
    return NResultOK;
}

bool NGLMetalVertexBuffer::canReadBack() const { return m_vertexBuffer != nullptr; }

bool NGLMetalVertexBuffer::readBack(float* vertices, uint32_t vertexFloatCount, uint32_t* indices,
                                    uint32_t indexCount) const
{
    const uint64_t vertexBytes = uint64_t(vertexFloatCount) * 4;
    const uint64_t indexBytes = uint64_t(indexCount) * 4;
    if (vertexBytes > 0
        && (!vertices || !m_vertexBuffer || vertexFloatCount > m_vertexFloatCount
            || (!m_packing && m_vertexBuffer->length() < vertexBytes)))
        return false;
    if (indexBytes > 0
        && (!indices
            || (m_sequentialIndices ? indexCount > m_metalIndexCount
                                    : !m_indexBuffer || m_indexBuffer->length() < indexBytes)))
        return false;
    if (vertexBytes > 0 && m_packing) {
        // The model's layout again: the colours held once and the diffuse
        // colour in the specular colour's place put back in each vertex.
        const uint64_t stride = m_layout.vertexComponents;
        const uint64_t diffuse = uint64_t(kindPlace(m_layout, &m_layout.diffuseSize));
        const uint64_t specular = uint64_t(kindPlace(m_layout, &m_layout.specularSize));
        const KeptRuns runs = runsOf(m_layout, m_packing);
        const float* from = static_cast<const float*>(m_vertexBuffer->contents());
        float vertex[kLargestStride] = {};
        if (m_packing & NGLMetalVertexPackingDiffuseOnce) {
            std::memcpy(vertex + diffuse, from, size_t(m_layout.diffuseSize) * 4);
            from += m_layout.diffuseSize;
        }
        if (m_packing & NGLMetalVertexPackingSpecularOnce) {
            std::memcpy(vertex + specular, from, size_t(m_layout.specularSize) * 4);
            from += m_layout.specularSize;
        }
        for (uint64_t done = 0; done < vertexFloatCount; done += stride) {
            for (uint64_t r = 0; r < runs.count; ++r) {
                std::memcpy(vertex + runs.start[r], from, size_t(runs.size[r]) * 4);
                from += runs.size[r];
            }
            if (m_packing & NGLMetalVertexPackingSpecularFromDiffuse)
                std::memcpy(vertex + specular, vertex + diffuse, size_t(m_layout.specularSize) * 4);
            std::memcpy(vertices + done, vertex, size_t(std::min<uint64_t>(stride, vertexFloatCount - done)) * 4);
        }
    } else if (vertexBytes > 0) {
        memcpy(vertices, m_vertexBuffer->contents(), vertexBytes);
    }
    if (indexBytes > 0 && m_sequentialIndices)
        std::iota(indices, indices + indexCount, 0u);
    else if (indexBytes > 0)
        memcpy(indices, m_indexBuffer->contents(), indexBytes);
    return true;
}

NResult NGLMetalVertexBuffer::bind()
{
    bindVertices();
    bindIndices();
    return NResultOK;
}

NResult NGLMetalVertexBuffer::bindVertices()
{
    if (NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get()))
        stateManager->setVertecesBuffer(m_vertexBuffer.get(), 0);
    return NResultOK;
}

NResult NGLMetalVertexBuffer::bindIndices()
{
    if (NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get())) {
        if (m_sequentialIndices)
            stateManager->setSequentialIndices(m_metalIndexCount);
        else
            stateManager->setIndecesBuffer(m_indexBuffer.get(), 0);
    }
    return NResultOK;
}

NResult NGLMetalVertexBuffer::draw(NGLPolygonType type) { return NGLVertexBuffer::draw(type); }

NResult NGLMetalVertexBuffer::draw(NGLPolygonType type, uint32_t count) { return draw(type, count, 0); }

NResult NGLMetalVertexBuffer::draw(NGLPolygonType type, uint32_t count, uint32_t offset)
{
    if (NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get()))
        stateManager->draw(type, count, offset);
    return NResultOK;
}

NResult NGLMetalVertexBuffer::connectToEffect(NGLEffect*, uint32_t firstFloat)
{
    if (NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get())) {
        // A first float of the model's layout, in whole vertices, is that
        // many vertices of the buffer's.
        m_connectedFirstFloat = firstFloat;
        if (m_packing)
            firstFloat = uint32_t(firstFloat / m_layout.vertexComponents * m_packedFloatsPerVertex);
        stateManager->setVertecesBufferOffset(firstFloat);
        stateManager->setVertexState(m_vertexState);
    }
    return NResultOK;
}

NResult NGLMetalVertexBuffer::updateVertices(const float* data, uint32_t offset, uint32_t count)
{
    if (!m_vertexBuffer)
        return NResultFail;
    if (!fits(offset, count, m_vertexFloatCount) || (count && !data))
        return NResultInvalidArguments;
    if (count == 0)
        return NResultOK;
    if (m_packing && !restoreLayout())
        return NResultFail;
    vmtl::Buffer* target = writableMetalBuffer(NGLMetal(m_stateManager.get()), m_vertexBuffer);
    if (!target)
        return NResultFail;
    memcpy(static_cast<float*>(target->contents()) + offset, data, uint64_t(count) * 4);
    return NResultOK;
}

bool NGLMetalVertexBuffer::restoreLayout()
{
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    vmtl::Device* device = stateManager ? stateManager->device() : nullptr;
    vmtl::Ref<vmtl::Buffer> full = device ? device->newBufferWithLength(size_t(m_vertexFloatCount) * 4) : nullptr;
    if (!full || !readBack(static_cast<float*>(full->contents()), m_vertexFloatCount, nullptr, 0))
        return false;
    NSmartPtr<NGLMetalVertexState> state =
        NGLMetalVertexState::metalVertexState(stateManager, NGLModelSettingsProxy::proxy(m_layout));
    if (!state)
        return false;
    // A frame in flight keeps the old buffer. When this buffer is the one
    // connected, what is drawn next reads the new one through the model's
    // layout, from the first float it was connected at; another buffer of
    // the same packed layout connected instead keeps its state.
    const bool connected = stateManager->boundVertexBuffer() == m_vertexBuffer.get() && stateManager->pipelineKey()
        && stateManager->pipelineKey()->vertexState.get() == m_vertexState.get();
    stateManager->replaceBuffer(m_vertexBuffer.get(), full.get());
    if (connected) {
        stateManager->setVertexState(state);
        stateManager->setVertecesBufferOffset(m_connectedFirstFloat);
    }
    m_vertexBuffer = full;
    m_vertexState = state;
    m_packing = 0;
    return true;
}

bool NGLMetalVertexBuffer::makeIndexBuffer()
{
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    vmtl::Device* device = stateManager ? stateManager->device() : nullptr;
    vmtl::Ref<vmtl::Buffer> made = device ? device->newBufferWithLength(size_t(m_metalIndexCount) * 4) : nullptr;
    if (!made)
        return false;
    uint32_t* indices = static_cast<uint32_t*>(made->contents());
    std::iota(indices, indices + m_metalIndexCount, 0u);
    // Drawn next while bound, the buffer's vertices read through the
    // indices it now holds.
    if (stateManager->drawsSequentialIndices() && stateManager->boundVertexBuffer() == m_vertexBuffer.get())
        stateManager->setIndecesBuffer(made.get(), 0);
    m_indexBuffer = made;
    m_sequentialIndices = false;
    return true;
}

NResult NGLMetalVertexBuffer::updateIndices(const uint32_t* data, uint32_t offset, uint32_t count)
{
    if (!m_indexBuffer && !m_sequentialIndices)
        return NResultFail;
    if (!fits(offset, count, m_metalIndexCount) || (count && !data))
        return NResultInvalidArguments;
    if (count == 0 || (m_sequentialIndices && areSequential(data, offset, count)))
        return NResultOK;
    if (m_sequentialIndices && !makeIndexBuffer())
        return NResultFail;
    vmtl::Buffer* target = writableMetalBuffer(NGLMetal(m_stateManager.get()), m_indexBuffer);
    if (!target)
        return NResultFail;
    memcpy(static_cast<uint32_t*>(target->contents()) + offset, data, uint64_t(count) * 4);
    return NResultOK;
}
