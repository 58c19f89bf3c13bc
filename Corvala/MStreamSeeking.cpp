/*
 * Defines the constant whose address identifies MStreamSeeking in class queries.
 */
#include "MStreamSeeking.h"

N_DEFINE_CLASSNAME(MStreamSeeking);
