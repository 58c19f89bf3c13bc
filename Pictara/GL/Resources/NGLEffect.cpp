/*
 * Builds a shader program from an effect's code, remembers where that program keeps a fixed set of
 * uniforms and forwards values to them. Data runs from the code object through createProgram,
 * which picks the factory for the state manager's graphics interface, to m_program;
 * obtainLocations then fills the record arrays that the setters consult before they touch the
 * program. Code must therefore be set before link, and link must succeed before a setter has an
 * effect. After a successful OpenGL or Metal rebuild the locations are read again, since the old
 * ones describe the earlier program.
 */
#include "NGLEffect.h"

#include <string>

#include "NData.h"
#include "NDebug.h"
#include "NGLProgram.h"
#include "NGLStateManager.h"
#include "NMutableDictionary.h"

N_DEFINE_CLASSNAME(NGLEffect);

// The position of a name is the index of its record in m_uniforms and must match the private enum
// in the header: "u_color" stands at 6, the value of kColor. A name moved here alone would send a
// setter's value to another uniform.
const char* const NGLEffect::kUniformNames[NGLEffect::kUniformCount] = {
    "u_mvpMatrix",      "u_mvMatrix",        "u_mMatrix",     "u_pMatrix",         "u_nMatrix",
    "u_mnMatrix",       "u_color",           "u_borderColor", "u_borderThickness", "u_colorTransition",
    "u_highlightColor", "u_shiftTransition", "u_shift",       "u_alpha",           "u_pixelSize",
    "u_time",           "u_index",           "u_width",       "u_polygonOffset",
};

namespace {

// Every occurrence of `word` in `text` replaced by one blank, scanning left
// to right past each replacement.
void replaceWithBlank(std::string& text, const char* word)
{
    const size_t length = std::char_traits<char>::length(word);
    // "in lowp vec2" becomes "in vec2": the match starts at 2, six characters go and one blank
    // comes in. The search resumes behind that blank, which therefore cannot be the leading blank
    // of the next match.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        text.replace(at, length, " ");
}

} // namespace

NSmartPtr<NGLEffect> NGLEffect::effectWithKey(int32_t key)
{
    NSmartPtr<NGLEffect> effect = NNew<NGLEffect>();
    effect->init(key);
    return effect;
}

// The code is only stored here; whether it is ready is checked when createProgram runs.
NSmartPtr<NGLEffect> NGLEffect::effectWithKeyAndCode(int32_t key, NGLEffectCode* code)
{
    NSmartPtr<NGLEffect> effect = effectWithKey(key);
    effect->m_code = code;
    return effect;
}

NSmartPtr<NGLEffect> NGLEffect::effectWithCode(NGLEffectCode* code, int32_t key)
{
    return effectWithKeyAndCode(key, code);
}

NSmartPtr<NString> NGLEffect::prepareOpenGLSource(NGLEffectStringBasedCode* code, NString* source)
{
    NSmartPtr<NString> processed = code->processCode(source);
    // Null means a null source without defines; there is no text to edit, so it is passed on.
    if (!processed)
        return processed;
    std::string text = processed->UTF8String();
    // The qualifiers go first because removing one can complete a later word: "precision highp
    // float;" becomes "precision float;", which the last pass then blanks. With the order reversed
    // that statement would stay in the text.
    for (const char* word : {" lowp ", " highp ", " mediump ", "precision int;", "precision float;"})
        replaceWithBlank(text, word);
    return NString::stringWithUTF8String(text.c_str());
}

NGLEffect::~NGLEffect()
{
    // An effect that was never linked has no pool to leave.
    if (m_pool)
        m_pool->removeEffectFromPool(this);
}

