/*
 * Defines the constant whose address identifies MRunLoopSourceNative in class queries.
 */
#include "MRunLoopSourceNative.h"

N_DEFINE_CLASSNAME(MRunLoopSourceNative);
