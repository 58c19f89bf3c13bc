#include "NGLMetalVertexBuffer.h"

#include <cstring>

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

} // namespace

NResult NGLMetalVertexBuffer::cleanup()
{
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    return NResultOK;
}

NResult NGLMetalVertexBuffer::init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                                   const uint32_t* indices, uint32_t indexCount)
{
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    NAssert(stateManager && stateManager->metalContext(), "NGLMetalVertexBuffer: no context");
    NGLVertexBuffer::init(settings, vertices, vertexFloatCount, indices, indexCount);
    m_metalIndexCount = indexCount;
    m_vertexState = NGLMetalVertexState::metalVertexState(
        stateManager, NGLModelSettingsProxy::proxy(settings ? *settings : NGLModelSettings()));
    vmtl::Device* device = stateManager->device();
    if (vertices && vertexFloatCount > 0) {
        m_vertexBuffer = device ? device->newBufferWithBytes(vertices, uint64_t(vertexFloatCount) * 4) : nullptr;
        if (!m_vertexBuffer)
            return NResultFail;
        m_vertexFloatCount = vertexFloatCount;
    }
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
    if (vertexBytes > 0 && (!vertices || !m_vertexBuffer || m_vertexBuffer->length() < vertexBytes))
        return false;
    if (indexBytes > 0 && (!indices || !m_indexBuffer || m_indexBuffer->length() < indexBytes))
        return false;
    if (vertexBytes > 0)
        memcpy(vertices, m_vertexBuffer->contents(), vertexBytes);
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
    vmtl::Buffer* target = writableMetalBuffer(NGLMetal(m_stateManager.get()), m_vertexBuffer);
    if (!target)
        return NResultFail;
    memcpy(static_cast<float*>(target->contents()) + offset, data, uint64_t(count) * 4);
    return NResultOK;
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
