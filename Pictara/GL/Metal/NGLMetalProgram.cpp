/*
 * Binds a vertex and a fragment function to a table of uniform places, and turns uniform calls
 * into bounded writes to the state manager's parameter blocks. Both name-based initialisers end in
 * initWithLibrary, which fills the table, the offsets per stage and the two functions. Activation
 * puts the program into the state manager's pipeline key; the value setters all funnel into
 * setUniformBytes, which asks roomAt for the limit. The blocks belong to the state manager, so a
 * value written through one program stays there when another is activated.
 */
#include "NGLMetalProgram.h"

#include <algorithm>
#include <cstring>

#include "NDebug.h"
#include "NEnumerator.h"
#include "NGLMetalStateManager.h"
#include "NModuleLog.h"

namespace {

const NClassFactoryRegistration s_NGLMetalProgramRegistration(NGLMetalProgram_className,
                                                              []() -> NObject* { return new NGLMetalProgram(); });

// Taken from the state manager so that the limits checked here and in its writeBlock agree.
constexpr uint64_t kBlockBytes = NGLMetalStateManager::kParameterBlockBytes;

// Texture and sampler slots share the table with the block uniforms but
// take no room in a block.
bool isSlotName(NString* name)
{
    const char* text = name->UTF8String();
    // The counts 6 and 11 are the prefix lengths, so "u_map_0" and "SampleState0" match while
    // "u_mvpMatrix" does not.
    return strncmp(text, "u_map_", 6) == 0 || strncmp(text, "SampleState", 11) == 0;
}

} // namespace

NGLMetalStateManager* NGLMetalProgram::metalStateManager() const
{
    return NQueryClass<NGLMetalStateManager>(m_stateManager.get());
}

// Drops only the functions; the uniform table and the offsets stay until the next init replaces
// them.
NResult NGLMetalProgram::cleanup()
{
    m_vertexFunction = nullptr;
    m_fragmentFunction = nullptr;
    return 0;
}

NResult NGLMetalProgram::initWithCode(NGLEffectCode*)
{
    NAssert(false, "NGLMetalProgram: init with effect code is not supported");
    return NResultNotImplemented;
}

NResult NGLMetalProgram::initWithVertexAndFragmentCode(NString*, NString*)
{
    NAssert(false, "NGLMetalProgram: init with vertex and fragment code is not supported");
    return NResultNotImplemented;
}

NResult NGLMetalProgram::initWithVertexAndFragmentBytes(NData*, NData*, NDictionary*)
{
    NAssert(false, "NGLMetalProgram: init with vertex and fragment bytes is not supported");
    return NResultNotImplemented;
}

NResult NGLMetalProgram::initWithEffectCode(NString*)
{
    NAssert(false, "NGLMetalProgram: init with effect code is not supported");
    return NResultNotImplemented;
}

NResult NGLMetalProgram::initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms)
{
    if (!vertex || !fragment)
        return NResultFail;
    NGLMetalStateManager* stateManager = metalStateManager();
    NAssert(stateManager && stateManager->metalContext(), "NGLMetalProgram: no context");
    return initWithLibrary(stateManager->shaderLibrary(), vertex, fragment, uniforms);
}

NResult NGLMetalProgram::initWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex, NString* fragment,
                                                                 NDictionary* uniforms)
{
    if (!vertex || !fragment)
        return NResultFail;
    NGLMetalStateManager* stateManager = metalStateManager();
    NAssert(stateManager && stateManager->metalContext(), "NGLMetalProgram: no context");
    // The state manager keeps the libraries it has made, so programs built from the same bytes
    // share one.
    vmtl::Ref<vmtl::Library> made = stateManager->libraryFromExternalData(library);
    if (!made)
        return NResultFail;
    return initWithLibrary(made.get(), vertex, fragment, uniforms);
}

NResult NGLMetalProgram::initWithLibrary(vmtl::Library* library, NString* vertex, NString* fragment,
                                         NDictionary* uniforms)
{
    m_uniforms = uniforms;
    m_offsets[0].clear();
    m_offsets[1].clear();
    if (uniforms) {
        NSmartPtr<NEnumerator> keys = uniforms->keyEnumerator();
        while (NSmartPtr<NObject> key = keys->nextObject()) {
            NString* name = NQueryClass<NString>(key.get());
            NGLUniformValue* value = uniforms->objectForKey<NGLUniformValue>(key);
            // A slot number is no byte offset. If a texture in slot 1 counted as an offset,
            // u_alpha at 0 of the same stage would be left with one byte of room.
            if (!name || !value || isSlotName(name))
                continue;
            const NGLUniform& uniform = value->uniform();
            if (uniform.location >= 0 && (uniform.stage == 0 || uniform.stage == 1))
                m_offsets[uniform.stage].push_back(uniform.location);
        }
        // The table is enumerated in no promised order, and the binary search in roomAt needs
        // ascending offsets.
        for (std::vector<int32_t>& offsets : m_offsets)
            std::sort(offsets.begin(), offsets.end());
    }
    // Without a library both functions are null, so both names are logged and init fails.
    m_vertexFunction = library ? library->newFunctionWithName(vertex->UTF8String()) : nullptr;
    m_fragmentFunction = library ? library->newFunctionWithName(fragment->UTF8String()) : nullptr;
    for (auto [function, name] : {std::pair{m_vertexFunction.get(), vertex}, {m_fragmentFunction.get(), fragment}})
        if (!function)
            NModuleLog("GLMetal", this, NLogLevelError, "NGLMetalProgram: the library has no function \"%s\"",
                       name->UTF8String());
    return m_vertexFunction && m_fragmentFunction ? NResultOK : NResultFail;
}

