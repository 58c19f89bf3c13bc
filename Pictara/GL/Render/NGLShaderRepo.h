// The effects of one render manager, which the shader creators of its
// context's graphics interface register when it gets a context. The
// effects and their lookup by key and defines come with the effects.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLShaderRepo);

class NGLShaderRepo : public NInherits<NGLShaderRepo, NObject, NGLShaderRepo_className> {};
