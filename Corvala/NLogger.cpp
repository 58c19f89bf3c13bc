#include "NLogger.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "NDebug.h"

// Until the logger with its outputs exists, module lines go to the debug
// output as " %08x [module          ] [object] message".
void NModuleLogV(const char* module, const void* object, NLogLevel level, const char* format, va_list args)
{
    if (level > g_ndebugLoglevel)
        return;
    std::string line;
    char field[17] = {0};
    if (module) {
        strncpy(field, module, 16);
        for (int i = 15; i >= 1 && field[i] == 0; --i)
            field[i] = ' ';
        line += "[";
        line += field;
        line += "] ";
    }
    if (object) {
        char address[32];
        snprintf(address, sizeof(address), "[%p] ", object);
        line += address;
    }
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0) {
        std::string message(static_cast<size_t>(needed) + 1, '\0');
        vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<size_t>(needed));
        line += message;
    }
    NLogImpl("%s", line.c_str());
}

void NModuleLog(const char* module, const void* object, NLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NModuleLogV(module, object, level, format, args);
    va_end(args);
}
