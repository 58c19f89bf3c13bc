/*
 * Defines the constant whose address identifies MCancellable in class queries.
 */
#include "MCancellable.h"

N_DEFINE_CLASSNAME(MCancellable);
