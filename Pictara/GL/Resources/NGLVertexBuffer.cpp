/*
 * Creates a back end's vertex buffer and keeps the counts that bound the default draw. The factory
 * attaches the buffer and then runs init, which turns the float count into whole vertices;
 * drawableCount works from those counts, and draw(type) passes its answer to the back end's
 * counted overload.
 */
#include "NGLVertexBuffer.h"

#include <algorithm>

#include "NDebug.h"
#include "NGLStateManager.h"

NSmartPtr<NGLVertexBuffer> NGLVertexBuffer::createBuffer(NGLStateManager* stateManager, NGLModelSettings* settings,
                                                         const float* vertices, uint32_t vertexFloatCount,
                                                         const uint32_t* indices, uint32_t indexCount)
{
    NParameterAssert(stateManager != nullptr);
    NSmartPtr<NGLVertexBuffer> buffer = stateManager->createVertexBuffer();
    NAssert(buffer != nullptr, "Pictara: failed to create vertex buffer");
    buffer->setStateManager(stateManager);
    // Any nonzero result, negative or positive, counts as failure.
    if (NResult result = buffer->init(settings, vertices, vertexFloatCount, indices, indexCount)) {
        NModuleLog("GLVertexBuffer", buffer.get(), NLogLevelError, "vertex buffer not created: %d", int(result));
        return nullptr;
    }
    return buffer;
}

NResult NGLVertexBuffer::onLostContext() { return NResultNotImplemented; }

bool NGLVertexBuffer::canReadBack() const { return false; }

bool NGLVertexBuffer::readBack(float*, uint32_t, uint32_t*, uint32_t) const { return false; }

NResult NGLVertexBuffer::onResetContext() { return NResultNotImplemented; }

NResult NGLVertexBuffer::init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                              const uint32_t* indices, uint32_t indexCount)
{
    m_settings = settings;
    uint32_t stride = settings ? settings->vertexComponents : 0;
    // With 100 floats and a stride of 8 this gives 12 vertices, and the 4 floats left over are not
    // counted. Testing the stride also avoids a division by zero when there are no settings.
    m_vertexCount = vertices && stride ? vertexFloatCount / stride : 0;
    // Kept even without an index array, where it is the number of vertices asked for.
    m_indexCount = indexCount;
    m_hasIndices = indices != nullptr && indexCount > 0;
    return NResultOK;
}

NResult NGLVertexBuffer::draw(NGLPolygonType type) { return draw(type, drawableCount()); }

uint32_t NGLVertexBuffer::drawableCount() const
{
    // Without indices, a count of 36 over 24 vertices draws 24; with indices it draws 36.
    return m_hasIndices ? m_indexCount : std::min(m_indexCount, m_vertexCount);
}

NResult NGLVertexBuffer::reload(const float*, uint32_t, const uint32_t*, uint32_t) { return NResultNotImplemented; }
