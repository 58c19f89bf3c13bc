/*
 * Forwards printf-style messages with their variable arguments to NLogVImpl.
 */
#include "VistraSeriesInternals.h"

#include <cstdarg>

#include "NDebug.h"

namespace vistra::internal {

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NLogVImpl(format, args);
    va_end(args);
}

} // namespace vistra::internal
