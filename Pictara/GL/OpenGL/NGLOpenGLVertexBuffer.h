// The vertex and index buffer objects of a model on the OpenGL back end.
// Connecting the buffer to an effect points the program's attributes into
// the bound vertex buffer, sequence after sequence (NGLModelSettings).
//
// draw(type, count, offset) draws indices from the byte offset when there
// is an index buffer, and otherwise count vertices from vertex `offset`:
// with no index buffer bound an offset would be read as a client pointer.
#pragma once

#include "NGLOpenGLFunctions.h"
#include "NGLVertexBuffer.h"

class NGLOpenGLVertexBuffer
    : public NInherits<NGLOpenGLVertexBuffer, NGLVertexBuffer, NGLOpenGLVertexBuffer_className> {
public:
    NResult cleanup() override;
    NResult init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
                 uint32_t indexCount) override;
    // With settings and the counts init had: init again (new objects, for a
    // new context); otherwise NResultFail and nothing changes.
    NResult reload(const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
                   uint32_t indexCount) override;
    NResult bind() override;
    NResult bindVertices() override;
    NResult bindIndices() override;
    NResult draw(NGLPolygonType type) override;
    NResult draw(NGLPolygonType type, uint32_t count) override;
    NResult draw(NGLPolygonType type, uint32_t count, uint32_t offset) override;
    NResult connectToEffect(NGLEffect* effect, uint32_t firstFloat) override;
    NResult updateVertices(const float* data, uint32_t offset, uint32_t count) override;
    NResult updateIndices(const uint32_t* data, uint32_t offset, uint32_t count) override;

    GLuint vertexBufferObject() const { return m_vertexBuffer; }
    GLuint indexBufferObject() const { return m_indexBuffer; }

private:
    uint32_t m_vertexFloatCount = 0;
    uint32_t m_glIndexCount = 0;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
};
