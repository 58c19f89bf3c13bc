/*
 * Defines the class names of the two non-template selector bases.
 */
#include "NSelector.h"

N_DEFINE_CLASSNAME(NSelector);
N_DEFINE_CLASSNAME(NSelectorWithTarget);
