// A GLSL program of the OpenGL back end, compiled and linked from a vertex
// and a fragment source. After linking it finds the attribute locations of
// the engine's eleven vertex-attribute kinds for sequences 0 to 2 ("a_vertex"
// or "a_vertex_0", "a_vertex_1", ...), which the vertex buffers point into
// (NGLOpenGLVertexBuffer::connectToEffect). Uniforms are set by location.
// Compile and link errors log the driver's message and are broken
// invariants: the engine's sources are part of the program.
#pragma once

#include <cstdint>

#include "NGLOpenGLFunctions.h"
#include "NGLProgram.h"

class NGLOpenGLProgram : public NInherits<NGLOpenGLProgram, NGLProgram, NGLOpenGLProgram_className> {
public:
    static constexpr int kKinds = 11;
    static constexpr int kSequences = 3;

    NResult onLostContext() override { return NResultOK; }
    NResult onResetContext() override { return NResultOK; }
    NResult cleanup() override;
    NResult initWithCode(NGLEffectCode* code) override;
    NResult initWithVertexAndFragmentCode(NString* vertex, NString* fragment) override;
    NResult initWithVertexAndFragmentBytes(NData* vertex, NData* fragment, NDictionary* uniforms) override;
    NResult initWithEffectCode(NString* code) override;
    NResult initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms) override;
    using NGLProgram::reload;
    NResult reload(NString* vertex, NString* fragment) override;
    NResult activate() override;
    NResult deactivate() override;
    NResult begin() override { return NResultOK; }
    NResult end() override { return NResultOK; }
    NResult commit() override { return NResultOK; }
    NGLUniform uniformLocation(const char* name) override;
    NResult setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix) override;
    NResult setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix) override;
    NResult setUniform4fv(const NGLUniform& uniform, const float* vector) override;
    NResult setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count) override;
    NResult setUniform2fv(const NGLUniform& uniform, const float* vector) override;
    NResult setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count) override;
    NResult setUniform1i(const NGLUniform& uniform, int32_t value) override;
    NResult setUniform1f(const NGLUniform& uniform, float value) override;
    NResult setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count) override;
    // Unit below 4 ("NGLOpenGLProgram: texture unit out of bounds"); an
    // absent uniform answers NResultInvalidArguments and binds nothing.
    NResult setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit) override;

    // Point the attribute of the kind and sequence at the bound vertex
    // buffer: components floats at byteOffset, vertices stride floats
    // apart. Whether the program has that attribute.
    bool setVertex(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setNormal(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setTexCoord(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setGlobalCoord(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setGlobalTexCoord(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setDiffuse(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setSpecular(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setAmbient(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setBorderDiffuse(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setBorderSpecular(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    bool setBorderAmbient(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);

    GLuint programObject() const { return m_program; }
    // Location of kind k, sequence s at 3k + s; -1 when absent.
    GLint attributeLocation(int kind, int sequence) const { return m_locations[kSequences * kind + sequence]; }

private:
    bool setAttribute(int kind, uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset);
    GLuint createShader(NString* source, GLenum type);
    void obtainLocations();

    GLuint m_program = 0;
    GLint m_highestLocation = 0;
    GLint m_locations[kKinds * kSequences] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
