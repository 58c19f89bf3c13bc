/*
 * Defines the constant whose address identifies MRunLoopSource in class queries.
 */
#include "MRunLoopSource.h"

N_DEFINE_CLASSNAME(MRunLoopSource);
