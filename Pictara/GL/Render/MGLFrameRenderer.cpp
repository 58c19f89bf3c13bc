/*
 * Defines the class names that the two interfaces' NMixin bases refer to.
 */
#include "MGLFrameRenderer.h"

N_DEFINE_CLASSNAME(MGLFrameRenderer);
N_DEFINE_CLASSNAME(MGLDisplayView);
