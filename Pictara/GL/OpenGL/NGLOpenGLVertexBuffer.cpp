/*
 * Keeps a model's floats and 32-bit indices in OpenGL buffer objects, updates them in place and
 * draws from them. init creates the buffers and records their counts, which later limit updates
 * and decide whether reload is accepted. Before drawing, the buffers must be bound and
 * connectToEffect must have described the vertex layout to the program, since draw itself binds
 * nothing.
 */
#include "NGLOpenGLVertexBuffer.h"

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLOpenGLProgram.h"
#include "NGLOpenGLStateManager.h"
#include "NGLStateManager.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLVertexBufferRegistration(NGLOpenGLVertexBuffer_className, []() -> NObject* {
    return new NGLOpenGLVertexBuffer();
});

// Copies the data into a new buffer object, so the caller may free its memory afterwards. The
// buffer stays bound to the target.
GLuint makeBuffer(GLenum target, const void* data, uint64_t bytes, bool dynamic)
{
    GLuint buffer = 0;
    NGLGL().glGenBuffers(1, &buffer);
    NGLGL().glBindBuffer(target, buffer);
    NGLGL().glBufferData(target, GLsizeiptr(bytes), data, dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    return buffer;
}

} // namespace

NResult NGLOpenGLVertexBuffer::cleanup()
{
    if (m_vertexBuffer)
        NGLGL().glDeleteBuffers(1, &m_vertexBuffer);
    if (m_indexBuffer)
        NGLGL().glDeleteBuffers(1, &m_indexBuffer);
    // With the names at zero, a repeated cleanup deletes nothing and draw takes the path without
    // indices.
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                                    const uint32_t* indices, uint32_t indexCount)
{
    NGLVertexBuffer::init(settings, vertices, vertexFloatCount, indices, indexCount);
    m_vertexFloatCount = vertexFloatCount;
    m_glIndexCount = indexCount;
    // The names are zeroed and not deleted, because reload comes here with a new context, where
    // the old numbers may belong to other objects. A missing array leaves its name at zero.
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
    // The count is widened before the multiplication: 1073741824 floats times 4 would wrap to 0 in
    // 32 bits.
    if (vertices)
        m_vertexBuffer = makeBuffer(GL_ARRAY_BUFFER, vertices, uint64_t(vertexFloatCount) * 4,
                                    settings && settings->dynamicVertices);
    if (indices)
        m_indexBuffer = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices, uint64_t(indexCount) * 4,
                                   settings && settings->dynamicIndices);
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::reload(const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
                                      uint32_t indexCount)
{
    if (!m_settings || vertexFloatCount != m_vertexFloatCount || indexCount != m_glIndexCount)
        return NResultFail;
    return init(m_settings, vertices, vertexFloatCount, indices, indexCount);
}

