// An effect: what the engine draws with. It carries the integer key it is
// registered under in the shader repository, the shader code for one or
// more graphics interfaces, the program built from that code for a state
// manager, and the locations of a fixed set of named uniforms, each with a
// setter.
//
// Uniforms, in record order, with the program operation each setter uses:
//   "u_mvpMatrix" setMVP, "u_mvMatrix" setMV, "u_mMatrix" setM,
//   "u_pMatrix" setP (4x4 matrices); "u_nMatrix" setN, "u_mnMatrix" setMN
//   (3x3); "u_color" setColor, "u_borderColor" setBorderColor (4 floats);
//   "u_borderThickness" setBorderThickness, "u_colorTransition"
//   setHighlightColorTransition (1 float); "u_highlightColor"
//   setHighlightColor (4); "u_shiftTransition" setShiftTransition (1);
//   "u_shift" setShift (4); "u_alpha" setAlpha (1); "u_pixelSize"
//   setPixelSize (2); "u_time" setTime, "u_index" setIndex (1); "u_width"
//   setWidth, "u_polygonOffset" setPolygonOffset (4).
// and the samplers "u_map_0" to "u_map_3" of texture units 0 to 3.
// A setter does nothing and answers false when the program lacks its
// uniform, and also when the effect has no program (not linked, or its
// program could not be rebuilt after a context reset); otherwise it sets
// the uniform and answers true.
//
// link(stateManager) builds the program once (createProgram), enters the
// effect in the state manager's effect pool and reads the locations; a
// second call answers true and builds nothing; a null state manager
// builds nothing and answers false. createProgram needs ready code
// ("NGLEffect: effect code is not ready (not at all or a part is
// undefined)") of the interface's kind: OpenGL takes GLSL source pairs
// (NGLEffectTypedSourceCode, "NGLEffect: specified effect code is
// inappropriate for OpenGL" otherwise), each prepared by
// prepareOpenGLSource; Metal takes function names (NGLEffectTypedNames, or
// NGLEffectTypedLibraryNames whose library bytes the program refers to
// without copying; "NGLEffect: specified effect code is inappropriate for
// Metal" otherwise); any other interface gets the code object itself
// (programWithCode). A code whose makeCompatible refuses leaves the
// program as it was; a program the back end cannot build leaves the effect
// without one (logged by the program factory) and link answers false.
//
// Context changes (the state manager calls them for every pooled effect):
// reload rebuilds the program in place from the code (OpenGL sources, or
// Metal function names; library-based Metal code is not reloaded) and
// reads the locations again; onLostContext releases the program's GPU
// objects (OpenGL, Metal) or passes the call on (DirectX 9 and 11);
// onResetContext builds a new program (OpenGL, Metal) or passes the call
// on. Interface 4 needs nothing (NResultOK); other interfaces, or an
// effect without program, answer NResultFail.
//
// Variants: shallowCopyConcatenatingDefines makes an unlinked effect of
// the same key whose string-based code carries this code's defines plus
// the given ones (a given define replaces one of the same name). Other
// kinds of code are copied without defines.
//
// The effect leaves its state manager's pool when destroyed. Effects are
// used on the render side only.
#pragma once

#include <cstdint>

#include "NGLEffectCode.h"
#include "NGLPlatformObject.h"
#include "NInherits.h"
#include "NTransform.h"

class NGLProgram;
class NGLStateManager;
class NGLTexture;

N_DECLARE_CLASSNAME(NGLEffect);

class NGLEffect : public NInheritsImplements1<NGLEffect, NObject, MGLContextResource, NGLEffect_className> {
public:
    enum : uint32_t {
        kUniformCount = 19,
        kSamplerCount = 4
    };
    // The uniform names, in record order.
    static const char* const kUniformNames[kUniformCount];

    // A new effect of that key, without code.
    static NSmartPtr<NGLEffect> effectWithKey(int32_t key);
    // The same, retaining the code.
    static NSmartPtr<NGLEffect> effectWithKeyAndCode(int32_t key, NGLEffectCode* code);
    static NSmartPtr<NGLEffect> effectWithCode(NGLEffectCode* code, int32_t key = 0);

