// The vertex and index buffers of a model on the Metal back end, made once
// from copies of the model's arrays and updated through their shared
// memory: in place while no frame that has not completed draws from the
// buffer, else into a copy that takes the buffer's place, so that a frame
// in flight, and a draw already encoded, read what they were given.
// Connecting the buffer to an effect hands the state manager
// the first float and the layout's vertex state (one per distinct layout,
// NGLMetalPipelineState.h); draws go through the state manager, the offset
// in bytes into the indices.
//
// A large buffer (kPackFromBytes of vertices or more) packs the colours
// its vertices repeat: a diffuse or specular colour that every vertex has
// the same of, bit for bit, is held once at the start of the buffer, and
// otherwise a specular colour equal to each vertex's diffuse colour is left
// out; its vertex state reads them from there (NGLMetalPipelineState.h),
// so that what the effect reads is the same, while a long line of one
// colour keeps eight floats fewer a vertex on the graphics processor (four
// fewer when its colours vary but it starts its transition from them).
// Read back, such a buffer gives the model's layout again; an update of
// its vertices first gives it that layout. Its indices, when they are 0, 1,
// 2... in order (a line strip's), make no index buffer: it is drawn as
// through them, read back as them, and an update that changes them makes
// the buffer.
//
// updateVertices and updateIndices answer NResultFail when the buffer does
// not exist (or no copy can be made; indices in order count as existing)
// and NResultInvalidArguments (writing nothing) when offset + count passes
// the count init was given.
#pragma once

#include "NGLMetalPipelineState.h"
#include "NGLVertexBuffer.h"
#include "VmtlBuffer.h"

class NGLMetalVertexBuffer : public NInherits<NGLMetalVertexBuffer, NGLVertexBuffer, NGLMetalVertexBuffer_className> {
public:
    static constexpr uint64_t kPackFromBytes = uint64_t(1) << 20;
    // The widest vertex (in floats) a buffer packs.
    static constexpr uint64_t kLargestStride = 64;
    // The size from which buffers pack their colours; a test sets it to see
    // both kinds of buffer draw the same (0 restores the default).
    static uint64_t packFromBytes();
    static void setPackFromBytes(uint64_t bytes);

    NResult cleanup() override;
    NResult init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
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
    // From the shared memory of the buffers as they are now.
    bool canReadBack() const override;
    bool readBack(float* vertices, uint32_t vertexFloatCount, uint32_t* indices, uint32_t indexCount) const override;

    vmtl::Buffer* vertexBuffer() const { return m_vertexBuffer.get(); }
    vmtl::Buffer* indexBuffer() const { return m_indexBuffer.get(); }
    // Whether the indices are 0, 1, 2... held by no buffer.
    bool sequentialIndices() const { return m_sequentialIndices; }
    NGLMetalVertexState* vertexState() const { return m_vertexState; }
    // How the buffer packs its colours (NGLMetalVertexPacking bits; 0 when
    // it holds the model's layout), and the floats it holds a vertex.
    uint32_t packing() const { return m_packing; }
    uint64_t floatsPerVertex() const { return m_packing ? m_packedFloatsPerVertex : m_layout.vertexComponents; }

private:
    // Makes the buffer hold the vertices in the model's layout again.
    bool restoreLayout();
    // Makes an index buffer of the sequential indices.
    bool makeIndexBuffer();

    NGLModelSettings m_layout;
    uint32_t m_packing = 0;
    // The floats a packed buffer holds a vertex.
    uint64_t m_packedFloatsPerVertex = 0;
    // The first float of the model's layout the buffer was last connected at.
    uint32_t m_connectedFirstFloat = 0;
    vmtl::Ref<vmtl::Buffer> m_vertexBuffer;
    vmtl::Ref<vmtl::Buffer> m_indexBuffer;
    NSmartPtr<NGLMetalVertexState> m_vertexState;
    uint32_t m_vertexFloatCount = 0;
    uint32_t m_metalIndexCount = 0;
    bool m_sequentialIndices = false;
};
