// Descriptions of an effect's shader code that do not depend on the
// graphics interface until a program is made from them: GLSL source pairs
// with preprocessor defines (OpenGL), function names in the back end's own
// library or in a compiled library carried by the program (Metal), and the
// uniform table that tells a Metal program where each uniform lives.
//
// The objects are immutable once made; they retain their strings and
// dictionaries. isReady says whether every part a program needs is there.
#pragma once

#include <cstdint>

#include "NDictionary.h"
#include "NInherits.h"
#include "NString.h"

class NGLStateManager;

// Where a program keeps one uniform: the location (a byte offset into the
// stage's parameter block on Metal, the uniform location on OpenGL;
// negative when the program has no such uniform, and setters then ignore
// it), a word that is always 0, and the stage (0 vertex, 1 pixel).
struct NGLUniform {
    int32_t location = -1;
    int64_t reserved = 0;
    int32_t stage = 0;

    // The uniform a program does not have: {-1, 0, 0}.
    static NGLUniform absent() { return NGLUniform(); }
    bool exists() const { return location >= 0; }
};

N_DECLARE_CLASSNAME(NGLUniformValue);

// One uniform record as an object, to be stored in dictionaries.
class NGLUniformValue : public NInherits<NGLUniformValue, NObject, NGLUniformValue_className> {
public:
    static NSmartPtr<NGLUniformValue> uniformValue(const NGLUniform& uniform);
    const NGLUniform& uniform() const { return m_uniform; }

private:
    NGLUniform m_uniform;
};

N_DECLARE_CLASSNAME(NGLEffectCode);

class NGLEffectCode : public NInherits<NGLEffectCode, NObject, NGLEffectCode_className> {
public:
    virtual bool isReady() = 0;
    // Rewrites the code for what the state manager can do; the base
    // changes nothing and answers true.
    virtual bool makeCompatible(NGLStateManager* stateManager);

    // Uniform name (NString) to NGLUniformValue; may be null.
    NDictionary* uniforms() const { return m_uniforms; }
    // The uniform of that name in the table: absent when there is no
    // table, no such name, or the entry is not a uniform.
    NGLUniform uniformNamed(NString* name) const;

protected:
    NSmartPtr<NDictionary> m_uniforms;
};

N_DECLARE_CLASSNAME(NGLEffectTypedNames);

// A vertex and a pixel function of the back end's own library.
class NGLEffectTypedNames : public NInherits<NGLEffectTypedNames, NGLEffectCode, NGLEffectTypedNames_className> {
public:
    static NSmartPtr<NGLEffectTypedNames> typedNames(NString* vertexFunction, NString* pixelFunction,
                                                     NDictionary* uniforms);
    // Both names and the uniform table.
    bool isReady() override;
    // The same members, shared.
    NSmartPtr<NObject> copy() override;

    NString* vertexFunction() const { return m_vertexFunction; }
    NString* pixelFunction() const { return m_pixelFunction; }

private:
    NSmartPtr<NString> m_vertexFunction;
    NSmartPtr<NString> m_pixelFunction;
};

N_DECLARE_CLASSNAME(NGLEffectTypedLibraryNames);

// A vertex and a pixel function of a compiled library held in the
// program's static data: only the address and the length are kept.
class NGLEffectTypedLibraryNames
    : public NInherits<NGLEffectTypedLibraryNames, NGLEffectCode, NGLEffectTypedLibraryNames_className> {
public:
    static NSmartPtr<NGLEffectTypedLibraryNames> typedLibraryNames(const void* library, uint64_t length,
                                                                   NString* vertexFunction, NString* pixelFunction,
                                                                   NDictionary* uniforms);
    // Both names, the uniform table and the bytes, more than 4 of them
    // (no library is smaller than its header).
    bool isReady() override;
    // An NGLEffectTypedNames of the two names and the table: the library
    // bytes are not carried over.
    NSmartPtr<NObject> copy() override;

    const void* library() const { return m_library; }
    uint64_t libraryLength() const { return m_libraryLength; }
    NString* vertexFunction() const { return m_vertexFunction; }
    NString* pixelFunction() const { return m_pixelFunction; }

private:
    const void* m_library = nullptr; // not owned
    uint64_t m_libraryLength = 0;
    NSmartPtr<NString> m_vertexFunction;
    NSmartPtr<NString> m_pixelFunction;
};

N_DECLARE_CLASSNAME(NGLEffectStringBasedCode);

// Code held as source text, with defines (name to value, may be null) that
// the effect writes in front of each source.
class NGLEffectStringBasedCode
    : public NInherits<NGLEffectStringBasedCode, NGLEffectCode, NGLEffectStringBasedCode_className> {
public:
    NDictionary* defines() const { return m_defines; }
    // Replaces the defines (null: none). Only for a code no program was
    // made from yet: an effect's variant sets the defines of its own copy.
    void setDefines(NDictionary* defines) { m_defines = defines; }

    // The source with the defines in front: one line "#define NAME VALUE\n"
    // per define, in the order of the dictionary's allKeys, each part
    // written as its description; without a defines dictionary the source
    // object itself.
    NSmartPtr<NString> processCode(NString* source) const;

protected:
    NSmartPtr<NDictionary> m_defines;
};

N_DECLARE_CLASSNAME(NGLEffectTypedSourceCode);

// A GLSL vertex and fragment source pair.
class NGLEffectTypedSourceCode
    : public NInherits<NGLEffectTypedSourceCode, NGLEffectStringBasedCode, NGLEffectTypedSourceCode_className> {
public:
    // Without defines or uniform table (both null).
    static NSmartPtr<NGLEffectTypedSourceCode> typedSourceCode(NString* vertexSource, NString* fragmentSource);
    static NSmartPtr<NGLEffectTypedSourceCode> typedSourceCode(NString* vertexSource, NString* fragmentSource,
                                                               NDictionary* defines, NDictionary* uniforms);
    // Both sources.
    bool isReady() override;
    // The same members, shared.
    NSmartPtr<NObject> copy() override;

    NString* vertexSource() const { return m_vertexSource; }
    NString* fragmentSource() const { return m_fragmentSource; }

private:
    NSmartPtr<NString> m_vertexSource;
    NSmartPtr<NString> m_fragmentSource;
};
