/*
 * Holds the parts of an effect's shader code and answers questions about them: whether they are
 * complete, where a uniform lives and, for source text, how it reads with its defines in front.
 * The static makers store what they are given without checking it, so an incomplete description
 * can exist and isReady must be asked before a program is built. The copy methods go through the
 * same makers and share the strings and dictionaries with the original.
 */
#include "NGLEffectCode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "NArray.h"

N_DEFINE_CLASSNAME(NGLUniformValue);
N_DEFINE_CLASSNAME(NGLEffectCode);
N_DEFINE_CLASSNAME(NGLEffectTypedNames);
N_DEFINE_CLASSNAME(NGLEffectTypedLibraryNames);
N_DEFINE_CLASSNAME(NGLEffectStringBasedCode);
N_DEFINE_CLASSNAME(NGLEffectTypedSourceCode);

NSmartPtr<NGLUniformValue> NGLUniformValue::uniformValue(const NGLUniform& uniform)
{
    NSmartPtr<NGLUniformValue> value = NNew<NGLUniformValue>();
    value->m_uniform = uniform;
    return value;
}

NSmartPtr<NString> NGLEffectStringBasedCode::processCode(NString* source) const
{
    // The caller gets its own object back, null included, not a copy.
    if (!m_defines)
        return source;
    // The defines in the order of their lines' text, so that one effect
    // gives the same code in every run whatever order its table keeps.
    std::vector<std::string> lines;
    NSmartPtr<NArray> keys = m_defines->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i) {
        NObject* name = keys->objectAtIndexNR(i);
        NSmartPtr<NObject> value = m_defines->objectForKey(name);
        // Each define ends its own line, so the source that follows the last one starts on a fresh
        // line.
        lines.push_back(NString::stringWithFormat("#define %N %N\n", name, value.get())->UTF8String());
    }
    // Whole lines are compared: defines B = 1 and A = 2 come out as "#define A 2" and then
    // "#define B 1".
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line;
    // A null source with a defines dictionary gives the define lines alone.
    if (source)
        text += source->UTF8String();
    return NString::stringWithUTF8String(text.c_str());
}

// An override that answers false makes createProgram return before it builds anything.
bool NGLEffectCode::makeCompatible(NGLStateManager*) { return true; }

NGLUniform NGLEffectCode::uniformNamed(NString* name) const
{
    if (!m_uniforms || !name)
        return NGLUniform::absent();
    NSmartPtr<NGLUniformValue> value = m_uniforms->objectForKey<NGLUniformValue>(name);
    return value ? value->uniform() : NGLUniform::absent();
}

NSmartPtr<NGLEffectTypedNames> NGLEffectTypedNames::typedNames(NString* vertexFunction, NString* pixelFunction,
                                                               NDictionary* uniforms)
{
    NSmartPtr<NGLEffectTypedNames> code = NNew<NGLEffectTypedNames>();
    code->m_vertexFunction = vertexFunction;
    code->m_pixelFunction = pixelFunction;
    code->m_uniforms = uniforms;
    return code;
}

// The uniform table is required here, unlike for a source pair. Only its presence is tested, not
// whether it has entries.
bool NGLEffectTypedNames::isReady() { return m_vertexFunction && m_pixelFunction && m_uniforms; }

NSmartPtr<NObject> NGLEffectTypedNames::copy() { return typedNames(m_vertexFunction, m_pixelFunction, m_uniforms); }

NSmartPtr<NGLEffectTypedLibraryNames>
NGLEffectTypedLibraryNames::typedLibraryNames(const void* library, uint64_t length, NString* vertexFunction,
                                              NString* pixelFunction, NDictionary* uniforms)
{
    NSmartPtr<NGLEffectTypedLibraryNames> code = NNew<NGLEffectTypedLibraryNames>();
    code->m_library = library;
    code->m_libraryLength = length;
    code->m_vertexFunction = vertexFunction;
    code->m_pixelFunction = pixelFunction;
    code->m_uniforms = uniforms;
    return code;
}

bool NGLEffectTypedLibraryNames::isReady()
{
    // A length of 4 is refused and 5 passes; the bytes themselves are not examined.
    return m_vertexFunction && m_pixelFunction && m_uniforms && m_library && m_libraryLength > 4;
}

NSmartPtr<NObject> NGLEffectTypedLibraryNames::copy()
{
    return NGLEffectTypedNames::typedNames(m_vertexFunction, m_pixelFunction, m_uniforms);
}

NSmartPtr<NGLEffectTypedSourceCode> NGLEffectTypedSourceCode::typedSourceCode(NString* vertexSource,
                                                                              NString* fragmentSource)
{
    return typedSourceCode(vertexSource, fragmentSource, nullptr, nullptr);
}

NSmartPtr<NGLEffectTypedSourceCode> NGLEffectTypedSourceCode::typedSourceCode(NString* vertexSource,
                                                                              NString* fragmentSource,
                                                                              NDictionary* defines,
                                                                              NDictionary* uniforms)
{
    NSmartPtr<NGLEffectTypedSourceCode> code = NNew<NGLEffectTypedSourceCode>();
    code->m_vertexSource = vertexSource;
    code->m_fragmentSource = fragmentSource;
    code->m_defines = defines;
    code->m_uniforms = uniforms;
    return code;
}

// Defines and uniform table are optional for source text and do not count here.
bool NGLEffectTypedSourceCode::isReady() { return m_vertexSource && m_fragmentSource; }

NSmartPtr<NObject> NGLEffectTypedSourceCode::copy()
{
    // The copy has its own pointer to the shared defines, so setDefines on the copy leaves this
    // object's defines alone.
    return typedSourceCode(m_vertexSource, m_fragmentSource, m_defines, m_uniforms);
}