NResult NGLMetalProgram::activate()
{
    if (NGLMetalStateManager* stateManager = metalStateManager())
        stateManager->setShaderModules(this, this);
    return 0;
}

NResult NGLMetalProgram::deactivate()
{
    if (NGLMetalStateManager* stateManager = metalStateManager())
        stateManager->setShaderModules(nullptr, this);
    return 0;
}

NGLUniform NGLMetalProgram::uniformLocation(const char* name)
{
    if (!m_uniforms || !name)
        return NGLUniform::absent();
    NGLUniformValue* value = m_uniforms->objectForKey<NGLUniformValue>(NString::stringWithUTF8String(name));
    return value ? value->uniform() : NGLUniform::absent();
}

// Searches for the first offset beyond the given one, so equal offsets do not limit each other.
// With offsets 0, 64, 80 and 96, a write at 64 has 80 - 64 = 16 bytes and one at 96 has 1024 - 96
// = 928. The offset must lie inside the block, or the subtraction wraps; setUniformBytes checks
// this first.
uint64_t NGLMetalProgram::roomAt(int32_t stage, int32_t offset) const
{
    const std::vector<int32_t>& offsets = m_offsets[stage];
    auto next = std::upper_bound(offsets.begin(), offsets.end(), offset);
    uint64_t end = next == offsets.end() ? kBlockBytes : uint64_t(*next);
    return std::min(end, kBlockBytes) - uint64_t(offset);
}

NResult NGLMetalProgram::setUniformBytes(const NGLUniform& uniform, const void* bytes, uint64_t length)
{
    // An absent uniform counts as success, so callers may set values that a program does not use.
    if (uniform.location < 0 || (uniform.stage != 0 && uniform.stage != 1))
        return 0;
    NGLMetalStateManager* stateManager = metalStateManager();
    if (!stateManager)
        return NResultFail;
    if (uint64_t(uniform.location) >= kBlockBytes)
        return NResultInvalidArguments;
    // The cut is silent: three vectors (48 bytes) sent to a uniform with 16 bytes of room write
    // the first vector and still answer OK.
    uint64_t written = std::min(length, roomAt(uniform.stage, uniform.location));
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (uniform.stage == 0)
        return stateManager->setGpuParamsBlockVertex(source, written, uint64_t(uniform.location));
    return stateManager->setGpuParamsBlockFragment(source, written, uint64_t(uniform.location));
}

NResult NGLMetalProgram::setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix)
{
    return setUniformBytes(uniform, matrix, 64);
}

// Spreads nine packed floats over columns 16 bytes apart: matrix[5], column 1 row 2, lands in
// padded[6]. Stopping at 44 bytes spares a uniform that sits right after the third column.
NResult NGLMetalProgram::setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix)
{
    float padded[12] = {};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            padded[column * 4 + row] = matrix[column * 3 + row];
    return setUniformBytes(uniform, padded, 44);
}

NResult NGLMetalProgram::setUniform4fv(const NGLUniform& uniform, const float* vector)
{
    return setUniformBytes(uniform, vector, 16);
}

// The count is widened before the multiplication, since 16 times 2^28 would already wrap to 0 in
// 32 bits.
NResult NGLMetalProgram::setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    return setUniformBytes(uniform, vectors, 16 * uint64_t(count));
}

NResult NGLMetalProgram::setUniform2fv(const NGLUniform& uniform, const float* vector)
{
    return setUniformBytes(uniform, vector, 8);
}

NResult NGLMetalProgram::setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    return setUniformBytes(uniform, vectors, 8 * uint64_t(count));
}

// The integer's own bits go into the block, with no conversion to float.
NResult NGLMetalProgram::setUniform1i(const NGLUniform& uniform, int32_t value)
{
    return setUniformBytes(uniform, &value, 4);
}

NResult NGLMetalProgram::setUniform1f(const NGLUniform& uniform, float value)
{
    return setUniformBytes(uniform, &value, 4);
}

NResult NGLMetalProgram::setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count)
{
    return setUniformBytes(uniform, values, 4 * uint64_t(count));
}

// Here the location is a slot index and goes straight to the state manager, which ignores indices
// of 3 and above. The stage and the unit play no part.
NResult NGLMetalProgram::setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t)
{
    if (uniform.location < 0)
        return 0;
    if (NGLMetalStateManager* stateManager = metalStateManager())
        stateManager->setTexture(texture, uint64_t(uniform.location));
    return 0;
}
