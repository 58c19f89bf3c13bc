// Module logging: every library writes its lines through NModuleLog.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NTypes.h"

// Log levels: a smaller number is more severe. An output of level L takes
// the lines of level at most L.
typedef int32_t NLogLevel;
enum : int32_t {
    NLogLevelError = 1,
    NLogLevelWarning = 2,
    NLogLevelDetail = 3,
};

// One line through the default logger: module name, object (or null),
// level, then a format and its arguments.
void NModuleLog(const char* module, const void* object, NLogLevel level, const char* format, ...);
void NModuleLogV(const char* module, const void* object, NLogLevel level, const char* format, va_list args);
