#include "NGLGestureRecognizer.h"

N_DEFINE_CLASSNAME(NGLGestureRecognizer);
N_DEFINE_CLASSNAME(NGLMultiTouchRecognizer);