// The new program is built in a local and assigned last, so a refusal by makeCompatible keeps the
// earlier program, while a failed build replaces it with null. On success the location records are
// still the old ones until the caller runs obtainLocations, as link and onResetContext do.
void NGLEffect::createProgram(NGLStateManager* stateManager)
{
    NGLEffectCode* code = m_code;
    NAssert(code && code->isReady(), "NGLEffect: effect code is not ready (not at all or a part is undefined)");
    if (!code->makeCompatible(stateManager))
        return;
    NSmartPtr<NGLProgram> program;
    switch (stateManager->graphicsAPI()) {
    case NGLAPIOpenGL: {
        auto* sources = NQueryClass<NGLEffectTypedSourceCode>(code);
        NAssert(sources != nullptr, "NGLEffect: specified effect code is inappropriate for OpenGL");
        program = NGLProgram::programWithVertexAndFragmentCode(prepareOpenGLSource(sources, sources->vertexSource()),
                                                               prepareOpenGLSource(sources, sources->fragmentSource()),
                                                               stateManager);
        break;
    }
    case NGLAPIMetal:
        if (auto* names = NQueryClass<NGLEffectTypedNames>(code)) {
            program = NGLProgram::programWithVertexAndFragmentNames(names->vertexFunction(), names->pixelFunction(),
                                                                    names->uniforms(), stateManager);
        } else {
            auto* library = NQueryClass<NGLEffectTypedLibraryNames>(code);
            NAssert(library != nullptr, "NGLEffect: specified effect code is inappropriate for Metal");
            // Only the address and the length are wrapped, so the library bytes must stay in
            // memory for as long as the program may read them.
            NSmartPtr<NData> bytes =
                NData::dataWithBytesNoCopy(const_cast<void*>(library->library()), library->libraryLength(), false);
            program = NGLProgram::programWithVertexAndFragmentNamesInLibrary(
                bytes, library->vertexFunction(), library->pixelFunction(), library->uniforms(), stateManager);
        }
        break;
    default:
        // No interface of this system other than the two above has code
        // classes of its own: its program takes the code description.
        program = NGLProgram::programWithCode(code, stateManager);
        break;
    }
    m_program = program;
    // The setters already test for a program, but uniform() and sampler() hand out the records
    // directly, so these must not keep locations of a program that is gone.
    if (!m_program)
        forgetLocations();
}

bool NGLEffect::link(NGLStateManager* stateManager)
{
    // An effect that has a program answers true whatever state manager is passed, null included;
    // it is neither rebuilt nor moved to another pool.
    if (m_program)
        return true;
    if (!stateManager)
        return false;
    createProgram(stateManager);
    if (!m_program)
        return false;
    // After a failed rebuild the effect has no program but is still in its pool, so linking again
    // with the same manager must not enter it twice. For another manager it leaves the old pool
    // first and so is entered in one pool at a time.
    if (m_pool != stateManager) {
        if (m_pool)
            m_pool->removeEffectFromPool(this);
        m_pool = stateManager;
        stateManager->addEffectToPool(this);
    }
    obtainLocations();
    return true;
}

void NGLEffect::obtainLocations()
{
    if (!m_program) {
        forgetLocations();
        return;
    }
    for (uint32_t i = 0; i < kUniformCount; ++i)
        m_uniforms[i] = m_program->uniformLocation(kUniformNames[i]);
    // Sampler names are made from the unit number, so record 2 belongs to "u_map_2".
    for (uint32_t unit = 0; unit < kSamplerCount; ++unit) {
        const std::string name = "u_map_" + std::to_string(unit);
        m_samplers[unit] = m_program->uniformLocation(name.c_str());
    }
}

void NGLEffect::forgetLocations()
{
    for (NGLUniform& record : m_uniforms)
        record = NGLUniform::absent();
    for (NGLUniform& record : m_samplers)
        record = NGLUniform::absent();
}

// Can be called without a program: the record is then absent, with location -1. The reference
// points into the effect, so a later link or context reset changes what it shows.
const NGLUniform& NGLEffect::uniform(uint32_t index) const
{
    NAssert(index < kUniformCount, "NGLEffect: no uniform %u", index);
    return m_uniforms[index];
}

const NGLUniform& NGLEffect::sampler(uint32_t unit) const
{
    NAssert(unit < kSamplerCount, "NGLEffect: no sampler of unit %u", unit);
    return m_samplers[unit];
}

// The gate that the value setters pass through. The index is not checked here, so callers must
// pass constants of the private enum.
const NGLUniform* NGLEffect::present(uint32_t index) const
{
    return m_program && m_uniforms[index].exists() ? &m_uniforms[index] : nullptr;
}

// The answer tells whether the uniform exists, not how the program's call went. The 3x3, vector
// and scalar helpers work the same way.
bool NGLEffect::setMatrix4(uint32_t index, const float* matrix)
{
    const NGLUniform* record = present(index);
    if (record)
        m_program->setUniformMatrix4fv(*record, matrix);
    return record != nullptr;
}

bool NGLEffect::setMatrix3(uint32_t index, const float* matrix)
{
    const NGLUniform* record = present(index);
    if (record)
        m_program->setUniformMatrix3fv(*record, matrix);
    return record != nullptr;
}