NResult NGLOpenGLVertexBuffer::bind()
{
    bindVertices();
    bindIndices();
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::bindVertices()
{
    // A name of zero unbinds the target, so no earlier model's buffer stays in place.
    NGLGL().glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::bindIndices()
{
    NGLGL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::draw(NGLPolygonType type) { return NGLVertexBuffer::draw(type); }

NResult NGLOpenGLVertexBuffer::draw(NGLPolygonType type, uint32_t count) { return draw(type, count, 0); }

NResult NGLOpenGLVertexBuffer::draw(NGLPolygonType type, uint32_t count, uint32_t offset)
{
    // The unit of offset depends on the path. To start at the seventh index pass 24, as each index
    // takes 4 bytes; without an index buffer, 6 starts at the seventh vertex.
    GLenum mode = NGLOpenGLPolygonMode(type);
    if (m_indexBuffer)
        NGLGL().glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<const void*>(uintptr_t(offset)));
    else
        NGLGL().glDrawArrays(mode, GLint(offset), GLsizei(count));
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::connectToEffect(NGLEffect* effect, uint32_t firstFloat)
{
    NGLOpenGLProgram* program = NQueryClass<NGLOpenGLProgram>(effect ? effect->program() : nullptr);
    NAssert(program != nullptr, "");
    NGLModelSettings defaults;
    // A buffer without settings falls back to the defaults of NGLModelSettings.
    const NGLModelSettings& settings = m_settings ? *m_settings : defaults;
    NAssert(settings.sequenceCount < 4, "NGLOpenGLVertexBuffer error: sequence count too large");
    using Setter = bool (NGLOpenGLProgram::*)(uint8_t, uint32_t, uint32_t, uint64_t);
    // The order of this table is the order of the components inside a vertex. Moving a row shifts
    // the offsets of the kinds after it, so vertex data would have to be laid out anew.
    const struct {
        uint32_t NGLModelSettings::*size;
        Setter setter;
    } kinds[] = {
        {&NGLModelSettings::vertexSize, &NGLOpenGLProgram::setVertex},
        {&NGLModelSettings::normalSize, &NGLOpenGLProgram::setNormal},
        {&NGLModelSettings::texCoordSize, &NGLOpenGLProgram::setTexCoord},
        {&NGLModelSettings::globalCoordSize, &NGLOpenGLProgram::setGlobalCoord},
        {&NGLModelSettings::globalTexCoordSize, &NGLOpenGLProgram::setGlobalTexCoord},
        {&NGLModelSettings::diffuseSize, &NGLOpenGLProgram::setDiffuse},
        {&NGLModelSettings::specularSize, &NGLOpenGLProgram::setSpecular},
        {&NGLModelSettings::ambientSize, &NGLOpenGLProgram::setAmbient},
        {&NGLModelSettings::borderDiffuseSize, &NGLOpenGLProgram::setBorderDiffuse},
        {&NGLModelSettings::borderSpecularSize, &NGLOpenGLProgram::setBorderSpecular},
        {&NGLModelSettings::borderAmbientSize, &NGLOpenGLProgram::setBorderAmbient},
    };
    // Counts floats, and is multiplied by 4 to give bytes. With firstFloat 0, sizes of 3, 3 and 2
    // for vertex, normal and texture coordinates and zero for the rest, the offsets are 0, 12 and
    // 24; with no gap the next sequence starts at 32.
    uint64_t d = firstFloat;
    for (uint8_t sequence = 0; sequence < settings.sequenceCount; sequence++) {
        for (const auto& kind : kinds) {
            uint32_t components = settings.*kind.size;
            // An absent kind takes no room in the vertex, and its setter is not called.
            if (components == 0)
                continue;
            (program->*kind.setter)(sequence, components, settings.vertexComponents, 4 * d);
            // Advances whatever the setter answers, because the floats are in the buffer even if
            // the program does not use them.
            d += components;
        }
        d += settings.sequenceGap;
    }
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::updateVertices(const float* data, uint32_t offset, uint32_t count)
{
    // Offset and count are in floats. The sum is taken in 64 bits, since 4294967295 + 2 would wrap
    // to 1 in 32 bits and pass the check.
    NAssert(uint64_t(offset) + count <= m_vertexFloatCount,
            "NGLOpenGLVertexBuffer: trying to update more data than stored (may be wrong length or wrong offset?)");
    if (m_vertexBuffer) {
        NGLGL().glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        NGLGL().glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset) * 4, GLsizeiptr(count) * 4, data);
    }
    return NResultOK;
}

NResult NGLOpenGLVertexBuffer::updateIndices(const uint32_t* data, uint32_t offset, uint32_t count)
{
    // Here the units are indices, not bytes as in draw: offset 6 and count 3 write 12 bytes from
    // byte 24.
    NAssert(uint64_t(offset) + count <= m_glIndexCount,
            "NGLOpenGLVertexBuffer: trying to update more data than stored (may be wrong length or wrong offset?)");
    if (m_indexBuffer) {
        // The index buffer stays bound afterwards, replacing the one bound before, so another
        // model must bind its own before it draws.
        NGLGL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        NGLGL().glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(offset) * 4, GLsizeiptr(count) * 4, data);
    }
    return NResultOK;
}
