/*
 * Defines the enumerator's class name; its behaviour is in the header.
 */
#include "NSetEnumerator.h"

N_DEFINE_CLASSNAME(NSetEnumerator);
