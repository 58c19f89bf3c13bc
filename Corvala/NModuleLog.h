// Module logging: every library writes its lines through NModuleLog, which
// hands them to the default logger (NLogger).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NTypes.h"

class NObject;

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
// A level-2 line with ">>>>>>>> action: " in front of the message.
void NModuleLogAction(const char* module, const void* object, const char* format, ...);
// The described object's description ("%N").
void NModuleDescribe(const char* module, const void* object, NLogLevel level, NObject* described);
// A hexadecimal dump, 16 bytes a line, each line one log line; nothing for
// null bytes or a length of 0.
void NModulePrintBytes(const char* module, const void* object, NLogLevel level, const void* bytes, uint64_t length);
