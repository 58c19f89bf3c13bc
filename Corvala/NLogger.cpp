#include "NLogger.h"

#include <cstring>

#include "NDebug.h"
#include "NString.h"

// Until the logger with its outputs exists, module lines go to the debug
// output as "[module          ] [object] message".
void NModuleLogV(const char* module, const void* object, NLogLevel level, const char* format, va_list args)
{
    if (level > g_ndebugLoglevel)
        return;
    NSmartPtr<NMutableString> line = NMutableString::mutableString();
    if (module) {
        char field[17] = {0};
        strncpy(field, module, 16);
        for (int i = 15; i >= 1 && field[i] == 0; --i)
            field[i] = ' ';
        line->appendFormat("[%s] ", field);
    }
    if (object)
        line->appendFormat("[%p] ", object);
    line->appendFormatV(format ? format : "", args);
    NLogImpl("%N", static_cast<NObject*>(line.get()));
}

void NModuleLog(const char* module, const void* object, NLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NModuleLogV(module, object, level, format, args);
    va_end(args);
}
