/*
 * Defines the constant whose address identifies MOutputStreamFlush in class queries.
 */
#include "MOutputStreamFlush.h"

N_DEFINE_CLASSNAME(MOutputStreamFlush);
