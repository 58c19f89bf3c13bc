/*
 * Defines the class name that the selector family's root declares.
 */
#include "NSelectorBase.h"

N_DEFINE_CLASSNAME(NSelectorBase);
