// The GLSL code of the chart's bordered effects (keys 28, 42, 44, 48, 49)
// and of its anti-aliasing pass (50): a vertex and a fragment source and
// the key they were made for.
//
// The border fragments measure their border with fwidth(v_vBC), which needs
// fragment derivatives. makeCompatible asks the state manager for them
// (NGLExtensionShaderDerivatives); where they are missing it rewrites the
// sources in place: the anti-aliasing pass becomes a plain copy of its
// input, and every fragment's "fwidth(v_vBC)" becomes "vec3(0.0)", so the
// body is drawn without border. The rewrite is idempotent and always
// answers true. A copy is a plain typed source code of the same texts,
// without key.
#pragma once

#include <cstdint>

#include "NGLEffectCode.h"

N_DECLARE_CLASSNAME(GrafonEffectCode);

class GrafonEffectCode : public NInherits<GrafonEffectCode, NGLEffectTypedSourceCode, GrafonEffectCode_className> {
public:
    static NSmartPtr<GrafonEffectCode> createCode(NString* vertexSource, NString* fragmentSource, int32_t key);

    bool makeCompatible(NGLStateManager* stateManager) override;
    int32_t key() const { return m_key; }

private:
    int32_t m_key = 0;
};