bool NGLEffect::setVector4(uint32_t index, const float* vector)
{
    const NGLUniform* record = present(index);
    if (record)
        m_program->setUniform4fv(*record, vector);
    return record != nullptr;
}

bool NGLEffect::setScalar(uint32_t index, float value)
{
    const NGLUniform* record = present(index);
    if (record)
        m_program->setUniform1f(*record, value);
    return record != nullptr;
}

bool NGLEffect::setMVP(const float* matrix) { return setMatrix4(kMVP, matrix); }
bool NGLEffect::setMV(const float* matrix) { return setMatrix4(kMV, matrix); }
bool NGLEffect::setM(const float* matrix) { return setMatrix4(kM, matrix); }
bool NGLEffect::setP(const float* matrix) { return setMatrix4(kP, matrix); }
bool NGLEffect::setN(const float* matrix) { return setMatrix3(kN, matrix); }
bool NGLEffect::setMN(const float* matrix) { return setMatrix3(kMN, matrix); }
bool NGLEffect::setColor(const float* color) { return setVector4(kColor, color); }
bool NGLEffect::setBorderColor(const float* color) { return setVector4(kBorderColor, color); }
bool NGLEffect::setBorderThickness(float thickness) { return setScalar(kBorderThickness, thickness); }
bool NGLEffect::setHighlightColorTransition(float transition) { return setScalar(kColorTransition, transition); }
bool NGLEffect::setHighlightColor(const float* color) { return setVector4(kHighlightColor, color); }
bool NGLEffect::setShiftTransition(float transition) { return setScalar(kShiftTransition, transition); }
bool NGLEffect::setShift(const float* shift) { return setVector4(kShift, shift); }
bool NGLEffect::setAlpha(float alpha) { return setScalar(kAlpha, alpha); }
bool NGLEffect::setTime(float time) { return setScalar(kTime, time); }
bool NGLEffect::setIndex(float index) { return setScalar(kIndex, index); }
bool NGLEffect::setWidth(const float* width) { return setVector4(kWidth, width); }
bool NGLEffect::setPolygonOffset(const float* offset) { return setVector4(kPolygonOffset, offset); }

bool NGLEffect::setPixelSize(const float* size)
{
    const NGLUniform* record = present(kPixelSize);
    if (record)
        m_program->setUniform2fv(*record, size);
    return record != nullptr;
}

// The two parts are separate statements, so a missing "u_mvMatrix" does not keep the normal matrix
// from being set. Testing for kN first avoids computing a normal matrix that no uniform would
// receive.
bool NGLEffect::setMVNTransform(const NTransform& transform)
{
    const bool view = setMatrix4(kMV, transform.m);
    const bool normal = present(kN) && setMatrix3(kN, transform.normalMatrix().m);
    return view || normal;
}

bool NGLEffect::setMNTransform(const NTransform& transform)
{
    const bool model = setMatrix4(kM, transform.m);
    const bool normal = present(kMN) && setMatrix3(kMN, transform.normalMatrix().m);
    return model || normal;
}

bool NGLEffect::setTexture(NGLTexture* texture, unsigned char unit)
{
    // The range test must come first because it guards the array access: unit 4 is refused before
    // m_samplers is read.
    if (unit >= kSamplerCount || !m_program || !m_samplers[unit].exists())
        return false;
    // Unlike the value setters, this reports the program's own result, so an existing sampler can
    // still give false.
    return m_program->setTexture(m_samplers[unit], texture, unit) == NResultOK;
}

// The record comes from the caller and must have been read from this effect's current program,
// since a location has no meaning in another one.
void NGLEffect::setFloat(const NGLUniform& uniform, float value)
{
    if (m_program && uniform.exists())
        m_program->setUniform1f(uniform, value);
}

