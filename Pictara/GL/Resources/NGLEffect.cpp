#include "NGLEffect.h"

#include <string>

#include "NDebug.h"
#include "NGLProgram.h"
#include "NGLStateManager.h"

N_DEFINE_CLASSNAME(NGLEffect);

namespace {

// The defines as "#define NAME VALUE" lines, then the source without the
// precision words, which desktop GLSL does not take.
NSmartPtr<NString> openGLSource(NString* source, NDictionary* defines)
{
    std::string text;
    if (defines) {
        NSmartPtr<NArray> keys = defines->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i) {
            NObject* key = keys->objectAtIndexNR(i);
            NSmartPtr<NObject> value = defines->objectForKey(key);
            NSmartPtr<NString> line = NString::stringWithFormat("#define %N %N\n", key, value.get());
            text += line->UTF8String();
        }
    }
    std::string body = source->UTF8String();
    for (const char* word : {"lowp ", "mediump ", "highp "}) {
        for (size_t at = body.find(word); at != std::string::npos; at = body.find(word, at))
            body.erase(at, std::char_traits<char>::length(word));
    }
    return NString::stringWithUTF8String((text + body).c_str());
}

} // namespace

NSmartPtr<NGLEffect> NGLEffect::effectWithCode(NGLEffectCode* code, int32_t key)
{
    NSmartPtr<NGLEffect> effect = NNew<NGLEffect>();
    effect->m_code = code;
    effect->init(key);
    return effect;
}

NGLEffect::~NGLEffect()
{
    if (m_stateManager)
        m_stateManager->removeEffectFromPool(this);
}

NSmartPtr<NGLProgram> NGLEffect::makeProgram(NGLStateManager* stateManager)
{
    NGLEffectCode* code = m_code;
    NAssert(code && code->isReady(), "NGLEffect: effect code is not ready (not at all or a part is undefined)");
    if (!code->makeCompatible(stateManager))
        return nullptr;
    switch (stateManager->graphicsAPI()) {
    case NGLAPIOpenGL: {
        auto* sources = NQueryClass<NGLEffectTypedSourceCode>(code);
        NAssert(sources != nullptr, "NGLEffect: specified effect code is inappropriate for OpenGL");
        return NGLProgram::programWithVertexAndFragmentCode(openGLSource(sources->vertexSource(), sources->defines()),
                                                            openGLSource(sources->fragmentSource(), sources->defines()),
                                                            stateManager);
    }
    case NGLAPIMetal:
        if (auto* names = NQueryClass<NGLEffectTypedNames>(code))
            return NGLProgram::programWithVertexAndFragmentNames(names->vertexFunction(), names->pixelFunction(),
                                                                 names->uniforms(), stateManager);
        if (auto* library = NQueryClass<NGLEffectTypedLibraryNames>(code)) {
            NSmartPtr<NData> bytes =
                NData::dataWithBytesNoCopy(const_cast<void*>(library->library()), library->libraryLength(), false);
            return NGLProgram::programWithVertexAndFragmentNamesInLibrary(
                bytes, library->vertexFunction(), library->pixelFunction(), library->uniforms(), stateManager);
        }
        NAssert(false, "NGLEffect: specified effect code is inappropriate for Metal");
        return nullptr;
    default:
        return NGLProgram::programWithCode(code, stateManager);
    }
}

bool NGLEffect::link(NGLStateManager* stateManager)
{
    if (!stateManager)
        return false;
    if (m_program)
        return true;
    m_program = makeProgram(stateManager);
    if (!m_program)
        return false;
    if (m_stateManager != stateManager) {
        if (m_stateManager)
            m_stateManager->removeEffectFromPool(this);
        m_stateManager = stateManager;
        stateManager->addEffectToPool(this);
    }
    m_mvp = m_program->uniformLocation("u_mvpMatrix");
    m_alpha = m_program->uniformLocation("u_alpha");
    m_pixelSize = m_program->uniformLocation("u_pixelSize");
    return true;
}

void NGLEffect::setMVP(const float* matrix)
{
    if (m_program && m_mvp.exists())
        m_program->setUniformMatrix4fv(m_mvp, matrix);
}

void NGLEffect::setAlpha(float alpha)
{
    if (m_program && m_alpha.exists())
        m_program->setUniform1f(m_alpha, alpha);
}

void NGLEffect::setPixelSize(const float* size)
{
    if (m_program && m_pixelSize.exists())
        m_program->setUniform2fv(m_pixelSize, size);
}

void NGLEffect::setTexture(NGLTexture* texture, unsigned char unit)
{
    if (!m_program)
        return;
    std::string name = unit == 0 ? "u_texture" : "u_texture" + std::to_string(unsigned(unit));
    NGLUniform uniform = m_program->uniformLocation(name.c_str());
    if (uniform.exists())
        m_program->setTexture(uniform, texture, unit);
}

NResult NGLEffect::activate() { return m_program ? m_program->activate() : NResultFail; }
NResult NGLEffect::begin() { return m_program ? m_program->begin() : NResultFail; }
NResult NGLEffect::end() { return m_program ? m_program->end() : NResultFail; }
NResult NGLEffect::deactivate() { return m_program ? m_program->deactivate() : NResultFail; }

NResult NGLEffect::reload()
{
    if (!m_stateManager)
        return NResultFail;
    NSmartPtr<NGLProgram> program = makeProgram(m_stateManager);
    if (!program)
        return NResultFail;
    if (m_program)
        m_program->cleanup();
    m_program = program;
    return NResultOK;
}

NResult NGLEffect::onLostContext() { return m_program ? m_program->onLostContext() : NResultFail; }
NResult NGLEffect::onResetContext() { return m_program ? m_program->onResetContext() : NResultFail; }
NResult NGLEffect::cleanup() { return m_program ? m_program->cleanup() : NResultFail; }
