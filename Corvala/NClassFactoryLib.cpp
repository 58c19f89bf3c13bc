/*
 * Gives the abstract library class its class name; subclasses supply the lookups.
 */
#include "NClassFactoryLib.h"

N_DEFINE_CLASSNAME(NClassFactoryLib);
