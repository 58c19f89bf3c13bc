/*
 * Keeps an effect's two GLSL sources with its key and, when the context lacks shader derivatives,
 * replaces them by sources that do without. The key decides between swapping both texts and
 * editing the fragment alone.
 */
#include "GrafonEffectCode.h"

#include "GrafonOpenGLShaderCreator.h"
#include "NGLStateManager.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonEffectCode);

namespace {

constexpr int32_t kAntiAliasingKey = 50;

} // namespace

NSmartPtr<GrafonEffectCode> GrafonEffectCode::createCode(NString* vertexSource, NString* fragmentSource, int32_t key)
{
    NSmartPtr<GrafonEffectCode> code = NNew<GrafonEffectCode>();
    code->m_vertexSource = vertexSource;
    code->m_fragmentSource = fragmentSource;
    code->m_key = key;
    return code;
}

bool GrafonEffectCode::makeCompatible(NGLStateManager* stateManager)
{
    if (stateManager->isExtensionSupported(NGLExtensionShaderDerivatives))
        return true;
    if (m_key == kAntiAliasingKey) {
        m_vertexSource = NString::stringWithUTF8String(GrafonOpenGLShaderCreator::fxaaCopyESSLVCode());
        m_fragmentSource = NString::stringWithUTF8String(GrafonOpenGLShaderCreator::fxaaCopyESSLFCode());
    } else if (m_fragmentSource) {
        // The search is for this exact text, so a shader that wrote the call with other spacing
        // would keep its derivative.
        m_fragmentSource =
            m_fragmentSource->stringByReplacingOccurrencesOfString(NSTR("fwidth(v_vBC)"), NSTR("vec3(0.0)"));
    }
    return true;
}
