// The GPU copy of a model's vertex and index arrays, in a back end.
//
// The base keeps what init was given (the model's settings, not owned: the
// model outlives its buffer; the vertex count; the index count and whether
// an index array came with it), so that draw(type) draws only what exists:
// the indices when there is an index buffer, else the vertices from the
// first, at most as many as the buffer holds. Back ends extend init and
// call the base first.
//
// The factory answers null, logged, when the back end cannot create the
// buffers; a state manager that makes no vertex buffer at all is broken
// ("Pictara: failed to create vertex buffer").
#pragma once

#include <cstdint>

#include "NClassFactoryTable.h"
#include "NGLPlatformObject.h"
#include "NGLTypes.h"

class NGLEffect;

class NGLVertexBuffer : public NInherits<NGLVertexBuffer, NGLPlatformObject, NGLVertexBuffer_className> {
public:
    static NSmartPtr<NGLVertexBuffer> createBuffer(NGLStateManager* stateManager, NGLModelSettings* settings,
                                                   const float* vertices, uint32_t vertexFloatCount,
                                                   const uint32_t* indices, uint32_t indexCount);

    // NResultNotImplemented: the model makes a new buffer after a reset.
    NResult onLostContext() override;
    NResult onResetContext() override;
    // Counts are in elements (floats and indices); either array may be null.
    virtual NResult init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                         const uint32_t* indices, uint32_t indexCount);
    virtual NResult bind() = 0;
    virtual NResult bindVertices() = 0;
    virtual NResult bindIndices() = 0;
    // Every element init provided (see drawableCount).
    virtual NResult draw(NGLPolygonType type);
    // The first count elements: indices, or vertices without an index buffer.
    virtual NResult draw(NGLPolygonType type, uint32_t count) = 0;
    // Count indices from an offset into the index buffer, in the back end's unit.
    virtual NResult draw(NGLPolygonType type, uint32_t count, uint32_t offset) = 0;
    virtual NResult connectToEffect(NGLEffect* effect, uint32_t firstFloat) = 0;
    virtual NResult updateVertices(const float* data, uint32_t offset, uint32_t count) = 0;
    virtual NResult updateIndices(const uint32_t* data, uint32_t offset, uint32_t count) = 0;
    // NResultNotImplemented in the base.
    virtual NResult reload(const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
                           uint32_t indexCount);
    // Whether readBack can answer what the buffer holds: where the back end
    // keeps it in memory the processor reads (Metal's shared buffers).
    // False in the base.
    virtual bool canReadBack() const;
    // Copies the first vertexFloatCount floats and indexCount indices the
    // buffer holds into the arrays (either may be null with a count of 0);
    // false, copying nothing, when it cannot or holds fewer.
    virtual bool readBack(float* vertices, uint32_t vertexFloatCount, uint32_t* indices, uint32_t indexCount) const;

    NGLModelSettings* settings() const { return m_settings; }
    // Whole vertices init was given (floats / floats per vertex).
    uint32_t vertexCount() const { return m_vertexCount; }
    uint32_t indexCount() const { return m_indexCount; }
    bool hasIndices() const { return m_hasIndices; }
    // What draw(type) draws: the index count with an index buffer, else the
    // index count clamped to the vertices present.
    uint32_t drawableCount() const;

protected:
    NGLModelSettings* m_settings = nullptr; // the model's
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    bool m_hasIndices = false;
};
