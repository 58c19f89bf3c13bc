// An effect: the GPU program that draws an object, made for the state
// manager's graphics interface from an interface-neutral code description,
// with the uniforms every engine effect has (the model-view-projection
// matrix "u_mvpMatrix", the opacity "u_alpha", the pixel size
// "u_pixelSize", the textures "u_texture" for unit 0 and "u_textureN" for
// unit N). An effect carries the integer key it was registered under in
// the shader repository (init).
//
// link(stateManager) makes the program once and enters the effect in the
// state manager's effect pool; a null state manager makes nothing. The
// code must be ready ("NGLEffect: effect code is not ready (not at all or
// a part is undefined)") and is first adapted to the state manager
// (makeCompatible; a code that answers false makes no program). OpenGL takes GLSL sources
// (NGLEffectTypedSourceCode; "NGLEffect: specified effect code is
// inappropriate for OpenGL" otherwise), each preceded by one
// "#define NAME VALUE" line per define and with the precision words
// removed; Metal takes function names (NGLEffectTypedNames or
// NGLEffectTypedLibraryNames; "NGLEffect: specified effect code is
// inappropriate for Metal" otherwise); any other interface gets the code
// description itself. A program the back end cannot build leaves the
// effect unlinked (logged by the program factory).
//
// The setters and the program operations do nothing (or answer
// NResultFail) before link; uniforms the program lacks are ignored.
#pragma once

#include <cstdint>

#include "NGLEffectCode.h"
#include "NGLPlatformObject.h"
#include "NInherits.h"

class NGLProgram;
class NGLStateManager;
class NGLTexture;

N_DECLARE_CLASSNAME(NGLEffect);

class NGLEffect : public NInheritsImplements1<NGLEffect, NObject, MGLContextResource, NGLEffect_className> {
public:
    static NSmartPtr<NGLEffect> effectWithCode(NGLEffectCode* code, int32_t key = 0);

    ~NGLEffect() override;

    void init(int32_t key) { m_key = key; }
    int32_t effectKey() const { return m_key; }
    NGLEffectCode* code() const { return m_code; }
    void setCode(NGLEffectCode* code) { m_code = code; }

    // True once the effect has a program.
    bool link(NGLStateManager* stateManager);
    NGLProgram* program() const { return m_program; }

    void setMVP(const float* matrix);
    void setAlpha(float alpha);
    // Two floats.
    void setPixelSize(const float* size);
    void setTexture(NGLTexture* texture, unsigned char unit);

    NResult activate();
    NResult begin();
    NResult end();
    NResult deactivate();

    // MGLContextResource: the program's. reload makes the program anew.
    NResult reload() override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    NResult cleanup() override;

private:
    NSmartPtr<NGLProgram> makeProgram(NGLStateManager* stateManager);

    int32_t m_key = 0;
    NSmartPtr<NGLEffectCode> m_code;
    NSmartPtr<NGLProgram> m_program;
    NSmartPtr<NGLStateManager> m_stateManager;
    NGLUniform m_mvp;
    NGLUniform m_alpha;
    NGLUniform m_pixelSize;
};
