/*
 * Holds only the class name definition; the enumerator's methods are inline in its header.
 */
#include "NDictionaryEnumerator.h"

N_DEFINE_CLASSNAME(NDictionaryEnumerator);
