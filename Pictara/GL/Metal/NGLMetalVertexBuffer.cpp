#include "NGLMetalVertexBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

std::atomic<uint64_t> s_leaveOutSpecularFromBytes{NGLMetalVertexBuffer::kLeaveOutSpecularFromBytes};

// Where the specular colour sits in a vertex of the layout (in floats), when
// the layout has one of the diffuse colour's size and its stride is the sum
// of its attributes; -1 otherwise.
int64_t specularPlace(const NGLModelSettings& settings)
{
    const uint32_t* counts = &settings.vertexSize;
    const uint32_t* specular = &settings.specularSize;
    uint64_t sum = 0, place = 0;
    for (const uint32_t* count = counts; count <= &settings.borderAmbientSize; ++count) {
        if (count == specular)
            place = sum;
        sum += *count;
    }
    if (settings.specularSize == 0 || settings.specularSize != settings.diffuseSize || sum != settings.vertexComponents)
        return -1;
    return int64_t(place);
}

// Writes the vertices without their specular colours (of `size` floats at
// `specular`, right after the diffuse colour) to `to`, while every vertex's
// specular colour is its diffuse colour bit for bit; answers whether all
// were. The sizes are numbers or, for the line strip's layout, constants
// the copies are made for.
template <typename Stride, typename Specular, typename Size>
bool leaveOut(const float* from, uint64_t count, Stride stride, Specular specular, Size size, float* to)
{
    for (uint64_t vertex = 0; vertex < count; ++vertex, from += stride, to += stride - size) {
        if (std::memcmp(from + specular, from + specular - size, size_t(size) * 4) != 0)
            return false;
        std::memcpy(to, from, size_t(specular) * 4);
        std::memcpy(to + specular, from + specular + size, size_t(stride - specular - size) * 4);
    }
    return true;
}

bool leaveOutSpecular(const float* from, uint64_t count, uint64_t stride, uint64_t specular, uint64_t size, float* to)
{
    if (stride == 17 && specular == 13 && size == 4)
        return leaveOut(from, count, std::integral_constant<uint64_t, 17>{}, std::integral_constant<uint64_t, 13>{},
                        std::integral_constant<uint64_t, 4>{}, to);
    return leaveOut(from, count, stride, specular, size, to);
}

} // namespace

uint64_t NGLMetalVertexBuffer::leaveOutSpecularFromBytes()
{
    return s_leaveOutSpecularFromBytes.load(std::memory_order_relaxed);
}

void NGLMetalVertexBuffer::setLeaveOutSpecularFromBytes(uint64_t bytes)
{
    s_leaveOutSpecularFromBytes.store(bytes ? bytes : kLeaveOutSpecularFromBytes, std::memory_order_relaxed);
}

