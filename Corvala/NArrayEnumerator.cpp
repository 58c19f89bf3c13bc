/*
 * Defines the class name that the enumerator's header declares.
 */
#include "NArrayEnumerator.h"

N_DEFINE_CLASSNAME(NArrayEnumerator);