// Only the target's code is replaced; a program the target already has stays as it is.
void NGLEffect::copyConcatenatingDefines(NGLEffect* target, NDictionary* defines)
{
    NParameterAssert(target != nullptr);
    if (!m_code)
        return;
    NSmartPtr<NGLEffectCode> copy = NQueryClass<NGLEffectCode>(m_code->copy());
    target->m_code = copy;
    auto* strings = NQueryClass<NGLEffectStringBasedCode>(copy.get());
    if (!strings)
        return;
    // A copied source pair shares its defines dictionary with this effect's code, so the union
    // goes into a new dictionary and the shared one stays unchanged. Own defines {A: 1, B: 2} with
    // given {B: 3, C: 4} make {A: 1, B: 3, C: 4}, because the given ones are written second.
    if (NDictionary* own = strings->defines()) {
        NSmartPtr<NMutableDictionary> merged = NMutableDictionary::mutableDictionary();
        NSmartPtr<NArray> keys = own->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i)
            merged->setObjectForKey(own->objectForKey(keys->objectAtIndexNR(i)), keys->objectAtIndexNR(i));
        if (defines) {
            keys = defines->allKeys();
            for (uint64_t i = 0; i < keys->count(); ++i)
                merged->setObjectForKey(defines->objectForKey(keys->objectAtIndexNR(i)), keys->objectAtIndexNR(i));
        }
        strings->setDefines(merged);
    } else {
        // Without defines of its own the copy takes the given dictionary object itself, which may
        // be null.
        strings->setDefines(defines);
    }
}

// The variant starts without program or pool and must be linked before use; it has no code either
// when this effect has none.
NSmartPtr<NGLEffect> NGLEffect::shallowCopyConcatenatingDefines(NDictionary* defines)
{
    NSmartPtr<NGLEffect> variant = effectWithKey(m_key);
    copyConcatenatingDefines(variant, defines);
    return variant;
}

NResult NGLEffect::activate() { return m_program ? m_program->activate() : NResultFail; }
NResult NGLEffect::begin() { return m_program ? m_program->begin() : NResultFail; }
NResult NGLEffect::end() { return m_program ? m_program->end() : NResultFail; }
NResult NGLEffect::deactivate() { return m_program ? m_program->deactivate() : NResultFail; }

// The program object stays the same and only its contents are rebuilt. Code of an unsuitable kind
// gives NResultFail here, where createProgram asserts.
NResult NGLEffect::reload()
{
    if (!m_code || !m_code->isReady() || !m_program || !m_program->stateManager())
        return NResultFail;
    NResult result = NResultFail;
    switch (m_program->stateManager()->graphicsAPI()) {
    case NGLAPIOpenGL: {
        auto* sources = NQueryClass<NGLEffectTypedSourceCode>(m_code.get());
        if (!sources)
            return NResultFail;
        result = m_program->reload(prepareOpenGLSource(sources, sources->vertexSource()),
                                   prepareOpenGLSource(sources, sources->fragmentSource()));
        break;
    }
    case NGLAPIMetal: {
        auto* names = NQueryClass<NGLEffectTypedNames>(m_code.get());
        if (!names)
            return NResultFail; // library-based effects are not reloaded
        result = m_program->reload(names->vertexFunction(), names->pixelFunction(), names->uniforms());
        break;
    }
    case NGLAPIRealityKit:
        result = NResultOK;
        break;
    default:
        return NResultFail;
    }
    // A rebuilt shader may place its uniforms elsewhere, so the records are refreshed before the
    // next setter runs. On failure they stay as they were.
    if (result == NResultOK)
        obtainLocations();
    return result;
}

NResult NGLEffect::onLostContext()
{
    if (!m_program || !m_program->stateManager())
        return NResultFail;
    switch (m_program->stateManager()->graphicsAPI()) {
    case NGLAPIOpenGL:
    case NGLAPIMetal:
        // Only the GPU objects go. The program object must stay, because onResetContext reaches
        // the state manager through it.
        m_program->cleanup();
        return NResultOK;
    case NGLAPIDirectX9:
    case NGLAPIDirectX11:
        return m_program->onLostContext();
    case NGLAPIRealityKit:
        return NResultOK;
    default:
        return NResultFail;
    }
}

NResult NGLEffect::onResetContext()
{
    if (!m_program || !m_program->stateManager())
        return NResultFail;
    // Held by a smart pointer for the whole call, because createProgram replaces the program this
    // manager was read from.
    NSmartPtr<NGLStateManager> stateManager = m_program->stateManager();
    switch (stateManager->graphicsAPI()) {
    case NGLAPIOpenGL:
    case NGLAPIMetal:
        createProgram(stateManager);
        // From here on the context calls answer NResultFail until link builds a program again.
        if (!m_program)
            return NResultFail;
        obtainLocations();
        return NResultOK;
    case NGLAPIDirectX9:
    case NGLAPIDirectX11:
        return m_program->onResetContext();
    case NGLAPIRealityKit:
        return NResultOK;
    default:
        return NResultFail;
    }
}

NResult NGLEffect::cleanup() { return m_program ? m_program->cleanup() : NResultFail; }