NResult NGLMetalVertexBuffer::cleanup()
{
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_specularLeftOut = false;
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
    m_specularLeftOut = false;
    vmtl::Device* device = stateManager->device();
    const uint64_t stride = m_layout.vertexComponents;
    const int64_t specular = specularPlace(m_layout);
    // The diffuse colour directly before the specular one is the engine's
    // order of attributes (NGLTypes.h), checked all the same.
    if (vertices && uint64_t(vertexFloatCount) * 4 >= leaveOutSpecularFromBytes() && specular >= 0 && stride > 0
        && stride <= kLargestStride && uint64_t(specular) >= m_layout.diffuseSize && !m_layout.dynamicVertices
        && vertexFloatCount % stride == 0 && m_layout.sequenceGap % stride == 0) {
        const uint64_t count = vertexFloatCount / stride;
        const uint64_t kept = stride - m_layout.specularSize;
        m_vertexBuffer = device ? device->newBufferWithLength(size_t(count * kept * 4)) : nullptr;
        if (!m_vertexBuffer)
            return NResultFail;
        m_specularLeftOut = leaveOutSpecular(vertices, count, stride, uint64_t(specular), m_layout.specularSize,
                                             static_cast<float*>(m_vertexBuffer->contents()));
        if (m_specularLeftOut)
            m_vertexFloatCount = vertexFloatCount;
        else
            m_vertexBuffer = nullptr;
    }
    if (!m_specularLeftOut && vertices && vertexFloatCount > 0) {
        m_vertexBuffer = device ? device->newBufferWithBytes(vertices, uint64_t(vertexFloatCount) * 4) : nullptr;
        if (!m_vertexBuffer)
            return NResultFail;
        m_vertexFloatCount = vertexFloatCount;
    }
    m_vertexState =
        NGLMetalVertexState::metalVertexState(stateManager, NGLModelSettingsProxy::proxy(m_layout, m_specularLeftOut));
    if (indices && indexCount > 0) {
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
            || (!m_specularLeftOut && m_vertexBuffer->length() < vertexBytes)))
        return false;
    if (indexBytes > 0 && (!indices || !m_indexBuffer || m_indexBuffer->length() < indexBytes))
        return false;
    if (vertexBytes > 0 && m_specularLeftOut) {
        // The model's layout again: the diffuse colour once more in the
        // specular colour's place.
        const uint64_t stride = m_layout.vertexComponents;
        const uint64_t specular = uint64_t(specularPlace(m_layout));
        const uint64_t size = m_layout.specularSize;
        const uint64_t kept = stride - size;
        const float* from = static_cast<const float*>(m_vertexBuffer->contents());
        for (uint64_t done = 0; done < vertexFloatCount; done += stride, from += kept) {
            float vertex[kLargestStride];
            std::memcpy(vertex, from, size_t(specular) * 4);
            std::memcpy(vertex + specular, from + specular - size, size_t(size) * 4);
            std::memcpy(vertex + specular + size, from + specular, size_t(stride - specular - size) * 4);
            std::memcpy(vertices + done, vertex, size_t(std::min<uint64_t>(stride, vertexFloatCount - done)) * 4);
        }
    } else if (vertexBytes > 0) {
        memcpy(vertices, m_vertexBuffer->contents(), vertexBytes);
    }
    if (indexBytes > 0)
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
    if (NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get()))
        stateManager->setIndecesBuffer(m_indexBuffer.get(), 0);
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
        if (m_specularLeftOut)
            firstFloat = firstFloat / m_layout.vertexComponents * (m_layout.vertexComponents - m_layout.specularSize);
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
    if (m_specularLeftOut && !restoreSpecular())
        return NResultFail;
    vmtl::Buffer* target = writableMetalBuffer(NGLMetal(m_stateManager.get()), m_vertexBuffer);
    if (!target)
        return NResultFail;
    memcpy(static_cast<float*>(target->contents()) + offset, data, uint64_t(count) * 4);
    return NResultOK;
}

bool NGLMetalVertexBuffer::restoreSpecular()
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
    // A frame in flight keeps the old buffer; what is bound now reads the
    // new one through the new layout.
    stateManager->replaceBuffer(m_vertexBuffer.get(), full.get());
    if (stateManager->pipelineKey() && stateManager->pipelineKey()->vertexState.get() == m_vertexState.get())
        stateManager->setVertexState(state);
    m_vertexBuffer = full;
    m_vertexState = state;
    m_specularLeftOut = false;
    return true;
}

NResult NGLMetalVertexBuffer::updateIndices(const uint32_t* data, uint32_t offset, uint32_t count)
{
    if (!m_indexBuffer)
        return NResultFail;
    if (!fits(offset, count, m_metalIndexCount) || (count && !data))
        return NResultInvalidArguments;
    if (count == 0)
        return NResultOK;
    vmtl::Buffer* target = writableMetalBuffer(NGLMetal(m_stateManager.get()), m_indexBuffer);
    if (!target)
        return NResultFail;
    memcpy(static_cast<uint32_t*>(target->contents()) + offset, data, uint64_t(count) * 4);
    return NResultOK;
}
