#include "NGLShaderRepo.h"

N_DEFINE_CLASSNAME(NGLShaderRepo);
