/*
 * Defines the constant whose address identifies MTextInput in class queries.
 */
#include "MTextInput.h"

N_DEFINE_CLASSNAME(MTextInput);
