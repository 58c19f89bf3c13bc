// A program of the Metal back end: a vertex and a fragment function of a
// compiled library, and the uniform table that says where each uniform
// lives (an NGLUniformValue per name: the byte offset in the stage's
// 1024-byte parameter block, or the texture and sampler slot).
//
// Programs come only from compiled libraries: the source-code initialisers
// are broken invariants. A library that lacks either function makes no
// program: the name is logged and init answers NResultFail, so the effect
// stays unlinked instead of drawing nothing without a word.
//
// Uniform writes go to the state manager's parameter blocks, at the
// uniform's offset, and never beyond the uniform's room: the bytes up to
// the next uniform of the same stage in the table (or to the end of the
// block). A four-float write to a uniform that the table gives one float
// of room writes that one float, so no uniform overwrites its neighbour. A
// write that starts outside the block answers NResultInvalidArguments. A
// mat3 is written as three columns padded to four floats, 44 bytes (the
// last pad is not written).
#pragma once

#include <vector>

#include "NGLProgram.h"
#include "VmtlLibrary.h"

class NGLMetalStateManager;

class NGLMetalProgram : public NInherits<NGLMetalProgram, NGLProgram, NGLMetalProgram_className> {
public:
    uint64_t hash() override { return uint64_t(uintptr_t(this)) / 32; }

    NResult onLostContext() override { return 0; }
    NResult onResetContext() override { return 0; }
    NResult cleanup() override;

    NResult initWithCode(NGLEffectCode* code) override;
    NResult initWithVertexAndFragmentCode(NString* vertex, NString* fragment) override;
    NResult initWithVertexAndFragmentBytes(NData* vertex, NData* fragment, NDictionary* uniforms) override;
    NResult initWithEffectCode(NString* code) override;
    NResult initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms) override;
    NResult initWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex, NString* fragment,
                                                    NDictionary* uniforms) override;

    NResult activate() override;
    NResult deactivate() override;
    NResult begin() override { return 0; }
    NResult end() override { return 0; }
    NResult commit() override { return 0; }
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
    NResult setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit) override;

    // Writes the bytes at the uniform's offset in its stage's block, cut to
    // the uniform's room; nothing for an absent uniform or another stage.
    NResult setUniformBytes(const NGLUniform& uniform, const void* bytes, uint64_t length);

    vmtl::Function* vertexFunction() const { return m_vertexFunction.get(); }
    vmtl::Function* fragmentFunction() const { return m_fragmentFunction.get(); }
    NDictionary* uniforms() const { return m_uniforms; }

private:
    NGLMetalStateManager* metalStateManager() const;
    NResult initWithLibrary(vmtl::Library* library, NString* vertex, NString* fragment, NDictionary* uniforms);
    // Bytes a write at the offset of the stage may take.
    uint64_t roomAt(int32_t stage, int32_t offset) const;

    vmtl::Ref<vmtl::Function> m_vertexFunction;
    vmtl::Ref<vmtl::Function> m_fragmentFunction;
    NSmartPtr<NDictionary> m_uniforms;
    // Offsets of the block uniforms of each stage, ascending.
    std::vector<int32_t> m_offsets[2];
};
