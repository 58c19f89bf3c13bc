#include "NGLLayouter.h"

N_DEFINE_CLASSNAME(NGLLayouter);
