/*
 * Defines the constant whose address identifies MRunLoopSourcePoll in class queries.
 */
#include "MRunLoopSourcePoll.h"

N_DEFINE_CLASSNAME(MRunLoopSourcePoll);
