/*
 * Adds no behaviour of its own: the constructor hands everything to NLoggerOutputStream.
 */
#include "NLoggerOutputDebug.h"

N_DEFINE_CLASSNAME(NLoggerOutputDebug);

NLoggerOutputDebug::NLoggerOutputDebug(MTextOutput* output, NLogLevel level, bool withThreadId, bool withModule)
    : NInherits(output, level, withThreadId, withModule)
{
}
