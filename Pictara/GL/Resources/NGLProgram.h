// A compiled shader program of a back end, with its uniforms.
//
// The factories ask the state manager for a program of its back end (a
// null answer is a broken back end: "Pictara: failed to create shader
// program"), attach it and run one of the inits; a program whose init
// fails (compile or link errors, missing functions) is answered as null,
// logged once. The base's reloads and library init answer
// NResultNotImplemented; a back end overrides those it supports.
#pragma once

#include <cstdint>

#include "NClassFactoryTable.h"
#include "NData.h"
#include "NDictionary.h"
#include "NGLEffectCode.h"
#include "NGLPlatformObject.h"
#include "NString.h"

class NGLTexture;

class NGLProgram : public NInherits<NGLProgram, NGLPlatformObject, NGLProgram_className> {
public:
    static NSmartPtr<NGLProgram> programWithCode(NGLEffectCode* code, NGLStateManager* stateManager);
    static NSmartPtr<NGLProgram> programWithVertexAndFragmentCode(NString* vertex, NString* fragment,
                                                                  NGLStateManager* stateManager);
    static NSmartPtr<NGLProgram> programWithVertexAndFragmentBytes(NData* vertex, NData* fragment,
                                                                   NDictionary* uniforms,
                                                                   NGLStateManager* stateManager);
    static NSmartPtr<NGLProgram> programWithEffectCode(NString* code, NGLStateManager* stateManager);
    static NSmartPtr<NGLProgram> programWithVertexAndFragmentNames(NString* vertex, NString* fragment,
                                                                   NDictionary* uniforms,
                                                                   NGLStateManager* stateManager);
    static NSmartPtr<NGLProgram> programWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex,
                                                                            NString* fragment, NDictionary* uniforms,
                                                                            NGLStateManager* stateManager);

    virtual NResult initWithCode(NGLEffectCode* code) = 0;
    virtual NResult initWithVertexAndFragmentCode(NString* vertex, NString* fragment) = 0;
    virtual NResult initWithVertexAndFragmentBytes(NData* vertex, NData* fragment, NDictionary* uniforms) = 0;
    virtual NResult initWithEffectCode(NString* code) = 0;
    virtual NResult initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms) = 0;
    // Base: NResultNotImplemented.
    virtual NResult initWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex, NString* fragment,
                                                            NDictionary* uniforms);
    // Base: NResultNotImplemented, all four.
    virtual NResult reload(NString* vertex, NString* fragment);
    virtual NResult reload(NData* vertex, NData* fragment, NDictionary* uniforms);
    virtual NResult reload(NString* code);
    virtual NResult reload(NString* vertex, NString* fragment, NDictionary* uniforms);

    virtual NResult activate() = 0;
    virtual NResult deactivate() = 0;
    virtual NResult begin() = 0;
    virtual NResult end() = 0;
    virtual NResult commit() = 0;
    // The absent uniform ({-1, 0, 0}) for a name the program does not have.
    virtual NGLUniform uniformLocation(const char* name) = 0;
    virtual NResult setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix) = 0;
    virtual NResult setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix) = 0;
    virtual NResult setUniform4fv(const NGLUniform& uniform, const float* vector) = 0;
    virtual NResult setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count) = 0;
    virtual NResult setUniform2fv(const NGLUniform& uniform, const float* vector) = 0;
    virtual NResult setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count) = 0;
    virtual NResult setUniform1i(const NGLUniform& uniform, int32_t value) = 0;
    virtual NResult setUniform1f(const NGLUniform& uniform, float value) = 0;
    virtual NResult setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count) = 0;
    virtual NResult setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit) = 0;
};
