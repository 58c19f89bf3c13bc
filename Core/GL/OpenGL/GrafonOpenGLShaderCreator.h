// The chart's effects for OpenGL: keys 9 to 60, each a pair of GLSL ES 1.00
// texts on one line, beginning with their precision statements (the
// effect strips the precision words before compiling for desktop OpenGL).
//
// The texts are written when the build is configured from the description
// of the chart's effects in GL/Effects, the same one the Metal functions
// come from; GrafonChartEffectList.h lists the effects with their factory
// and accessors. Each factory makes a new effect of its key: the border
// effects (28, 42, 44, 48, 49) and the anti-aliasing pass (50) with a
// GrafonEffectCode, which adapts them to contexts without fragment
// derivatives, every other one with a plain typed source code. Several
// fragment accessors answer one text (the standard fragment and the map
// border's, the dash patterns, the twins of each bordered body).
//
// createShaders registers the 52 effects in key order; an effect under a
// key already in the repository replaces it.
#pragma once

#include "GrafonChartEffectList.h"
#include "NClassFactoryTable.h"
#include "NGLShaderCreator.h"

class NGLEffect;

class GrafonOpenGLShaderCreator
    : public NInherits<GrafonOpenGLShaderCreator, NGLShaderCreator, GrafonOpenGLShaderCreator_className> {
public:
    void createShaders(NGLShaderRepo* repository) const override;
    NGLAPI api() const override { return NGLAPIOpenGL; }

#define GRAFON_DECLARE_EFFECT(key, factory, vertex, fragment, effectCode) \
    static NSmartPtr<NGLEffect> factory();                                \
    static const char* vertex();
    GRAFON_CHART_EFFECTS(GRAFON_DECLARE_EFFECT)
#undef GRAFON_DECLARE_EFFECT
#define GRAFON_DECLARE_FRAGMENT(accessor) static const char* accessor();
    GRAFON_CHART_FRAGMENT_ACCESSORS(GRAFON_DECLARE_FRAGMENT)
#undef GRAFON_DECLARE_FRAGMENT

    // The plain copy pass that stands for the anti-aliasing pass where
    // fragments have no derivatives.
    static const char* fxaaCopyESSLVCode();
    static const char* fxaaCopyESSLFCode();
};