    // The OpenGL form of a GLSL ES source: the code's defines in front
    // (processCode), then every " lowp ", " highp ", " mediump ",
    // "precision int;" and "precision float;", in this order, replaced by
    // one blank. A qualifier without a blank on each side stays.
    static NSmartPtr<NString> prepareOpenGLSource(NGLEffectStringBasedCode* code, NString* source);

    ~NGLEffect() override;

    // Stores the key.
    virtual void init(int32_t key) { m_key = key; }
    // Reads the uniform and sampler locations from the program.
    virtual void obtainLocations();
    // A new, unlinked effect of this key with the extra defines.
    virtual NSmartPtr<NGLEffect> shallowCopyConcatenatingDefines(NDictionary* defines);

    int32_t effectKey() const { return m_key; }
    NGLEffectCode* code() const { return m_code; }
    void setCode(NGLEffectCode* code) { m_code = code; }

    // True once the effect has a program.
    bool link(NGLStateManager* stateManager);
    // Replaces the program by one built from the code for the state
    // manager (see above); locations are not read here.
    void createProgram(NGLStateManager* stateManager);
    NGLProgram* program() const { return m_program; }
    // The record of the i-th uniform (see the list above) or sampler.
    const NGLUniform& uniform(uint32_t index) const;
    const NGLUniform& sampler(uint32_t unit) const;

    bool setMVP(const float* matrix);
    bool setMV(const float* matrix);
    bool setM(const float* matrix);
    bool setP(const float* matrix);
    bool setN(const float* matrix);
    bool setMN(const float* matrix);
    bool setColor(const float* color);
    bool setBorderColor(const float* color);
    bool setBorderThickness(float thickness);
    bool setHighlightColorTransition(float transition);
    bool setHighlightColor(const float* color);
    bool setShiftTransition(float transition);
    bool setShift(const float* shift);
    bool setAlpha(float alpha);
    // Two floats.
    bool setPixelSize(const float* size);
    bool setTime(float time);
    bool setIndex(float index);
    bool setWidth(const float* width);
    bool setPolygonOffset(const float* offset);
    // "u_mvMatrix" = the transform and "u_nMatrix" = its normal matrix,
    // each when present; true when either was.
    bool setMVNTransform(const NTransform& transform);
    // The same for "u_mMatrix" and "u_mnMatrix".
    bool setMNTransform(const NTransform& transform);
    // Units 0 to 3: true when the unit's sampler exists and the program
    // took the texture; false otherwise.
    bool setTexture(NGLTexture* texture, unsigned char unit);
    // setUniform1f when the record's location is not negative.
    void setFloat(const NGLUniform& uniform, float value);

    // The target's code becomes a copy of this effect's code carrying the
    // extra defines (see above); nothing when this effect has no code.
    void copyConcatenatingDefines(NGLEffect* target, NDictionary* defines);

    // The program's; NResultFail without one.
    NResult activate();
    NResult begin();
    NResult end();
    NResult deactivate();

    // MGLContextResource (see above).
    NResult reload() override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    // The program's GPU objects go; NResultFail without a program.
    NResult cleanup() override;

private:
    enum : uint32_t {
        kMVP,
        kMV,
        kM,
        kP,
        kN,
        kMN,
        kColor,
        kBorderColor,
        kBorderThickness,
        kColorTransition,
        kHighlightColor,
        kShiftTransition,
        kShift,
        kAlpha,
        kPixelSize,
        kTime,
        kIndex,
        kWidth,
        kPolygonOffset,
    };
    // The uniform's record when it and the program exist, else null.
    const NGLUniform* present(uint32_t index) const;
    bool setMatrix4(uint32_t index, const float* matrix);
    bool setMatrix3(uint32_t index, const float* matrix);
    bool setVector4(uint32_t index, const float* vector);
    bool setScalar(uint32_t index, float value);
    void forgetLocations();

    NSmartPtr<NGLProgram> m_program;
    int32_t m_key = 0;
    NGLUniform m_uniforms[kUniformCount];
    NGLUniform m_samplers[kSamplerCount];
    NSmartPtr<NGLEffectCode> m_code;
    // The state manager whose pool holds the effect (the program's, once
    // linked); kept when a failed rebuild leaves no program, so that the
    // effect still leaves that pool.
    NSmartPtr<NGLStateManager> m_pool;
};
